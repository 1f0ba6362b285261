/*
 * Tests the recovery file. It lives at tolvane/recovery.tolvane under $XDG_STATE_HOME.
 * ReadRecovery gives nullopt when there is no file, and deletes a file it cannot use.
 * WriteRecovery writes photo names absolutely, and for a composition with no cells it removes any
 * file instead. RemoveRecovery accepts a missing file. The fixture points the state folder into a
 * temporary folder that no call has made yet.
 */
#include "DocumentSamples.h"
#include "TempDir.h"

#include "CompositionDocument.h"
#include "Recovery.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>

namespace {

// The recovery in a state folder of the test's own, not made yet.
class Recovery : public ::testing::Test {
protected:
    // Inside this class the member function's name hides the class StateHome, so the member below
    // must name the type as ::StateHome.
    QString StateHome() const { return state_.Path(); }

private:
    ::StateHome state_;
};

const TCompositionRecord Sample{
    5,
    {SampleCell(13, QStringLiteral("/p/a.jpg"), {{TPhotoStepKind::Contrast, 40}}, {-3, 4, 500, 600},
                TScaling::Smooth),
     SampleCell(12, QStringLiteral("/p/b.jpg"))}};

} // namespace

TEST_F(Recovery, WhatWasWrittenIsReadBackFromTheStateFolderUntilRemoved) {
    // Asking for the name and reading before any write must leave the state folder uncreated.
    EXPECT_EQ(RecoveryFileName(), StateHome() + QStringLiteral("/tolvane/recovery.tolvane"));
    EXPECT_EQ(ReadRecovery(), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(StateHome())) << "looking made nothing";

    WriteRecovery(Sample);
    // WriteRecovery makes the tolvane folder, and its permission bits must come out as 0700.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(StateHome() + QStringLiteral("/tolvane")).constData(), &st),
              0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the state folder is the user's alone";
    EXPECT_EQ(ReadRecovery(), Sample);
    EXPECT_EQ(ReadRecovery(), Sample) << "reading leaves it in place";

    TCompositionRecord changed = Sample;
    changed.Cells.pop_back();
    WriteRecovery(changed);
    EXPECT_EQ(ReadRecovery(), changed);

    RemoveRecovery();
    EXPECT_FALSE(QFileInfo::exists(RecoveryFileName()));
    EXPECT_EQ(ReadRecovery(), std::nullopt);
    // Removing with no file present must not throw.
    RemoveRecovery(); // nothing left to remove
}

// A photo below the state folder is still named absolutely: the recovery is
// not to move with any folder.
TEST_F(Recovery, PhotosAreNamedAbsolutely) {
    // The photo lies below the state folder, yet its name is written in full, since recovery bytes
    // are made with no document folder.
    const QString photo = StateHome() + QStringLiteral("/tolvane/photos/a.jpg");
    WriteRecovery({0, {SampleCell(1, photo)}});
    const QJsonArray cells = QJsonDocument::fromJson(ReadBytes(RecoveryFileName()))
                                 .object()
                                 .value(QLatin1String("cells"))
                                 .toArray();
    EXPECT_EQ(cells[0].toObject().value(QLatin1String("photo")).toString(), photo);
}

TEST_F(Recovery, AnEmptyCompositionWritesNothingAndRemovesAnOldOne) {
    // Layout 3 with no cells is not worth keeping: no file is made, and a file from an earlier
    // write is deleted.
    WriteRecovery({3, {}});
    EXPECT_FALSE(QFileInfo::exists(RecoveryFileName()));
    WriteRecovery(Sample);
    ASSERT_TRUE(QFileInfo::exists(RecoveryFileName()));
    WriteRecovery({3, {}});
    EXPECT_FALSE(QFileInfo::exists(RecoveryFileName()));
    EXPECT_EQ(ReadRecovery(), std::nullopt);
}

// Whatever cannot be offered back goes, so that no later start trips on it.
TEST_F(Recovery, ARecoveryThatCannotBeUsedIsRemoved) {
    // These are the bytes of a recovery as written. The edits rely on DocumentBytes writing
    // "cell":13 without a space and "version": 1 with one; if the text differed, the edit would do
    // nothing and the case would hold a good file.
    const QByteArray good = DocumentBytes(Sample, QString());
    QByteArray outOfBounds = good;
    outOfBounds.replace("\"cell\":13", "\"cell\":30");
    QByteArray later = good;
    later.replace("\"version\": 1", "\"version\": 2");
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"garbage", "\x01\x02 not json"},
        {"cut short", good.left(good.size() - 10)},
        {"a later version", later},
        {"a cell out of bounds", outOfBounds},
        {"no cells", DocumentBytes({2, {}}, QString())},
        {"empty", ""},
    };
    // Each case is written over the same name, and must be rejected and deleted by a single read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(RecoveryFileName(), c.bytes);
        EXPECT_EQ(ReadRecovery(), std::nullopt);
        EXPECT_FALSE(QFileInfo::exists(RecoveryFileName()));
    }
}
