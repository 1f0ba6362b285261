#include "Settings.h"

#include "Exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QtEndian>

TSettingsRecord Settings;

namespace {
// File layout: a magic tag, then each folder as a length byte followed by
// FolderLimit bytes of room. Files written before the output choice was kept
// end there.
constexpr char Magic[8] = {'T', 'O', 'L', 'V', 'S', 'E', 'T', '1'};
constexpr int FieldSize = 1 + FolderLimit;
constexpr int FileSize = static_cast<int>(sizeof Magic) + 2 * FieldSize;

// Then the output part: its own tag, the length of what follows as 4 bytes,
// and the values, little-endian: factor, scaling, type and quality as 4 bytes
// each, the byte limit as 8, the preview's left, top, width and height as 4
// each and a byte for whether it is shown. A later program may add values at
// the end; they are skipped, up to PartLimit bytes in all.
constexpr char PartTag[8] = {'T', 'O', 'L', 'V', 'O', 'U', 'T', '1'};
constexpr int PartHeader = static_cast<int>(sizeof PartTag) + 4;
constexpr int PartValues = 4 * 4 + 8 + 4 * 4 + 1;
constexpr int PartLimit = 4096;
// Farther than any desktop reaches: a place beyond it is not one we wrote.
constexpr int PlaceLimit = 1 << 20;

constexpr QLatin1StringView SettingsBaseName("tolvane.settings");
constexpr QLatin1StringView ConfigSubfolder("tolvane");

QString& OverrideName() {
    static QString name;
    return name;
}

void PutField(QByteArray& out, const QByteArray& folder) {
    const QByteArray cut = CutFolder(folder);
    out.append(static_cast<char>(cut.size()));
    out.append(cut);
    out.append(FolderLimit - cut.size(), '\0');
}

bool GetField(const QByteArray& in, int offset, QByteArray& folder) {
    const int length = static_cast<unsigned char>(in[offset]);
    if (length > FolderLimit)
        return false;
    folder = in.mid(offset + 1, length);
    return true;
}

template <typename T> void Put(QByteArray& out, T value) {
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof bytes);
}

// Reads the values in order from a part already known to hold them all.
class TPartReader {
public:
    explicit TPartReader(const char* values) : at_(values) {}
    template <typename T> T Next() {
        const T value = qFromLittleEndian<T>(at_);
        at_ += sizeof(T);
        return value;
    }
    // The next 4-byte value when it lies in first..last, otherwise fallback.
    int NextIn(qint32 first, qint32 last, int fallback) {
        const qint32 value = Next<qint32>();
        return value >= first && value <= last ? value : fallback;
    }

private:
    const char* at_;
};

QByteArray OutputPart(const TSettingsRecord& record) {
    QByteArray values;
    const TOutputChoice& output = record.Output;
    Put<qint32>(values, output.Factor);
    Put<qint32>(values, static_cast<qint32>(output.Scaling));
    Put<qint32>(values, static_cast<qint32>(output.Type));
    Put<qint32>(values, output.Quality);
    Put<quint64>(values, output.MaxBytes);
    const QRect place = record.PreviewGeometry.isEmpty() ? QRect(0, 0, 0, 0) : record.PreviewGeometry;
    Put<qint32>(values, place.x());
    Put<qint32>(values, place.y());
    Put<qint32>(values, place.width());
    Put<qint32>(values, place.height());
    values.append(record.PreviewShown ? '\1' : '\0');

    QByteArray part(PartTag, sizeof PartTag);
    Put<quint32>(part, static_cast<quint32>(values.size()));
    return part + values;
}

// The values of a part whose size adds up; a part that is not ours or too
// short for them leaves the defaults.
void GetOutputPart(const QByteArray& part, TSettingsRecord& record) {
    if (!part.startsWith(QByteArray(PartTag, sizeof PartTag)) || part.size() < PartHeader + PartValues)
        return;
    const TOutputChoice defaults;
    TPartReader in(part.constData() + PartHeader);
    TOutputChoice& output = record.Output;
    output.Factor = in.NextIn(1, MaxOutputFactor, defaults.Factor);
    output.Scaling = static_cast<TScaling>(
        in.NextIn(0, static_cast<int>(TScaling::Smooth), static_cast<int>(defaults.Scaling)));
    output.Type = static_cast<TOutputType>(
        in.NextIn(0, static_cast<int>(TOutputType::Avif444), static_cast<int>(defaults.Type)));
    output.Quality = in.NextIn(1, 100, defaults.Quality);
    output.MaxBytes = in.Next<quint64>();
    const qint32 x = in.Next<qint32>(), y = in.Next<qint32>();
    const qint32 width = in.Next<qint32>(), height = in.Next<qint32>();
    const auto within = [](qint32 value, qint32 first, qint32 last) { return value >= first && value <= last; };
    // A place with any value out of range is no place at all.
    if (within(x, -PlaceLimit, PlaceLimit) && within(y, -PlaceLimit, PlaceLimit) &&
        within(width, 1, PlaceLimit) && within(height, 1, PlaceLimit))
        record.PreviewGeometry = QRect(x, y, width, height);
    record.PreviewShown = in.Next<quint8>() == 1;
}
} // namespace

QString SettingsFileFor(const QString& programFolder, const QString& configFolder) {
    // Trying is the only answer that holds for root, read-only mounts and
    // access lists alike.
    QTemporaryFile probe(programFolder + QStringLiteral("/.tolvane-XXXXXX"));
    if (probe.open() || configFolder.isEmpty())
        return programFolder + QLatin1Char('/') + SettingsBaseName;
    return configFolder + QLatin1Char('/') + ConfigSubfolder + QLatin1Char('/') + SettingsBaseName;
}

QString SettingsFileName() {
    if (!OverrideName().isEmpty())
        return OverrideName();
    // Decided once per run: the probe leaves a trace in the folder's times.
    static const QString name =
        SettingsFileFor(QCoreApplication::applicationDirPath(),
                        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    return name;
}

void SetSettingsFileName(const QString& fileName) { OverrideName() = fileName; }

void LoadSettings() {
    Settings = TSettingsRecord{};
    QFile file(SettingsFileName());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray in = file.read(FileSize + PartHeader + PartLimit + 1);
    if (in.size() < FileSize || !in.startsWith(QByteArray(Magic, sizeof Magic)))
        return;
    // The file is the record alone or the record and a part as long as it
    // says; any other size is a cut or overrun file, of which nothing counts.
    const QByteArray part = in.mid(FileSize);
    if (!part.isEmpty()) {
        if (part.size() < PartHeader)
            return;
        const quint32 length = qFromLittleEndian<quint32>(part.constData() + sizeof PartTag);
        if (length > PartLimit || part.size() != PartHeader + static_cast<int>(length))
            return;
    }
    TSettingsRecord record;
    if (!GetField(in, sizeof Magic, record.LastOpenFolder) ||
        !GetField(in, sizeof Magic + FieldSize, record.LastSaveFolder))
        return;
    GetOutputPart(part, record);
    Settings = record;
}

void SaveSettings() {
    QByteArray out(Magic, sizeof Magic);
    PutField(out, Settings.LastOpenFolder);
    PutField(out, Settings.LastSaveFolder);
    out.append(OutputPart(Settings));

    const QString name = SettingsFileName();
    // The user's tolvane/ folder is made by the first save; any other missing
    // folder leaves the file unwritable.
    const QFileInfo info(name);
    if (info.dir().dirName() == ConfigSubfolder)
        QDir().mkpath(info.absolutePath());
    QSaveFile file(name);
    // Qt commits even when the buffered bytes could not be written (a full
    // disk), which would leave an empty file: flush and check first.
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.flush() || !file.commit())
        throw EFCreateError(QDir::toNativeSeparators(name).toStdString());
}
