/*
 * Maps output types to file kinds, labels, extensions and dialog filter strings, and recovers a
 * type from a filter or a file name. KindOf groups the six types into three file kinds, and
 * extensions, patterns and name matching go through it, so both variants of a kind share them.
 * Filters come in two forms. The Qt form "Label (patterns)" is what OutputTypeOfFilter compares
 * against. The pipe-separated form is the one OutputDialogFilter builds. ChosenOutputType takes
 * the filter's type first, and lets the name's extension override it only when the extension names
 * a different kind.
 */
#include "OutputTypes.h"

#include <QStringList>

namespace {

enum class TFileKind { Jpeg, Webp, Avif };

// The Avif types leave the switch and reach the final return, which also covers any value outside
// the enumerators.
TFileKind KindOf(TOutputType type) {
    switch (type) {
    case TOutputType::Jpeg:
    case TOutputType::JpegProgressive:
        return TFileKind::Jpeg;
    case TOutputType::WebpLossy:
    case TOutputType::WebpLossless:
        return TFileKind::Webp;
    case TOutputType::Avif420:
    case TOutputType::Avif444:
        break;
    }
    return TFileKind::Avif;
}

// Where the extension starts (after the dot), or -1 when the name has none.
qsizetype ExtensionStart(const QString& fileName) {
    // Only "/" separates folders here; a colon is part of a file name.
    const qsizetype nameStart = fileName.lastIndexOf(QLatin1Char('/')) + 1;
    // For "dir.x/name", nameStart is 6 and the dot at 3 lies before it, giving -1. For "a.jpg" the
    // result is 2. A name ending in "." gives an empty extension.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot >= nameStart ? dot + 1 : -1;
}

QString Label(TOutputType type) {
    switch (type) {
    case TOutputType::Jpeg:
        return QStringLiteral("JPEG");
    case TOutputType::JpegProgressive:
        return QStringLiteral("JPEG プログレッシブ");
    case TOutputType::WebpLossy:
        return QStringLiteral("WebP");
    case TOutputType::WebpLossless:
        return QStringLiteral("WebP 可逆");
    case TOutputType::Avif420:
        return QStringLiteral("AVIF 4:2:0");
    case TOutputType::Avif444:
        break;
    }
    return QStringLiteral("AVIF 4:4:4");
}

QStringList Patterns(TOutputType type) {
    switch (KindOf(type)) {
    case TFileKind::Jpeg:
        return {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")};
    case TFileKind::Webp:
        return {QStringLiteral("*.webp")};
    case TFileKind::Avif:
        break;
    }
    return {QStringLiteral("*.avif")};
}

} // namespace

bool IsLossless(TOutputType type) {
    return type == TOutputType::WebpLossless;
}

QString OutputExtension(TOutputType type) {
    switch (KindOf(type)) {
    case TFileKind::Jpeg:
        return QStringLiteral(".jpg");
    case TFileKind::Webp:
        return QStringLiteral(".webp");
    case TFileKind::Avif:
        break;
    }
    return QStringLiteral(".avif");
}

// For example, "x.jpeg" with fallback JpegProgressive stays JpegProgressive. "x.jpg" with fallback
// WebpLossless becomes Jpeg.
TOutputType OutputTypeOfName(const QString& fileName, TOutputType fallback) {
    const qsizetype start = ExtensionStart(fileName);
    if (start < 0)
        return fallback;
    const QString extension = fileName.mid(start).toLower();
    std::optional<TFileKind> kind;
    TOutputType first = fallback;
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg")) {
        kind = TFileKind::Jpeg;
        first = TOutputType::Jpeg;
    } else if (extension == QLatin1String("webp")) {
        kind = TFileKind::Webp;
        first = TOutputType::WebpLossy;
    } else if (extension == QLatin1String("avif")) {
        kind = TFileKind::Avif;
        first = TOutputType::Avif420;
    }
    // An unknown extension, or one of the fallback's own kind, keeps the fallback, so variants
    // such as 4:4:4 survive a matching extension.
    if (!kind || KindOf(fallback) == *kind)
        return fallback;
    return first;
}

QString WithOutputExtension(const QString& fileName, TOutputType type) {
    const qsizetype start = ExtensionStart(fileName);
    // start - 1 drops the dot as well: "a.png" gives start 2 and the stem "a".
    const QString stem = start >= 0 ? fileName.left(start - 1) : fileName;
    return stem + OutputExtension(type);
}

QString OutputQtFilter(TOutputType type) {
    return Label(type) + QStringLiteral(" (") + Patterns(type).join(QLatin1Char(' ')) +
           QLatin1Char(')');
}

QString OutputDialogFilter(TOutputType first) {
    // The first type's label and patterns go before the loop, so the loop only adds the remaining
    // types in OutputTypes order.
    QStringList parts{Label(first), Patterns(first).join(QLatin1Char(';'))};
    for (const TOutputType type : OutputTypes) {
        if (type != first)
            parts << Label(type) << Patterns(type).join(QLatin1Char(';'));
    }
    return parts.join(QLatin1Char('|'));
}

std::optional<TOutputType> OutputTypeOfFilter(const QString& qtFilter) {
    for (const TOutputType type : OutputTypes) {
        // An exact string comparison: a filter that differs in any character maps to no type.
        if (qtFilter == OutputQtFilter(type))
            return type;
    }
    return std::nullopt;
}

TOutputType ChosenOutputType(const QString& qtFilter, const QString& fileName,
                             TOutputType fallback) {
    // An unrecognised filter falls back to `fallback` before the file name is consulted.
    return OutputTypeOfName(fileName, OutputTypeOfFilter(qtFilter).value_or(fallback));
}
