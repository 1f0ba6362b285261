/*
 * Writes composition records as a JSON document and reads them back, with one set of bounds
 * guarding both directions. Writing checks the record, writes photo names relative to the
 * document's folder, puts the format tag first by hand, and replaces the file's content only once
 * all bytes are made. Reading fetches at most the size limit from a regular file, parses it,
 * rejects another format or version before anything else, builds the cells, and then checks the
 * same bounds. Faults while reading travel as an internal TFault and leave ReadDocument as
 * EBadDocument naming the file; IsDocumentName and LooksLikeDocument are quick tests by name and
 * first bytes.
 */
#include "CompositionDocument.h"

#include "CellTable.h"
#include "FileReplace.h"
#include "TFileHandle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <array>
#include <bitset>
#include <cerrno>
#include <climits>
#include <cmath>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

// Compared exactly when reading, and looked for as a quoted string by LooksLikeDocument; a file
// with another tag is no document at all.
const QString FormatTag = QStringLiteral("tolvane-composition");
// Any other version integer is reported as OtherVersion, not as bad content.
constexpr int Version = 1;
// Matched without regard to case, and only when the name has more than the extension.
const QString Extension = QStringLiteral(".tolvane");

// Bounds of a record's values. A trimming may reach past its photo, but not
// by more than a photo could be large.
constexpr int MaxCropSide = 65536;
constexpr int MaxCropOffset = 65536;
// The step count is checked before the steps are parsed, both here on reading and in CellFault.
constexpr int MaxSteps = 1000;
// Contrast strength must lie in 0..MaxContrast, ends included.
constexpr int MaxContrast = 100;

// Where reading a file gives no document but endless or changing bytes.
constexpr std::array SystemFolders{"/proc", "/sys", "/dev"};

struct TStepName {
    TPhotoStepKind Kind;
    const char* Name;
};
// Used both ways: StepName writes from it and StepFromJson reads by it. A kind left out would be
// written as an empty name, which reading refuses as an unknown step.
constexpr std::array StepNames{
    TStepName{TPhotoStepKind::TurnRight, "turn-right"},
    TStepName{TPhotoStepKind::TurnLeft, "turn-left"},
    TStepName{TPhotoStepKind::Contrast, "contrast"},
    TStepName{TPhotoStepKind::Brighten, "brighten"},
    TStepName{TPhotoStepKind::Darken, "darken"},
};

// Why a file was refused, before the file's name is put to it.
enum class TFaultKind { NotDocument, OtherVersion, BadContent };
// Thrown as a plain value and caught only in ReadDocument, which adds the file's name.
struct TFault {
    TFaultKind Kind;
    QString Reason;
};

// Gives an empty name for a kind not in StepNames.
const char* StepName(TPhotoStepKind kind) {
    for (const TStepName& known : StepNames)
        if (known.Kind == kind)
            return known.Name;
    return "";
}

// Declared noreturn so that parsers such as StepFromJson may end on a refusal without a return
// value.
[[noreturn]] void Refuse(TFaultKind kind, const QString& reason) {
    throw TFault{kind, reason};
}
[[noreturn]] void RefuseContent(const QString& reason) {
    Refuse(TFaultKind::BadContent, reason);
}

QString Quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The system folder a clean absolute name lies in, as spelt or once its links
// are followed; empty when none.
QString SystemFolderOf(const QString& path) {
    // A folder matches as a whole name or with a slash after it, so "/device" is not taken for
    // "/dev".
    const auto inside = [](const QString& name) -> QString {
        for (const char* folder : SystemFolders) {
            const QString f = QString::fromLatin1(folder);
            if (name == f || name.startsWith(f + QLatin1Char('/')))
                return f;
        }
        return {};
    };
    if (QString folder = inside(path); !folder.isEmpty())
        return folder;
    // canonicalFilePath is empty for a name that does not exist, and then only the spelt form
    // counts.
    const QString real = QFileInfo(path).canonicalFilePath();
    return real.isEmpty() ? QString() : inside(real);
}

// --- The record's bounds, shared by writing and reading ---------------------

QString CellField(size_t index, const char* rest) {
    // Example: index 2 with ".cell" gives "cells[2].cell", the field named in messages.
    return QStringLiteral("cells[%1]").arg(index) + QString::fromLatin1(rest);
}

QString OutOfRange(const QString& field, int value, int low, int high) {
    return QStringLiteral("%1 の値 %2 が範囲 %3..%4 の外です")
        .arg(field)
        .arg(value)
        .arg(low)
        .arg(high);
}

QString TooManyCells(qsizetype count) {
    return QStringLiteral("cells のセルが %1 個あり、上限の %2 個を超えています")
        .arg(count)
        .arg(CellCount);
}

QString TooManySteps(const QString& field, qsizetype count) {
    return QStringLiteral("%1 の手順が %2 個あり、上限の %3 個を超えています")
        .arg(field)
        .arg(count)
        .arg(MaxSteps);
}

// Exactly 64 lowercase hex digits. Reading lowercases the hash first, so uppercase is refused only
// when a record is written.
bool IsHash(const QByteArray& hash) {
    return hash.size() == 64 && std::all_of(hash.begin(), hash.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The name is cleaned before the system-folder test, so "/tmp/../proc/x" is caught as lying in
// /proc.
std::optional<QString> PhotoFault(const QString& field, const QString& path) {
    if (path.isEmpty())
        return QStringLiteral("%1 が空です").arg(field);
    if (path.contains(QChar(0)))
        return QStringLiteral("%1 に NUL 文字があります").arg(field);
    if (!QDir::isAbsolutePath(path))
        return QStringLiteral("%1 が絶対パスではありません").arg(field);
    if (const QString folder = SystemFolderOf(QDir::cleanPath(path)); !folder.isEmpty())
        return QStringLiteral("%1 がシステムのフォルダー %2 の中を指しています").arg(field, folder);
    return std::nullopt;
}

// The first fault found is returned. The seen bitset is indexed by cell number 1..CellCount, hence
// one extra bit, and is shared over the record so a repeated cell is refused.
std::optional<QString> CellFault(const TCellRecord& cell, size_t index,
                                 std::bitset<CellCount + 1>& seen) {
    if (cell.Cell < 1 || cell.Cell > CellCount)
        return OutOfRange(CellField(index, ".cell"), cell.Cell, 1, CellCount);
    if (seen[static_cast<size_t>(cell.Cell)])
        return QStringLiteral("%1 のセル %2 が重複しています")
            .arg(CellField(index, ".cell"))
            .arg(cell.Cell);
    seen[static_cast<size_t>(cell.Cell)] = true;
    if (auto fault = PhotoFault(CellField(index, ".photo"), cell.Source.Path))
        return fault;
    if (!IsHash(cell.Source.Hash))
        return QStringLiteral("%1 が 64 桁の 16 進数ではありません")
            .arg(CellField(index, ".sha256"));
    const auto& steps = cell.Source.Steps;
    // The count is checked before the steps are looked at one by one.
    if (steps.size() > size_t{MaxSteps})
        return TooManySteps(CellField(index, ".steps"), static_cast<qsizetype>(steps.size()));
    for (size_t s = 0; s < steps.size(); ++s)
        if (steps[s].Kind == TPhotoStepKind::Contrast &&
            (steps[s].Strength < 0 || steps[s].Strength > MaxContrast))
            return OutOfRange(CellField(index, ".steps[%1].strength").arg(s), steps[s].Strength, 0,
                              MaxContrast);
    const TCropRect& crop = cell.Crop;
    // All four ranges include their ends. Offsets may be negative because a trimming may start
    // outside its photo, but each side must be at least 1.
    const std::array<std::tuple<const char*, int, int, int>, 4> bounds{{
        {".crop.x", crop.X, -MaxCropOffset, MaxCropOffset},
        {".crop.y", crop.Y, -MaxCropOffset, MaxCropOffset},
        {".crop.columns", crop.Columns, 1, MaxCropSide},
        {".crop.rows", crop.Rows, 1, MaxCropSide},
    }};
    for (const auto& [name, value, low, high] : bounds)
        if (value < low || value > high)
            return OutOfRange(CellField(index, name), value, low, high);
    return std::nullopt;
}

// The layout must lie in 0..LayoutCount-1 and there may be at most CellCount cells. Both
// DocumentBytes and RecordFromBytes use this, so a record that saves always passes these checks
// when read back.
std::optional<QString> RecordFault(const TCompositionRecord& record) {
    if (record.Layout < 0 || record.Layout >= LayoutCount)
        return OutOfRange(QStringLiteral("layout"), record.Layout, 0, LayoutCount - 1);
    if (record.Cells.size() > size_t{CellCount})
        return TooManyCells(static_cast<qsizetype>(record.Cells.size()));
    // Any cell of any layout: the trimmings of an earlier layout stay under
    // the cells of the current one.
    std::bitset<CellCount + 1> seen;
    for (size_t i = 0; i < record.Cells.size(); ++i)
        if (auto fault = CellFault(record.Cells[i], i, seen))
            return fault;
    return std::nullopt;
}

// --- Writing -----------------------------------------------------------------

// The name a photo goes under: relative to `folder` where it lies below it.
QString WrittenPath(const QString& photo, const QString& folder) {
    // Example: folder "/home/a" and photo "/home/a/p/x.jpg" give "p/x.jpg". "/home/ab/x.jpg" stays
    // absolute because the prefix ends in a slash, and a name no longer than the prefix is left
    // whole.
    const QString clean = QDir::cleanPath(photo);
    if (folder.isEmpty())
        return clean;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    if (clean.size() > prefix.size() && clean.startsWith(prefix))
        return clean.mid(prefix.size());
    return clean;
}

// Strength is written only for contrast steps. Any scaling other than Smooth is written as
// "nearest".
QJsonObject CellJson(const TCellRecord& cell, const QString& folder) {
    QJsonArray steps;
    for (const TPhotoStepRecord& step : cell.Source.Steps) {
        QJsonObject entry{{QStringLiteral("step"), QString::fromLatin1(StepName(step.Kind))}};
        if (step.Kind == TPhotoStepKind::Contrast)
            entry.insert(QStringLiteral("strength"), step.Strength);
        steps.append(entry);
    }
    return QJsonObject{
        {QStringLiteral("cell"), cell.Cell},
        {QStringLiteral("photo"), WrittenPath(cell.Source.Path, folder)},
        {QStringLiteral("sha256"), QString::fromLatin1(cell.Source.Hash)},
        {QStringLiteral("steps"), steps},
        {QStringLiteral("crop"), QJsonObject{{QStringLiteral("x"), cell.Crop.X},
                                             {QStringLiteral("y"), cell.Crop.Y},
                                             {QStringLiteral("columns"), cell.Crop.Columns},
                                             {QStringLiteral("rows"), cell.Crop.Rows}}},
        {QStringLiteral("scaling"),
         cell.Scaling == TScaling::Smooth ? QStringLiteral("smooth") : QStringLiteral("nearest")},
    };
}

// With no document path the message names no file.
[[noreturn]] void RefuseSaving(const QString& documentPath, const QString& reason) {
    const QString text =
        documentPath.isEmpty()
            ? QStringLiteral("構成を保存できません (%1)").arg(reason)
            : QStringLiteral("%1 に構成を保存できません (%2)").arg(documentPath, reason);
    throw EInvalidOperation(text.toStdString());
}

// --- Reading -----------------------------------------------------------------

// The file's bytes, refused before any is read when the file is no regular
// one or too large, and never more than one byte past the limit.
QByteArray ReadBounded(const QString& path) {
    // The cleaned absolute name is tested first, so nothing under /proc, /sys or /dev is even
    // stat'ed.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (const QString folder = SystemFolderOf(absolute); !folder.isEmpty())
        Refuse(TFaultKind::NotDocument,
               QStringLiteral("システムのフォルダー %1 の中にあります").arg(folder));
    // Run twice, once on the name and once on the opened descriptor, so a file swapped between
    // stat and open is still judged by what was opened.
    const auto check = [&](const struct stat& st) {
        if (S_ISDIR(st.st_mode))
            Refuse(TFaultKind::NotDocument, QStringLiteral("フォルダーです"));
        if (!S_ISREG(st.st_mode))
            Refuse(TFaultKind::NotDocument, QStringLiteral("通常のファイルではありません"));
        if (st.st_size > MaxDocumentBytes)
            Refuse(TFaultKind::NotDocument, QStringLiteral("1 MiB を超えています"));
    };
    struct stat st {};
    if (::stat(QFile::encodeName(absolute).constData(), &st) != 0)
        throw EFOpenError(path.toStdString());
    check(st);
    // Without blocking: a pipe put in the file's place meanwhile opens at
    // once and is then refused as no regular file.
    const TFileHandle file = TFileHandle::Open(absolute, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (!file.IsOpen() || ::fstat(file.Get(), &st) != 0)
        throw EFOpenError(path.toStdString());
    check(st);
    // One byte past the limit, so a read that fills the buffer shows the file grew after fstat.
    QByteArray bytes(MaxDocumentBytes + 1, Qt::Uninitialized);
    qsizetype size = 0;
    while (size < bytes.size()) {
        const ssize_t got =
            ::read(file.Get(), bytes.data() + size, static_cast<size_t>(bytes.size() - size));
        // A read cut short by a signal is retried, not taken as a failure.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw EReadError();
        // End of file ends the loop before the buffer is full, which is the usual case.
        if (got == 0)
            break;
        size += got;
    }
    if (size > MaxDocumentBytes) // grown since it was looked at
        Refuse(TFaultKind::NotDocument, QStringLiteral("1 MiB を超えています"));
    // An empty file is refused here rather than as a JSON parse error.
    if (size == 0)
        Refuse(TFaultKind::NotDocument, QStringLiteral("空のファイルです"));
    bytes.truncate(size);
    return bytes;
}

// Only an absent key is refused here. A present null passes on and is refused by the type check
// that follows.
QJsonValue Member(const QJsonObject& object, const char* key, const QString& field) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        RefuseContent(QStringLiteral("%1 がありません").arg(field));
    return value;
}

int Integer(const QJsonValue& value, const QString& field) {
    const double number = value.toDouble();
    if (!value.isDouble() || !std::isfinite(number) || number != std::trunc(number))
        RefuseContent(QStringLiteral("%1 が整数ではありません").arg(field));
    if (number < INT_MIN || number > INT_MAX)
        RefuseContent(QStringLiteral("%1 の値 %2 が大きすぎます")
                          .arg(field, QString::number(number, 'g', 17)));
    return static_cast<int>(number);
}

QString Text(const QJsonValue& value, const QString& field) {
    if (!value.isString())
        RefuseContent(QStringLiteral("%1 が文字列ではありません").arg(field));
    return value.toString();
}

QJsonObject Object(const QJsonValue& value, const QString& field) {
    if (!value.isObject())
        RefuseContent(QStringLiteral("%1 がオブジェクトではありません").arg(field));
    return value.toObject();
}

QJsonArray Array(const QJsonValue& value, const QString& field) {
    if (!value.isArray())
        RefuseContent(QStringLiteral("%1 が配列ではありません").arg(field));
    return value.toArray();
}

// Only contrast reads a strength, and other keys in the object are ignored. The strength's range
// is checked later, in CellFault.
TPhotoStepRecord StepFromJson(const QJsonValue& value, const QString& field) {
    const QJsonObject object = Object(value, field);
    const QString name = Text(Member(object, "step", field + QStringLiteral(".step")),
                              field + QStringLiteral(".step"));
    for (const TStepName& known : StepNames)
        if (name == QLatin1String(known.Name)) {
            TPhotoStepRecord step{known.Kind, 0};
            if (known.Kind == TPhotoStepKind::Contrast)
                step.Strength =
                    Integer(Member(object, "strength", field + QStringLiteral(".strength")),
                            field + QStringLiteral(".strength"));
            return step;
        }
    RefuseContent(QStringLiteral("%1 の %2 は知らない手順です")
                      .arg(field + QStringLiteral(".step"), Quoted(name)));
}

// Photo names resolve against `folder`; the bounds are checked afterwards
// on the whole record.
TCellRecord CellFromJson(const QJsonValue& value, size_t index, const QString& folder) {
    // A relative photo name resolves against the document's folder. An empty name stays empty, so
    // PhotoFault reports it as empty instead of taking the folder for the photo.
    const QString field = CellField(index, "");
    const QJsonObject object = Object(value, field);
    const auto member = [&](const char* key) {
        return Member(object, key, field + QLatin1Char('.') + QLatin1String(key));
    };
    const auto name = [&](const char* key) {
        return field + QLatin1Char('.') + QLatin1String(key);
    };
    TCellRecord cell;
    cell.Cell = Integer(member("cell"), name("cell"));
    const QString photo = Text(member("photo"), name("photo"));
    if (!photo.isEmpty())
        cell.Source.Path = QDir::cleanPath(
            QDir::isAbsolutePath(photo) ? photo : folder + QLatin1Char('/') + photo);
    // Lowercased so that hashes written in uppercase still pass IsHash.
    cell.Source.Hash = Text(member("sha256"), name("sha256")).toLatin1().toLower();
    const QJsonArray steps = Array(member("steps"), name("steps"));
    // Refused before any step is parsed, so a huge array costs no more than counting it.
    if (steps.size() > MaxSteps) // refused before each is looked at
        RefuseContent(TooManySteps(name("steps"), steps.size()));
    for (qsizetype s = 0; s < steps.size(); ++s)
        cell.Source.Steps.push_back(
            StepFromJson(steps[s], name("steps") + QStringLiteral("[%1]").arg(s)));
    const QJsonObject crop = Object(member("crop"), name("crop"));
    const auto cropValue = [&](const char* key) {
        const QString cropField = name("crop") + QLatin1Char('.') + QLatin1String(key);
        return Integer(Member(crop, key, cropField), cropField);
    };
    // A braced initializer runs left to right, so a missing key is reported in the order x, y,
    // columns, rows.
    cell.Crop = {cropValue("x"), cropValue("y"), cropValue("columns"), cropValue("rows")};
    const QString scaling = Text(member("scaling"), name("scaling"));
    if (scaling == QLatin1String("nearest"))
        cell.Scaling = TScaling::Nearest;
    else if (scaling == QLatin1String("smooth"))
        cell.Scaling = TScaling::Smooth;
    else
        RefuseContent(QStringLiteral("%1 の %2 は nearest でも smooth でもありません")
                          .arg(name("scaling"), Quoted(scaling)));
    return cell;
}

// Checks run in a fixed order: parse, object, format, version, then content. A newer version with
// another shape is therefore reported as OtherVersion, not as bad content.
TCompositionRecord RecordFromBytes(const QByteArray& bytes, const QString& folder) {
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        Refuse(TFaultKind::NotDocument,
               QStringLiteral("JSON として %1 バイト目から読めません").arg(error.offset + 1));
    if (!json.isObject())
        Refuse(TFaultKind::NotDocument, QStringLiteral("JSON のオブジェクトではありません"));
    const QJsonObject top = json.object();
    // An absent or non-string format also differs from the tag and counts as no document.
    if (top.value(QLatin1String("format")) != FormatTag)
        Refuse(TFaultKind::NotDocument,
               QStringLiteral("format が %1 ではありません").arg(Quoted(FormatTag)));
    const int version =
        Integer(Member(top, "version", QStringLiteral("version")), QStringLiteral("version"));
    if (version != Version)
        Refuse(TFaultKind::OtherVersion, QStringLiteral("version %1").arg(version));
    TCompositionRecord record;
    record.Layout =
        Integer(Member(top, "layout", QStringLiteral("layout")), QStringLiteral("layout"));
    const QJsonArray cells =
        Array(Member(top, "cells", QStringLiteral("cells")), QStringLiteral("cells"));
    // The cell count is checked before any cell is parsed.
    if (cells.size() > CellCount)
        RefuseContent(TooManyCells(cells.size()));
    for (qsizetype i = 0; i < cells.size(); ++i)
        record.Cells.push_back(CellFromJson(cells[i], static_cast<size_t>(i), folder));
    // The bounds are checked only on the finished record, the same check that writing uses.
    if (auto fault = RecordFault(record))
        RefuseContent(*fault);
    return record;
}

QString DocumentMessage(const QString& path, const TFault& fault) {
    switch (fault.Kind) {
    case TFaultKind::NotDocument:
        return QStringLiteral("%1 は Tolvane の構成ファイルではありません (%2)")
            .arg(path, fault.Reason);
    case TFaultKind::OtherVersion:
        return QStringLiteral("%1 はこの版の Tolvane では読めない構成ファイルです (%2)")
            .arg(path, fault.Reason);
    case TFaultKind::BadContent:
        break;
    }
    return QStringLiteral("%1 の内容が正しくありません (%2)").arg(path, fault.Reason);
}

} // namespace

// Only the part after the last "/" counts. Example: "a.TOLVANE" passes, while ".tolvane" alone
// does not.
bool IsDocumentName(const QString& name) {
    const QString fileName = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    return fileName.size() > Extension.size() && fileName.endsWith(Extension, Qt::CaseInsensitive);
}

// A test on the first bytes without parsing: it skips an optional UTF-8 byte-order mark and JSON
// whitespace, needs "{", and then looks for any "format" key followed by a colon and the quoted
// tag. A head cut off before the tag gives false.
bool LooksLikeDocument(const QByteArray& head) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    qsizetype at = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (at < head.size() && isSpace(head[at]))
        ++at;
    if (at >= head.size() || head[at] != '{')
        return false;
    // The tag as the value of a "format" key, wherever the object has it.
    const QByteArray key = "\"format\"";
    const QByteArray tag = '"' + FormatTag.toLatin1() + '"';
    for (qsizetype found = head.indexOf(key, at); found >= 0;
         found = head.indexOf(key, found + 1)) {
        qsizetype p = found + key.size();
        while (p < head.size() && isSpace(head[p]))
            ++p;
        if (p >= head.size() || head[p] != ':')
            continue;
        ++p;
        while (p < head.size() && isSpace(head[p]))
            ++p;
        if (head.mid(p, tag.size()) == tag)
            return true;
    }
    return false;
}

// The record is checked before any bytes are made. An empty document path gives no folder, so
// every photo keeps its absolute name.
QByteArray DocumentBytes(const TCompositionRecord& record, const QString& documentPath) {
    if (auto fault = RecordFault(record))
        RefuseSaving(documentPath, *fault);
    const QString folder = documentPath.isEmpty()
                               ? QString()
                               : QDir::cleanPath(QFileInfo(documentPath).absolutePath());
    // Written by hand at the top so that the format tag comes first, where a
    // look at the file's first bytes finds it (Qt orders an object's keys by
    // name); a cell a line, in the record's order.
    QByteArray bytes = "{\n    \"format\": \"" + FormatTag.toUtf8() +
                       "\",\n    \"version\": " + QByteArray::number(Version) +
                       ",\n    \"layout\": " + QByteArray::number(record.Layout) +
                       ",\n    \"cells\": [";
    for (size_t i = 0; i < record.Cells.size(); ++i) {
        bytes += i == 0 ? "\n        " : ",\n        ";
        bytes += QJsonDocument(CellJson(record.Cells[i], folder)).toJson(QJsonDocument::Compact);
    }
    // No cells gives "[]" with no inner lines.
    bytes += record.Cells.empty() ? "]\n}\n" : "\n    ]\n}\n";
    // The size is checked on the finished bytes, the same limit ReadBounded applies, so a saved
    // document can always be read back.
    if (bytes.size() > MaxDocumentBytes)
        RefuseSaving(documentPath, QStringLiteral("1 MiB を超えます"));
    return bytes;
}

void SaveDocument(const QString& path, const TCompositionRecord& record) {
    // Made before the file is touched, so that a refused record leaves it as it was.
    const QByteArray bytes = DocumentBytes(record, path);
    ReplaceFileContent(path, [&] { return bytes; });
}

// Only TFault is turned into EBadDocument. Open and read errors leave unchanged, and relative
// photo names resolve against the document's own folder.
TCompositionRecord ReadDocument(const QString& path) {
    try {
        const QByteArray bytes = ReadBounded(path);
        return RecordFromBytes(bytes, QDir::cleanPath(QFileInfo(path).absolutePath()));
    } catch (const TFault& fault) {
        throw EBadDocument(DocumentMessage(path, fault).toStdString());
    }
}
