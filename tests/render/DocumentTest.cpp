/*
 * Tests the composition document: records saved with SaveDocument come back equal from
 * ReadDocument, DocumentBytes gives the exact JSON text so tests can check how photo names are
 * written, and IsDocumentName and LooksLikeDocument tell document files from others. Each test
 * runs under the Documents fixture, whose StateHome points $XDG_STATE_HOME into a temporary folder
 * for the test's lifetime. Several tests take saved bytes and edit them by hand, so that
 * ReadDocument meets files no save would write.
 */
#include "DocumentSamples.h"
#include "TempDir.h"

#include "CompositionDocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The turn and brightness steps carry 0 as their second field; only Contrast varies it, and the
// save test below shows strengths 0 and 100 are accepted and 101 is refused.
constexpr TPhotoStepRecord Right{TPhotoStepKind::TurnRight, 0};
constexpr TPhotoStepRecord Left{TPhotoStepKind::TurnLeft, 0};
constexpr TPhotoStepRecord Brighten{TPhotoStepKind::Brighten, 0};
constexpr TPhotoStepRecord Darken{TPhotoStepKind::Darken, 0};
constexpr TPhotoStepRecord Contrast(int strength) {
    return {TPhotoStepKind::Contrast, strength};
}

// Non-JSON input or a missing "cells" key yields an empty array here, so the caller's expectation
// on the first cell fails.
QJsonArray CellsOf(const QByteArray& document) {
    return QJsonDocument::fromJson(document).object().value(QLatin1String("cells")).toArray();
}

} // namespace

// An empty subclass, so the tests carry this suite name while still getting the state folder
// redirect from Documents.
class CompositionDocument : public Documents {};

// Every kind of value a record holds comes back as it went, the photos below
// the document's folder named relative to it and the others absolutely.
TEST_F(CompositionDocument, ARecordComesBackAsItWasSaved) {
    // The document lies in "album", and "elsewhere" is a sibling folder, so photos there have to
    // be written as absolute names.
    TempDir dir;
    const QString documentFolder = dir.File(QStringLiteral("album"));
    const QString other = dir.File(QStringLiteral("elsewhere"));
    const QString document = documentFolder + QStringLiteral("/composition.tolvane");
    ASSERT_TRUE(QDir().mkpath(documentFolder));
    struct Case {
        const char* name;
        TCompositionRecord record;
    };
    // Each case saves over the same file, so a case passes only if what it reads back is what it
    // just saved.
    const std::vector<Case> cases{
        {"one photo of the whole picture",
         {0, {SampleCell(1, documentFolder + QStringLiteral("/a.jpg"))}}},
        {"four cells trimmed out of order, every step, both scalings, crops past the edges",
         {6,
          {SampleCell(17, documentFolder + QStringLiteral("/photos/deep/b.jpg"),
                      {Right, Contrast(30), Left}, {-40, -65536, 65536, 1}, TScaling::Smooth),
           SampleCell(15, other + QStringLiteral("/c.png"),
                      {Brighten, Darken, Contrast(0), Contrast(100)}, {65536, 7, 1, 65536}),
           SampleCell(18, documentFolder + QStringLiteral("/a.jpg"), {Left, Left, Left},
                      {3, -1, 300, 225}, TScaling::Smooth),
           SampleCell(16, QStringLiteral("/photos/d.heic"))}}},
        {"trimmings of earlier layouts under the current one",
         {3,
          {SampleCell(1, other + QStringLiteral("/e.jpg")),
           SampleCell(12, other + QStringLiteral("/f.jpg")),
           SampleCell(7, documentFolder + QStringLiteral("/g.jpg"))}}},
        {"names JSON must escape and names beyond ASCII",
         {1,
          {SampleCell(2, documentFolder + QStringLiteral("/写真 \"1\"\\\t.jpg")),
           SampleCell(3, other + QStringLiteral("/ÆØÅ/🌄.webp"))}}},
        {"a layout with no cell filled yet", {5, {}}},
    };
    // The record comparison includes cell order, so the second case (cells 17, 15, 18, 16) also
    // checks that order survives a save.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveDocument(document, c.record);
        EXPECT_EQ(ReadDocument(document), c.record);
    }
}

// What the file says of each photo: its name below the document's folder,
// or its absolute clean name where it lies anywhere else, a folder whose
// name merely begins as the document's does among them.
TEST_F(CompositionDocument, PhotosBelowTheDocumentsFolderAreNamedRelativeToIt) {
    // Dot segments are cleaned before the below-the-folder test: "./photos/../b.jpg" ends as
    // "b.jpg", while "album/../c.jpg" leaves the folder and is written as "/home/u/c.jpg".
    // "album-old" shares a prefix without being below, and "/mnt/Album" is written absolutely, so
    // the comparison goes by whole folder names.
    const QString folder = QStringLiteral("/home/u/album");
    const struct {
        QString photo;
        QString written;
    } cases[] = {
        {folder + QStringLiteral("/a.jpg"), QStringLiteral("a.jpg")},
        {folder + QStringLiteral("/photos/2024/a.jpg"), QStringLiteral("photos/2024/a.jpg")},
        {folder + QStringLiteral("/./photos/../b.jpg"), QStringLiteral("b.jpg")},
        {QStringLiteral("/home/u/album-old/a.jpg"), QStringLiteral("/home/u/album-old/a.jpg")},
        {QStringLiteral("/home/u/a.jpg"), QStringLiteral("/home/u/a.jpg")},
        {QStringLiteral("/home/u/album/../c.jpg"), QStringLiteral("/home/u/c.jpg")},
        {QStringLiteral("/mnt/Album/a.jpg"), QStringLiteral("/mnt/Album/a.jpg")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.photo.toStdString());
        // The second argument is the document's own file name; its folder is what relative names
        // are measured from.
        const QByteArray bytes =
            DocumentBytes({0, {SampleCell(1, c.photo)}}, folder + QStringLiteral("/x.tolvane"));
        EXPECT_EQ(CellsOf(bytes)[0].toObject().value(QLatin1String("photo")).toString(), c.written);
    }
    // Without a document, as the recovery writes: every name absolute.
    const QByteArray bytes =
        DocumentBytes({0, {SampleCell(1, folder + QStringLiteral("/a.jpg"))}}, QString());
    EXPECT_EQ(CellsOf(bytes)[0].toObject().value(QLatin1String("photo")).toString(),
              folder + QStringLiteral("/a.jpg"));
}

// Read back, a relative name means the same photo beside the document
// wherever the folder went, and comes out absolute and clean.
TEST_F(CompositionDocument, RelativeNamesResolveAgainstTheDocumentsFolderWhereverItIsNow) {
    // The folder is moved to a new parent and renamed with a space ("album 2") after saving, so
    // the name read back can match only if the stored name is relative and is resolved against the
    // document's current folder.
    TempDir dir;
    const QString before = dir.File(QStringLiteral("album"));
    const QString after = dir.File(QStringLiteral("moved/album 2"));
    ASSERT_TRUE(QDir().mkpath(before));
    SaveDocument(before + QStringLiteral("/c.tolvane"),
                 {0, {SampleCell(1, before + QStringLiteral("/photos/a.jpg"))}});
    ASSERT_TRUE(QDir().mkpath(dir.File(QStringLiteral("moved"))));
    ASSERT_TRUE(QDir().rename(before, after));
    EXPECT_EQ(ReadDocument(after + QStringLiteral("/c.tolvane")).Cells.at(0).Source.Path,
              after + QStringLiteral("/photos/a.jpg"));

    // Hand-written names: a "./" prefix and a doubled slash are cleaned away, "../" may climb
    // above the document's folder, and an absolute name has its dot segments cleaned.
    const struct {
        QString written;
        QString read;
    } cases[] = {
        {QStringLiteral("./photos//a.jpg"), after + QStringLiteral("/photos/a.jpg")},
        {QStringLiteral("../shared/b.jpg"), dir.File(QStringLiteral("moved/shared/b.jpg"))},
        {QStringLiteral("/x/../y/./c.jpg"), QStringLiteral("/y/c.jpg")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written.toStdString());
        // Each case starts again from the unchanged c.tolvane and replaces only the first cell's
        // "photo", so the hash and every other field stay valid and only the name is under test.
        QJsonObject top =
            QJsonDocument::fromJson(ReadBytes(after + QStringLiteral("/c.tolvane"))).object();
        QJsonArray cells = top.value(QLatin1String("cells")).toArray();
        QJsonObject cell = cells[0].toObject();
        cell.insert(QStringLiteral("photo"), c.written);
        cells[0] = cell;
        top.insert(QStringLiteral("cells"), cells);
        WriteBytes(after + QStringLiteral("/edited.tolvane"), QJsonDocument(top).toJson());
        EXPECT_EQ(ReadDocument(after + QStringLiteral("/edited.tolvane")).Cells.at(0).Source.Path,
                  c.read);
    }
}

// Values at their bounds, and what a hand may change without harm.
TEST_F(CompositionDocument, DocumentsAtTheBoundsAreRead) {
    TempDir dir;
    const QString file = dir.File(QStringLiteral("edge.tolvane"));
    // 18 cells, from 18 down to 1, each with 1000 contrast steps at full strength, under layout 6.
    std::vector<TPhotoStepRecord> thousand(1000, Contrast(100));
    TCompositionRecord full{6, {}};
    for (int cell = 18; cell >= 1; --cell)
        full.Cells.push_back(SampleCell(cell, QStringLiteral("/p/%1.jpg").arg(cell), thousand));
    // The largest record of ordinary names fits the size limit.
    SaveDocument(file, full);
    EXPECT_EQ(ReadDocument(file), full);

    // A one-cell document whose edited copies check tolerances on reading.
    const QByteArray one = DocumentBytes({2, {SampleCell(4, QStringLiteral("/p/a.jpg"))}}, file);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Reading lowercases the hash: the case expects SampleHash('a') back after the file said 'A'.
    QByteArray upper = one;
    upper.replace(SampleHash('a'), SampleHash('A'));
    // This relies on DocumentBytes writing the key as "layout" in quotes; the edit puts an unknown
    // key holding an object before it, and reading must ignore that key.
    QByteArray extra = one;
    extra.replace("\"layout\"", "\"later\": {\"x\": [1, 2]}, \"layout\"");
    // Padding with trailing spaces, which JSON allows, brings the file to exactly
    // MaxDocumentBytes, so the size limit is shown to include its bound.
    QByteArray mebibyte = one;
    mebibyte.append(QByteArray(MaxDocumentBytes - one.size(), ' '));
    const Case cases[] = {
        {"an upper-case hash", upper},
        {"keys this version does not know", extra},
        {"exactly 1 MiB", mebibyte},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(file, c.bytes);
        const TCompositionRecord record = ReadDocument(file);
        ASSERT_EQ(record.Cells.size(), 1u);
        EXPECT_EQ(record.Cells[0].Source.Hash, SampleHash('a'));
    }
}

// A record that could not be opened again is never saved, and the document
// it would have replaced stays as it was.
TEST_F(CompositionDocument, ARecordNoDocumentCanHoldIsRefusedBeforeTheFileIsTouched) {
    TempDir dir;
    const QString file = dir.File(QStringLiteral("kept.tolvane"));
    const TCompositionRecord good{0, {SampleCell(1, QStringLiteral("/p/a.jpg"))}};
    // The bytes of this good save are kept, so each refused case can show that the file was not
    // touched.
    SaveDocument(file, good);
    const QByteArray before = ReadBytes(file);

    TCellRecord noHash = SampleCell(2, QStringLiteral("/p/b.jpg"));
    noHash.Source.Hash.clear();
    // Every field of this record is valid: 18 paths of 30001 characters, each cell with 1000
    // steps. Only its size breaks a rule, so the reason given is the size limit.
    TCompositionRecord huge{6, {}};
    for (int cell = 1; cell <= 18; ++cell)
        huge.Cells.push_back(SampleCell(cell,
                                        QStringLiteral("/") + QString(30000, QLatin1Char('n')),
                                        std::vector<TPhotoStepRecord>(1000, Contrast(100))));
    // Each reason names the first field that fails, with its index path. The duplicate is reported
    // at cells[1], the second cell 5. A relative photo name is refused, since the saved record
    // holds absolute names. A crop whose third field is 0 is reported as columns.
    const struct {
        TCompositionRecord record;
        QString reason;
    } cases[] = {
        {{7, {}}, QStringLiteral("layout の値 7 が範囲 0..6 の外です")},
        {{0,
          {SampleCell(5, QStringLiteral("/p/a.jpg")), SampleCell(5, QStringLiteral("/p/b.jpg"))}},
         QStringLiteral("cells[1].cell のセル 5 が重複しています")},
        {{0, {SampleCell(1, QStringLiteral("p/a.jpg"))}},
         QStringLiteral("cells[0].photo が絶対パスではありません")},
        {{0, {noHash}}, QStringLiteral("cells[0].sha256 が 64 桁の 16 進数ではありません")},
        {{0, {SampleCell(1, QStringLiteral("/p/a.jpg"), {Contrast(101)})}},
         QStringLiteral("cells[0].steps[0].strength の値 101 が範囲 0..100 の外です")},
        {{0, {SampleCell(1, QStringLiteral("/p/a.jpg"), {}, {0, 0, 0, 450})}},
         QStringLiteral("cells[0].crop.columns の値 0 が範囲 1..65536 の外です")},
        {huge, QStringLiteral("1 MiB を超えます")},
    };
    // SaveDocument must throw EInvalidOperation whose message wraps the reason with the file name.
    // If it returns instead, the case is a failure. In either case the file's bytes must equal the
    // good save's bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        try {
            SaveDocument(file, c.record);
            ADD_FAILURE() << "saved";
        } catch (const EInvalidOperation& e) {
            EXPECT_EQ(QString::fromStdString(e.Message()),
                      QStringLiteral("%1 に構成を保存できません (%2)").arg(file, c.reason));
        }
        EXPECT_EQ(ReadBytes(file), before);
    }
}

// The suffix is matched without regard to case and must be the last one. A name that is only
// ".tolvane", with or without a folder, does not count, and neither does a bare "tolvane".
TEST_F(CompositionDocument, DocumentNamesEndInTolvaneWhateverTheCase) {
    const struct {
        const char* name;
        bool document;
    } cases[] = {
        {"a.tolvane", true},
        {"/home/u/Album.TOLVANE", true},
        {"x.Tolvane", true},
        {"a.tolvane.bak", false},
        {"a.jpg", false},
        {".tolvane", false},
        {"/home/u/.tolvane", false},
        {"tolvane", false},
        {"a.tolvan", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsDocumentName(QString::fromUtf8(c.name)), c.document) << c.name;
}

// A look at the first bytes tells a document from other files, JSON ones
// among them, also when only the first part of a long document is at hand.
TEST_F(CompositionDocument, TheFirstBytesTellADocument) {
    // 18 cells make a document far longer than 64 bytes, so the first case hands over only a
    // cut-off start.
    TCompositionRecord record{6, {}};
    for (int cell = 1; cell <= 18; ++cell)
        record.Cells.push_back(SampleCell(cell, QStringLiteral("/p/%1.jpg").arg(cell)));
    // The recognised cases show a top-level "format" key with this tag, found after other keys,
    // with a space before the colon, or after a byte order mark and whitespace. The tag as another
    // key's value, inside an array, with another tag, in JPEG bytes or in empty input is not
    // recognised.
    const QByteArray saved = DocumentBytes(record, QString());
    const struct {
        const char* name;
        QByteArray head;
        bool document;
    } cases[] = {
        {"the first 64 bytes of a saved one", saved.left(64), true},
        {"the tag after other keys", R"({"cells": [], "format" :"tolvane-composition"})", true},
        {"a byte order mark and blank lines first",
         "\xEF\xBB\xBF\r\n\t{\"format\":\"tolvane-composition\"", true},
        {"another format", R"({"format": "tolvane-settings", "version": 1})", false},
        {"the tag as a value of another key", R"({"name": "tolvane-composition"})", false},
        {"the tag in an array", R"(["format", "tolvane-composition"])", false},
        {"a JPEG", "\xFF\xD8\xFF\xE0\x00\x10JFIF", false},
        {"nothing", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LooksLikeDocument(c.head), c.document) << c.name;
}
