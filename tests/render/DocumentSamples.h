#pragma once
#include "CellRecord.h"
#include "TempDir.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>
#include <vector>

// Records and files the document and recovery tests share.

// A hash of the right form, told apart by its digit.
inline QByteArray SampleHash(char digit) {
    return QByteArray(64, digit);
}

inline TCellRecord SampleCell(int cell, const QString& path,
                              std::vector<TPhotoStepRecord> steps = {},
                              TCropRect crop = {0, 0, 600, 450},
                              TScaling scaling = TScaling::Nearest) {
    return TCellRecord{cell, TPhotoSource{path, SampleHash('a'), std::move(steps)}, crop, scaling};
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

inline QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The messages' patterns: %1 the file, %2 the reason.
inline const QString NotDocument =
    QStringLiteral("%1 は Tolvane の構成ファイルではありません (%2)");
inline const QString OtherVersion =
    QStringLiteral("%1 はこの版の Tolvane では読めない構成ファイルです (%2)");
inline const QString BadContent = QStringLiteral("%1 の内容が正しくありません (%2)");

// $XDG_STATE_HOME in a folder of the test's own while it lives, so that
// neither the recovery nor the save journal that saving consults is the
// user's own. The folder itself is not made.
class StateHome {
public:
    StateHome()
        : had_(qEnvironmentVariableIsSet("XDG_STATE_HOME")), previous_(qgetenv("XDG_STATE_HOME")) {
        qputenv("XDG_STATE_HOME", QFile::encodeName(Path()));
    }
    ~StateHome() {
        if (had_)
            qputenv("XDG_STATE_HOME", previous_);
        else
            qunsetenv("XDG_STATE_HOME");
    }
    StateHome(const StateHome&) = delete;
    StateHome& operator=(const StateHome&) = delete;

    QString Path() const { return dir_.File(QStringLiteral("state")); }

private:
    TempDir dir_;
    bool had_;
    QByteArray previous_;
};

// Tests that save documents.
class Documents : public ::testing::Test {
private:
    StateHome state_;
};
