/*
 * Tests the binary settings file that SaveSettings writes and LoadSettings reads through the
 * global Settings record, and also tests CutFolder. The fixture points the settings file name at a
 * temporary directory for each test. A file starts with an 8-byte tag and two folder fields, each
 * a length byte followed by 128 bytes of room. An output part follows, made of an 8-byte tag, a
 * 4-byte little-endian length and then the values. The tests check that a damaged record clears
 * everything. A damaged output part resets only that part, a single out-of-range value resets only
 * itself, a longer part is still read, and a failed save leaves the old file intact.
 */
#include "Exceptions.h"
#include "Settings.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>
#include <limits>

namespace {

class SettingsFile : public ::testing::Test {
protected:
    // SaveSettings and LoadSettings in each test use this temporary file.
    void SetUp() override { SetSettingsFileName(file); }
    void TearDown() override { SetSettingsFileName(QString()); }

    // Opening WriteOnly truncates, so the file holds exactly the given bytes. The ASSERT_TRUE
    // aborts only this helper, not the test.
    void Write(const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray Read() {
        QFile f(file);
        // A file that cannot be opened reads as an empty array, the same as an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TempDir dir;
    // It is initialised after dir because it is declared after it, so the directory already
    // exists.
    QString file = dir.File(QStringLiteral("tolvane.settings"));
};

QByteArray Repeat(char c, int n) { return QByteArray(n, c); }

// A file as the programs before the output choice wrote it: the tag and each
// folder as a length byte in 128 bytes of room.
QByteArray OldFile(const QByteArray& open, const QByteArray& save) {
    // The tag takes 8 bytes and each folder takes 1 + 128, which gives 8 + 2 × 129 = 266 bytes,
    // the value of PartAt.
    QByteArray bytes("TOLVSET1");
    for (const QByteArray& folder : {open, save})
        bytes += static_cast<char>(folder.size()) + folder + Repeat('\0', 128 - folder.size());
    return bytes;
}

// Where the output part's values lie in a file: after the record (266 bytes),
// the part's tag (8) and its length (4).
constexpr int PartAt = 266;
// The values start at 266 + 12 = 278. Each value is 4 bytes except MaxBytes, which takes 8 (so
// Left is at +24), and Shown, a single byte at +40.
constexpr int ValuesAt = PartAt + 12;
enum ValueAt {
    FactorAt = ValuesAt, ScalingAt = ValuesAt + 4, TypeAt = ValuesAt + 8, QualityAt = ValuesAt + 12,
    MaxBytesAt = ValuesAt + 16, LeftAt = ValuesAt + 24, TopAt = ValuesAt + 28, WidthAt = ValuesAt + 32,
    HeightAt = ValuesAt + 36, ShownAt = ValuesAt + 40,
};

// Takes the bytes by value and overwrites the 4 bytes at the given offset with the little-endian
// value.
QByteArray WithInt(QByteArray bytes, int at, qint32 value) {
    qToLittleEndian(value, bytes.data() + at);
    return bytes;
}

// Every field differs from its default, and the left coordinate is negative, so a reset of any
// single field shows up.
TSettingsRecord Unusual() {
    TSettingsRecord record{"/open/", "/save/"};
    record.Output = {3, TScaling::Smooth, TOutputType::Avif444, 37, 250000};
    record.PreviewGeometry = QRect(-1200, 40, 640, 500);
    record.PreviewShown = true;
    return record;
}

void ExpectDefaultOutputPart(const TSettingsRecord& record) {
    EXPECT_EQ(record.Output, TOutputChoice{});
    EXPECT_EQ(record.PreviewGeometry, QRect());
    EXPECT_FALSE(record.PreviewShown);
}

} // namespace

TEST_F(SettingsFile, AnyBytesAPathMayHoldRoundTrip) {
    QByteArray odd;
    for (int i = 1; i <= 127; ++i)
        odd.append(static_cast<char>(i * 2)); // includes invalid UTF-8 and a NUL-free mix
    // The cases cover empty folders, folders that fill all 128 bytes, and an embedded NUL. The NUL
    // must survive because the length byte, not a terminator, ends each folder.
    const QByteArray cases[][2] = {
        {"/home/user/写真/", ""},
        {"", "/srv/出力/"},
        {odd, QByteArray("\xff\xfe/", 3)},
        {Repeat('a', 128), Repeat('b', 128)},
        {QByteArray("a\0b/", 4), "/"},
    };
    for (const auto& c : cases) {
        Settings = {c[0], c[1]};
        SaveSettings();
        Settings = {};
        LoadSettings();
        EXPECT_EQ(Settings.LastOpenFolder, c[0]);
        EXPECT_EQ(Settings.LastSaveFolder, c[1]);
    }
}

TEST_F(SettingsFile, BadFilesStartWithBothFoldersEmpty) {
    Settings = {"/open/", "/save/"};
    SaveSettings();
    const QByteArray good = Read();
    QByteArray badLength = good;
    // Byte 8 is the open folder's length byte, just after the tag. A value of 200 is more than its
    // 128 bytes of room.
    badLength[8] = static_cast<char>(200); // a length byte beyond the room for the folder
    QByteArray badMagic = good;
    badMagic[0] = 'X';

    // The file size must match exactly, so one byte short or one extra rejects the whole file, as
    // do an empty file and a different tag.
    const std::pair<const char*, QByteArray> cases[] = {
        {"short", good.left(good.size() - 1)},
        {"oversized", good + "x"},
        {"empty", QByteArray()},
        {"garbage length", badLength},
        {"foreign file", badMagic},
        {"text", QByteArray("LastOpenFolder=/tmp/\n")},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        Write(bytes);
        // Filling every field with Unusual first makes the reset of each one visible.
        Settings = Unusual();
        LoadSettings();
        EXPECT_TRUE(Settings.LastOpenFolder.isEmpty());
        EXPECT_TRUE(Settings.LastSaveFolder.isEmpty());
        ExpectDefaultOutputPart(Settings);
    }
    QFile::remove(file);
    // A missing file clears the folders too.
    Settings = {"stale", "stale"};
    LoadSettings();
    EXPECT_TRUE(Settings.LastOpenFolder.isEmpty()) << "missing file";
}

TEST_F(SettingsFile, OutputChoiceAndPreviewPlaceRoundTrip) {
    std::vector<TSettingsRecord> cases;
    for (const TOutputType type : {TOutputType::Jpeg, TOutputType::JpegProgressive, TOutputType::WebpLossy,
                                   TOutputType::WebpLossless, TOutputType::Avif420, TOutputType::Avif444})
        for (int factor = 1; factor <= MaxOutputFactor; ++factor)
            for (const TScaling scaling : {TScaling::Nearest, TScaling::Smooth}) {
                TSettingsRecord record{"/p/", ""};
                // Quality is 12, 23 or 34, all inside 1 to 100.
                record.Output = {factor, scaling, type, 1 + 11 * factor, 0};
                cases.push_back(record);
            }
    cases.push_back(Unusual());
    TSettingsRecord extremes{"", "/s/"};
    // Quality 100 is the top of its range. The largest uint64 checks that all 8 bytes of MaxBytes
    // are stored.
    extremes.Output = {1, TScaling::Nearest, TOutputType::Jpeg, 100, std::numeric_limits<std::uint64_t>::max()};
    extremes.PreviewGeometry = QRect(-3000, -20, 1, 1); // a screen left of and above the main one
    cases.push_back(extremes);
    TSettingsRecord hidden = Unusual();
    hidden.PreviewShown = false;
    cases.push_back(hidden);

    for (const TSettingsRecord& c : cases) {
        Settings = c;
        SaveSettings();
        Settings = {};
        LoadSettings();
        EXPECT_EQ(Settings.LastOpenFolder, c.LastOpenFolder);
        EXPECT_EQ(Settings.LastSaveFolder, c.LastSaveFolder);
        EXPECT_EQ(Settings.Output, c.Output);
        EXPECT_EQ(Settings.PreviewGeometry, c.PreviewGeometry);
        EXPECT_EQ(Settings.PreviewShown, c.PreviewShown);
    }
}

TEST_F(SettingsFile, AFileOfTheOldLayoutKeepsItsFoldersAndGivesTheDefaultOutput) {
    // This file ends after the folder record and has no output part.
    Write(OldFile("/home/user/写真/", "/tmp/"));
    Settings = Unusual();
    LoadSettings();
    EXPECT_EQ(Settings.LastOpenFolder, "/home/user/写真/");
    EXPECT_EQ(Settings.LastSaveFolder, "/tmp/");
    ExpectDefaultOutputPart(Settings);

    // What the program writes starts with the old record unchanged.
    Settings = Unusual();
    SaveSettings();
    // The first 266 bytes match the old layout, so the folder record's layout is unchanged.
    EXPECT_EQ(Read().left(PartAt), OldFile("/open/", "/save/"));
}

TEST_F(SettingsFile, AGarbledOutputPartGivesDefaultsForThatPartOnly) {
    Settings = Unusual();
    SaveSettings();
    const QByteArray good = Read();
    QByteArray foreignTag = good;
    // Offset PartAt + 3 lies inside the part's 8-byte tag.
    foreignTag[PartAt + 3] = 'X';
    // Consistent in its length, but too short for the values.
    const QByteArray tooShort = WithInt(good.left(ValuesAt + 3), PartAt + 8, 3);

    const std::pair<const char*, QByteArray> cases[] = {
        {"foreign tag", foreignTag},
        {"too short for its values", tooShort},
        {"no values at all", WithInt(good.left(ValuesAt), PartAt + 8, 0)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        Write(bytes);
        Settings = Unusual();
        Settings.LastOpenFolder = "stale";
        LoadSettings();
        // The folders still load from the intact record, and they replace the stale value set
        // beforehand.
        EXPECT_EQ(Settings.LastOpenFolder, "/open/");
        EXPECT_EQ(Settings.LastSaveFolder, "/save/");
        ExpectDefaultOutputPart(Settings);
    }
}

TEST_F(SettingsFile, AValueOutOfItsRangeReadsAsItsDefaultAlone) {
    Settings = Unusual();
    SaveSettings();
    const QByteArray good = Read();
    const TSettingsRecord kept = Unusual();
    const TOutputChoice defaults;

    struct Case {
        const char* name;
        QByteArray bytes;
        TSettingsRecord expected;
    };
    std::vector<Case> cases;
    // Each case patches one 32-bit value in a good file and expects the record from Unusual with
    // only that field changed.
    const auto add = [&](const char* name, int at, qint32 value, auto change) {
        TSettingsRecord expected = kept;
        change(expected);
        cases.push_back({name, WithInt(good, at, value), expected});
    };
    const auto defaultFactor = [&](TSettingsRecord& r) { r.Output.Factor = defaults.Factor; };
    const auto defaultScaling = [&](TSettingsRecord& r) { r.Output.Scaling = defaults.Scaling; };
    const auto defaultType = [&](TSettingsRecord& r) { r.Output.Type = defaults.Type; };
    const auto defaultQuality = [&](TSettingsRecord& r) { r.Output.Quality = defaults.Quality; };
    const auto notPlaced = [](TSettingsRecord& r) { r.PreviewGeometry = QRect(); };
    add("factor 0", FactorAt, 0, defaultFactor);
    add("factor 4", FactorAt, 4, defaultFactor);
    // The low byte of 257 is 1, so this case checks that the whole 32-bit value is range-checked,
    // not just one byte.
    add("factor 257", FactorAt, 257, defaultFactor);
    add("scaling 2", ScalingAt, 2, defaultScaling);
    add("scaling -1", ScalingAt, -1, defaultScaling);
    add("type 6", TypeAt, 6, defaultType);
    add("type -1", TypeAt, -1, defaultType);
    add("quality 0", QualityAt, 0, defaultQuality);
    add("quality 101", QualityAt, 101, defaultQuality);
    // Any bad geometry value, whether a size or a coordinate, clears the whole rectangle to an
    // empty QRect, not just that field.
    add("width 0", WidthAt, 0, notPlaced);
    add("height -5", HeightAt, -5, notPlaced);
    add("left far away", LeftAt, 2000000000, notPlaced);
    add("top far away", TopAt, -2000000000, notPlaced);
    QByteArray shownTwo = good;
    // Shown is one byte, and 2 reads as not shown rather than as true.
    shownTwo[ShownAt] = 2;
    TSettingsRecord hidden = kept;
    hidden.PreviewShown = false;
    cases.push_back({"shown 2", shownTwo, hidden});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.bytes);
        Settings = {};
        LoadSettings();
        EXPECT_EQ(Settings.LastOpenFolder, "/open/");
        EXPECT_EQ(Settings.Output, c.expected.Output);
        EXPECT_EQ(Settings.PreviewGeometry, c.expected.PreviewGeometry);
        EXPECT_EQ(Settings.PreviewShown, c.expected.PreviewShown);
    }
}

TEST_F(SettingsFile, APartLongerThanItsValuesReadsTheValuesItKnows) {
    // What a later program may write: more values after these.
    Settings = Unusual();
    SaveSettings();
    const QByteArray good = Read();
    // The part's length is read from the saved file at PartAt + 8.
    const int length = qFromLittleEndian<qint32>(good.constData() + PartAt + 8);
    // Twenty extra bytes, with the length raised by 20, stay consistent. The loader must read the
    // values it knows and skip the rest.
    Write(WithInt(good + Repeat('\x7f', 20), PartAt + 8, length + 20));
    Settings = {};
    LoadSettings();
    EXPECT_EQ(Settings.LastSaveFolder, "/save/");
    EXPECT_EQ(Settings.Output, Unusual().Output);
    EXPECT_EQ(Settings.PreviewGeometry, Unusual().PreviewGeometry);

    // A length that does not match the bytes after it marks a cut or overrun
    // file: nothing of it counts.
    for (const int wrong : {length - 1, length + 1, -1}) {
        SCOPED_TRACE(wrong);
        Write(WithInt(good, PartAt + 8, wrong));
        Settings = Unusual();
        LoadSettings();
        EXPECT_TRUE(Settings.LastSaveFolder.isEmpty());
        ExpectDefaultOutputPart(Settings);
    }
}

TEST_F(SettingsFile, AFailedWriteLeavesTheOldFileWhole) {
    Settings = {"/kept/", ""};
    SaveSettings();
    const QByteArray before = Read();

    // A folder of that name cannot be replaced by the settings file.
    const QString blocked = dir.File(QStringLiteral("blocked"));
    // Creating a child makes the directory non-empty, which keeps the save from putting a file in
    // its place.
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));
    SetSettingsFileName(blocked);
    Settings = {"/new/", ""};
    EXPECT_THROW(SaveSettings(), EFCreateError);

    SetSettingsFileName(file);
    EXPECT_EQ(Read(), before);
    // Only the settings file remains, so the failed save left no other file in the directory.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files), QStringList{QStringLiteral("tolvane.settings")})
        << "no temporary file is left behind";
}

TEST(FolderCut, KeepsAtMost128BytesWithoutSplittingACharacter) {
    const QByteArray a = "\xe3\x81\x82"; // あ, three bytes
    struct Case {
        const char* name;
        QByteArray folder;
        QByteArray kept;
    };
    // A 3-byte character after 126 bytes would end at byte 129, so it is dropped and 126 bytes are
    // kept. After 125 bytes it ends exactly at 128 and is kept. Bytes that are not UTF-8 are
    // simply cut at 128.
    const Case cases[] = {
        {"short", "/tmp/", "/tmp/"},
        {"exactly 128", Repeat('x', 128), Repeat('x', 128)},
        {"ascii 200", Repeat('x', 200), Repeat('x', 128)},
        {"character across the cut", Repeat('x', 126) + a + "/", Repeat('x', 126)},
        {"character ending at the cut", Repeat('x', 125) + a + "/", Repeat('x', 125) + a},
        {"not UTF-8", Repeat('\x80', 200), Repeat('\x80', 128)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutFolder(c.folder), c.kept) << c.name;
}
