/*
 * Checks that ReadDocument refuses malformed, out-of-range and unreadable documents with an exact
 * message. Good() gives a valid two-cell document as a JSON object, and the Edit/Set helpers nest
 * so that each case changes one field of a fresh copy and serializes it again. ExpectRefused reads
 * a path, fails if the read returns, and compares the EBadDocument message with a pattern filled
 * with the path and the case's reason. The second test reads on another thread with a timeout, so
 * a read that blocks on a pipe fails the test instead of hanging it, and it measures the bytes
 * read through /proc/self/io.
 */
#include "DocumentSamples.h"
#include "TempDir.h"

#include "CompositionDocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One file name for every case: each case overwrites the same file in its own TempDir.
const QString Document = QStringLiteral("case.tolvane");

// A good document of two cells, the first with two steps.
QJsonObject Good() {
    // Cell 4 carries two steps, so EditFirstStep and SetStep always find a steps[0]. Cell 5 has
    // none, and WithCells copies it.
    const TCompositionRecord record{
        2,
        {SampleCell(4, QStringLiteral("/p/a.jpg"),
                    {{TPhotoStepKind::TurnRight, 0}, {TPhotoStepKind::Contrast, 30}}),
         SampleCell(5, QStringLiteral("/p/b.jpg"))}};
    // Made by DocumentBytes and parsed back, so every case starts from the JSON that DocumentBytes
    // writes for this record.
    return QJsonDocument::fromJson(DocumentBytes(record, QString())).object();
}

QByteArray Json(const QJsonObject& top) {
    return QJsonDocument(top).toJson();
}

// Each call builds a fresh Good(), so no edit carries over from one case to the next.
QByteArray EditTop(const std::function<void(QJsonObject&)>& edit) {
    QJsonObject top = Good();
    edit(top);
    return Json(top);
}

// QJsonArray and QJsonObject are values. The edited cell must be stored back into the array, and
// the array back into the top object, or the edit is lost.
QByteArray EditCell(const std::function<void(QJsonObject&)>& edit) {
    return EditTop([&](QJsonObject& top) {
        QJsonArray cells = top.value(QLatin1String("cells")).toArray();
        QJsonObject cell = cells[0].toObject();
        edit(cell);
        cells[0] = cell;
        top.insert(QStringLiteral("cells"), cells);
    });
}

// Uses the same write-back as EditCell, one level deeper: the step goes back into steps, and steps
// back into the first cell.
QByteArray EditFirstStep(const std::function<void(QJsonObject&)>& edit) {
    return EditCell([&](QJsonObject& cell) {
        QJsonArray steps = cell.value(QLatin1String("steps")).toArray();
        QJsonObject step = steps[0].toObject();
        edit(step);
        steps[0] = step;
        cell.insert(QStringLiteral("steps"), steps);
    });
}

QByteArray SetTop(const char* key, const QJsonValue& value) {
    return EditTop([&](QJsonObject& top) { top.insert(QLatin1String(key), value); });
}

QByteArray SetCell(const char* key, const QJsonValue& value) {
    return EditCell([&](QJsonObject& cell) { cell.insert(QLatin1String(key), value); });
}

// Changes one field of the first cell's crop and keeps its other fields.
QByteArray SetCrop(const char* key, const QJsonValue& value) {
    return EditCell([&](QJsonObject& cell) {
        QJsonObject crop = cell.value(QLatin1String("crop")).toObject();
        crop.insert(QLatin1String(key), value);
        cell.insert(QStringLiteral("crop"), crop);
    });
}

QByteArray SetStep(const char* key, const QJsonValue& value) {
    return EditFirstStep([&](QJsonObject& step) { step.insert(QLatin1String(key), value); });
}

// Replaces the cells with count copies of the second cell, numbered by cellNumber(i). With 19 and
// i % 18 + 1 the numbers run 1..18 and then 1 again. That case expects the count message, so the
// count must be refused before any duplicate is reported.
QByteArray WithCells(int count, const std::function<int(int)>& cellNumber) {
    return EditTop([&](QJsonObject& top) {
        const QJsonObject cell = top.value(QLatin1String("cells")).toArray()[1].toObject();
        QJsonArray cells;
        for (int i = 0; i < count; ++i) {
            QJsonObject copy = cell;
            copy.insert(QStringLiteral("cell"), cellNumber(i));
            cells.append(copy);
        }
        top.insert(QStringLiteral("cells"), cells);
    });
}

// Replaces the first cell's steps with count bare "darken" steps. 1001 is one past the limit named
// in its case.
QByteArray WithSteps(int count) {
    return EditCell([&](QJsonObject& cell) {
        QJsonArray steps;
        for (int i = 0; i < count; ++i)
            steps.append(QJsonObject{{QStringLiteral("step"), QStringLiteral("darken")}});
        cell.insert(QStringLiteral("steps"), steps);
    });
}

// One refusal case: the bytes to write, the message pattern with two arguments (path, then
// reason), and the reason expected.
struct BadCase {
    const char* name;
    QByteArray bytes;
    QString pattern;
    QString reason;
    bool reasonIsPrefix = false; // the rest tells where the parser stopped
};

// The reason in the message of refusing `path`, checked against the case.
void ExpectRefused(const QString& path, const QString& pattern, const QString& reason,
                   bool prefix = false) {
    // A read that returns is itself a failure. Any exception other than EBadDocument leaves the
    // try and fails the test.
    try {
        ReadDocument(path);
        ADD_FAILURE() << "read";
    } catch (const EBadDocument& e) {
        const QString message = QString::fromStdString(e.Message());
        // In prefix mode the filled pattern loses its last character, so the message only has to
        // start with the path and the reason prefix. The parser's position that follows the reason
        // then needs no match.
        if (prefix)
            EXPECT_TRUE(message.startsWith(pattern.arg(path, reason).chopped(1)))
                << message.toStdString();
        else
            EXPECT_EQ(message, pattern.arg(path, reason));
    }
}

} // namespace

// Gives the Documents fixture this suite's name.
class BadDocument : public Documents {};

TEST_F(BadDocument, ContentThatIsNoDocumentOrOutOfBoundsIsRefusedWithItsReason) {
    TempDir dir;
    // The valid serialization, whose first half makes the truncated case.
    const QByteArray good = Json(Good());
    // Up from the test's folder to the root, then into /dev.
    const QString toDev = QStringLiteral("../").repeated(dir.Path().count(QLatin1Char('/'))) +
                          QStringLiteral("dev/null");
    // zero.jpg lies beside the document, so the case naming the photo "zero.jpg" expects the name
    // taken from the document's folder and the link followed into /dev. toDev climbs one "../" per
    // slash in the folder path, for example three for /tmp/a/b, before descending into dev.
    const QString link = dir.File(QStringLiteral("zero.jpg"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), link));
    // Each reason names the JSON path of the bad field. The document-level refusals use
    // NotDocument and OtherVersion, while field errors use BadContent.
    const BadCase cases[] = {
        {"empty", "", NotDocument, QStringLiteral("空のファイルです")},
        {"truncated", good.left(good.size() / 2), NotDocument, QStringLiteral("JSON として "),
         true},
        {"plain text", "hello", NotDocument, QStringLiteral("JSON として "), true},
        {"a JSON array", "[1, 2]", NotDocument,
         QStringLiteral("JSON のオブジェクトではありません")},
        {"another format", SetTop("format", QStringLiteral("tolvane-settings")), NotDocument,
         QStringLiteral("format が \"tolvane-composition\" ではありません")},
        {"no format", EditTop([](QJsonObject& top) { top.remove(QStringLiteral("format")); }),
         NotDocument, QStringLiteral("format が \"tolvane-composition\" ではありません")},
        {"a later version", SetTop("version", 2), OtherVersion, QStringLiteral("version 2")},
        {"version zero", SetTop("version", 0), OtherVersion, QStringLiteral("version 0")},
        {"no version", EditTop([](QJsonObject& top) { top.remove(QStringLiteral("version")); }),
         BadContent, QStringLiteral("version がありません")},
        {"a layout past the last", SetTop("layout", 7), BadContent,
         QStringLiteral("layout の値 7 が範囲 0..6 の外です")},
        {"a negative layout", SetTop("layout", -1), BadContent,
         QStringLiteral("layout の値 -1 が範囲 0..6 の外です")},
        {"a fractional layout", SetTop("layout", 1.5), BadContent,
         QStringLiteral("layout が整数ではありません")},
        {"a layout as text", SetTop("layout", QStringLiteral("3")), BadContent,
         QStringLiteral("layout が整数ではありません")},
        {"a layout past any integer", SetTop("layout", 1e20), BadContent,
         QStringLiteral("layout の値 1e+20 が大きすぎます")},
        {"cells not a list", SetTop("cells", QJsonObject{}), BadContent,
         QStringLiteral("cells が配列ではありません")},
        {"a cell not an object", SetTop("cells", QJsonArray{4}), BadContent,
         QStringLiteral("cells[0] がオブジェクトではありません")},
        {"cell zero", SetCell("cell", 0), BadContent,
         QStringLiteral("cells[0].cell の値 0 が範囲 1..18 の外です")},
        {"cell 19", SetCell("cell", 19), BadContent,
         QStringLiteral("cells[0].cell の値 19 が範囲 1..18 の外です")},
        {"a cell twice", SetCell("cell", 5), BadContent,
         QStringLiteral("cells[1].cell のセル 5 が重複しています")},
        {"19 cells", WithCells(19, [](int i) { return i % 18 + 1; }), BadContent,
         QStringLiteral("cells のセルが 19 個あり、上限の 18 個を超えています")},
        {"no cell number", EditCell([](QJsonObject& cell) { cell.remove(QStringLiteral("cell")); }),
         BadContent, QStringLiteral("cells[0].cell がありません")},
        {"no crop", EditCell([](QJsonObject& cell) { cell.remove(QStringLiteral("crop")); }),
         BadContent, QStringLiteral("cells[0].crop がありません")},
        {"null columns", SetCrop("columns", QJsonValue()), BadContent,
         QStringLiteral("cells[0].crop.columns が整数ではありません")},
        {"zero columns", SetCrop("columns", 0), BadContent,
         QStringLiteral("cells[0].crop.columns の値 0 が範囲 1..65536 の外です")},
        {"too many rows", SetCrop("rows", 65537), BadContent,
         QStringLiteral("cells[0].crop.rows の値 65537 が範囲 1..65536 の外です")},
        {"far left", SetCrop("x", -65537), BadContent,
         QStringLiteral("cells[0].crop.x の値 -65537 が範囲 -65536..65536 の外です")},
        {"far down", SetCrop("y", 65537), BadContent,
         QStringLiteral("cells[0].crop.y の値 65537 が範囲 -65536..65536 の外です")},
        {"a fractional column", SetCrop("x", 0.5), BadContent,
         QStringLiteral("cells[0].crop.x が整数ではありません")},
        {"1001 steps", WithSteps(1001), BadContent,
         QStringLiteral("cells[0].steps の手順が 1001 個あり、上限の 1000 個を超えています")},
        {"steps not a list", SetCell("steps", QStringLiteral("turn-right")), BadContent,
         QStringLiteral("cells[0].steps が配列ではありません")},
        {"an unknown step", SetStep("step", QStringLiteral("blur")), BadContent,
         QStringLiteral("cells[0].steps[0].step の \"blur\" は知らない手順です")},
        {"contrast past 100", EditFirstStep([](QJsonObject& s) {
             // The whole step object is replaced, so only step and strength remain and the range
             // is the one thing wrong.
             s = {{"step", "contrast"}, {"strength", 101}};
         }),
         BadContent, QStringLiteral("cells[0].steps[0].strength の値 101 が範囲 0..100 の外です")},
        {"negative contrast", EditFirstStep([](QJsonObject& s) {
             s = {{"step", "contrast"}, {"strength", -1}};
         }),
         BadContent, QStringLiteral("cells[0].steps[0].strength の値 -1 が範囲 0..100 の外です")},
        {"contrast without strength", SetStep("step", QStringLiteral("contrast")), BadContent,
         QStringLiteral("cells[0].steps[0].strength がありません")},
        {"an unknown scaling", SetCell("scaling", QStringLiteral("bicubic")), BadContent,
         QStringLiteral("cells[0].scaling の \"bicubic\" は nearest でも smooth でもありません")},
        {"a short hash", SetCell("sha256", QString(63, QLatin1Char('a'))), BadContent,
         QStringLiteral("cells[0].sha256 が 64 桁の 16 進数ではありません")},
        {"a hash not hex", SetCell("sha256", QString(63, QLatin1Char('a')) + QLatin1Char('g')),
         BadContent, QStringLiteral("cells[0].sha256 が 64 桁の 16 進数ではありません")},
        {"no photo", SetCell("photo", QString()), BadContent,
         QStringLiteral("cells[0].photo が空です")},
        {"a photo as a number", SetCell("photo", 1), BadContent,
         QStringLiteral("cells[0].photo が文字列ではありません")},
        {"a photo with NUL", SetCell("photo", QString::fromUtf8("/p/a\0.jpg", 9)), BadContent,
         QStringLiteral("cells[0].photo に NUL 文字があります")},
        {"the photo /dev/zero", SetCell("photo", QStringLiteral("/dev/zero")), BadContent,
         QStringLiteral("cells[0].photo がシステムのフォルダー /dev の中を指しています")},
        {"the photo /proc/self/mem", SetCell("photo", QStringLiteral("/proc/self/mem")), BadContent,
         QStringLiteral("cells[0].photo がシステムのフォルダー /proc の中を指しています")},
        {"a photo in /sys", SetCell("photo", QStringLiteral("/sys/kernel/notes")), BadContent,
         QStringLiteral("cells[0].photo がシステムのフォルダー /sys の中を指しています")},
        {"a relative photo into /dev", SetCell("photo", toDev), BadContent,
         QStringLiteral("cells[0].photo がシステムのフォルダー /dev の中を指しています")},
        {"a photo linked to /dev/zero", SetCell("photo", QStringLiteral("zero.jpg")), BadContent,
         QStringLiteral("cells[0].photo がシステムのフォルダー /dev の中を指しています")},
    };
    // SCOPED_TRACE tags any failure inside ExpectRefused with the case's name.
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.File(Document);
        WriteBytes(file, c.bytes);
        ExpectRefused(file, c.pattern, c.reason, c.reasonIsPrefix);
    }
}

namespace {

// The bytes this process has read from files so far.
qint64 BytesRead() {
    // The rchar field counts the bytes that read calls of any thread of this process have
    // returned. It is used here to bound what a refused read consumed. Without the file, or the
    // line, the result is -1.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    // The line looks like "rchar: 12345". The six characters of the key are skipped and the rest
    // is trimmed before it is parsed.
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

} // namespace

// What is no regular file is refused before a byte is read, a pipe without
// waiting for a writer; what is too large, after at most the limit's worth.
TEST_F(BadDocument, FilesThatAreNoDocumentsAreRefusedBeforeTheyAreRead) {
    TempDir dir;
    const QString fifo = dir.File(QStringLiteral("pipe.tolvane"));
    // Opening a FIFO for reading blocks until a writer appears, so a reader that opens it before
    // checking its type would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.File(QStringLiteral("folder.tolvane"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString link = dir.File(QStringLiteral("zero.tolvane"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), link));
    const QString gib = dir.File(QStringLiteral("huge.tolvane"));
    {
        QFile file(gib);
        // resize makes a 1 GiB file without writing its bytes, so only a size check or a bounded
        // read keeps the test quick.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(qint64{1} << 30));
    }
    const QString overByOne = dir.File(QStringLiteral("over.tolvane"));
    QByteArray padded = Json(Good());
    // The document is padded with spaces to one byte past MaxDocumentBytes. Trailing whitespace
    // leaves the JSON valid, so the size alone must cause the refusal. For a 900-byte document,
    // MaxDocumentBytes + 1 − 900 spaces are appended.
    padded.append(QByteArray(MaxDocumentBytes + 1 - padded.size(), ' '));
    WriteBytes(overByOne, padded);

    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {fifo, QStringLiteral("通常のファイルではありません")},
        {folder, QStringLiteral("フォルダーです")},
        {QStringLiteral("/dev/zero"), QStringLiteral("システムのフォルダー /dev の中にあります")},
        {link, QStringLiteral("システムのフォルダー /dev の中にあります")},
        {QStringLiteral("/proc/self/mem"),
         QStringLiteral("システムのフォルダー /proc の中にあります")},
        {QStringLiteral("/sys/kernel/notes"),
         QStringLiteral("システムのフォルダー /sys の中にあります")},
        {gib, QStringLiteral("1 MiB を超えています")},
        {overByOne, QStringLiteral("1 MiB を超えています")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const qint64 before = BytesRead();
        // Runs on another thread so that a read stuck opening the pipe cannot stop the test thread
        // from timing out.
        auto reading =
            std::async(std::launch::async, [&] { ExpectRefused(c.path, NotDocument, c.reason); });
        if (reading.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            // Give a reader stuck on the pipe its writer, so that the test ends.
            ::close(::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK));
            FAIL() << "reading did not return";
        }
        // get rethrows anything thrown on the reading thread, so such an exception fails this
        // test.
        reading.get();
        // Twice the limit leaves room for other reads made by the process between the two samples,
        // yet a full read of the 1 GiB file would far exceed it.
        EXPECT_LE(BytesRead() - before, 2 * MaxDocumentBytes);
    }
}

// A missing file throws EFOpenError, not EBadDocument. A path that cannot be opened is therefore
// told apart from a document that is refused.
TEST_F(BadDocument, AMissingDocumentCannotBeOpened) {
    TempDir dir;
    EXPECT_THROW(ReadDocument(dir.File(Document)), EFOpenError);
}
