/*
 * Turns the program's argument list into one TCommandLine: a window start with files, a render or
 * compose job, the help, or an error. One table of options drives both the parser and the help
 * text. The parser walks the arguments once. It collects plain arguments, applies each option's
 * value to a copy of the caller's defaults, and returns at the first fault. Only after the walk
 * does it check how the options fit together and which mode they select. Every error goes through
 * Failed, so an error result carries nothing but its message.
 */
#include "CommandLine.h"

#include <limits>
#include <optional>

namespace {

enum class TOption { Help, Render, Compose, Layout, Output, Size, Scaling, Quality, MaxBytes };

// One row of the options table. Short and Value may be nullptr, Long is set in every row, and the
// last two texts are the help lines in Japanese and English.
struct TOptionEntry {
    TOption Id;
    const char* Short; // nullptr: none
    const char* Long;
    const char* Value; // nullptr: a switch
    const char* Japanese;
    const char* English;
};

// The parser and the help both read this table, so no option goes untold.
constexpr TOptionEntry Options[] = {
    {TOption::Help, "-h", "--help", nullptr, "この説明を出す", "show this help"},
    {TOption::Render, nullptr, "--render", nullptr, "文書 (.tolvane) の絵を出力ファイルに書く",
     "write the picture of a document (.tolvane) to the output file"},
    {TOption::Compose, nullptr, "--compose", nullptr, "写真をレイアウトに並べて出力ファイルに書く",
     "lay the photos out in a layout and write them to the output file"},
    {TOption::Layout, nullptr, "--layout", "N",
     "--compose のレイアウト: 1 から 7、ウィンドウでの番号 (省略すると 1)",
     "the layout for --compose: 1 to 7, numbered as in the window (default 1)"},
    {TOption::Output, "-o", "--output", "FILE", "出力ファイル (--render と --compose で必須)",
     "the output file (required with --render and --compose)"},
    {TOption::Size, nullptr, "--size", "600x450|1200x900|1800x1350", "出力の大きさ",
     "the size of the output picture"},
    {TOption::Scaling, nullptr, "--scaling", "nearest|smooth", "拡大のしかた: 最近傍 (そのまま) か なめらか",
     "how photos are scaled: nearest pixel or smooth"},
    {TOption::Quality, nullptr, "--quality", "1..100", "画質 (非可逆の形式)", "the quality, for lossy types"},
    {TOption::MaxBytes, nullptr, "--max-bytes", "N", "ファイルサイズの上限 (バイト、k は 1000 倍、0 は上限なし)",
     "the file size limit in bytes (k for thousands, 0 for none)"},
};

// Exact, case-sensitive match against each row's long or short spelling, in table order; nullptr
// means the name is unknown.
const TOptionEntry* FindOption(const QString& name) {
    for (const TOptionEntry& entry : Options)
        if (name == QLatin1String(entry.Long) || (entry.Short != nullptr && name == QLatin1String(entry.Short)))
            return &entry;
    return nullptr;
}

// The literals hold Japanese, so they are read as UTF-8 rather than Latin-1.
QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

// Builds the one-line message in the form "tolvane: --quality: <Japanese> (a number from 1 to
// 100)".
QString Fault(const QString& subject, const char* japanese, const char* english) {
    return QStringLiteral("tolvane: ") + subject + QStringLiteral(": ") + Text(japanese) + QStringLiteral(" (") +
           Text(english) + QLatin1Char(')');
}

// A whole number in plain ASCII digits, no sign or spaces.
std::optional<std::uint64_t> Digits(QStringView text) {
    // An empty text has no digits and is rejected, which is also how "--max-bytes=k" fails.
    if (text.isEmpty())
        return std::nullopt;
    std::uint64_t value = 0;
    // Leading zeros are allowed: "007" reads as 7.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c.unicode() - u'0');
        // The check comes before the multiplication, so no value wraps. "18446744073709551615" is
        // the largest accepted, while "18446744073709551616" fails here at its last digit.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<int> NumberIn(QStringView text, int first, int last) {
    const auto value = Digits(text);
    // The bounds are compared as 64-bit values before narrowing, so a digit string too large for
    // int fails the range instead of wrapping. For example, "--quality 4294967297" is refused.
    if (!value || *value < static_cast<std::uint64_t>(first) || *value > static_cast<std::uint64_t>(last))
        return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<std::uint64_t> ByteCount(QStringView text) {
    // A trailing k or K multiplies by 1000: "250k" gives 250000, while "k" alone or "2kk" fails in
    // Digits.
    if (!text.endsWith(QLatin1Char('k'), Qt::CaseInsensitive))
        return Digits(text);
    const auto thousands = Digits(text.chopped(1));
    // Checked before multiplying, so the product cannot overflow 64 bits.
    if (!thousands || *thousands > std::numeric_limits<std::uint64_t>::max() / 1000)
        return std::nullopt;
    return *thousands * 1000;
}

std::optional<int> Factor(const QString& text) {
    // Accepts only the exact spelling made from the factor, with a lowercase x and no spaces.
    // Factor 2 matches "1200x900"; "1200X900" or "1200 x 900" match nothing.
    for (int factor = 1; factor <= MaxOutputFactor; ++factor)
        if (text == QStringLiteral("%1x%2").arg(600 * factor).arg(450 * factor))
            return factor;
    return std::nullopt;
}

// Starts from a fresh TCommandLine, so nothing parsed before the fault reaches the caller.
TCommandLine Failed(const QString& error) {
    TCommandLine result;
    result.Mode = TCommandMode::Error;
    result.Error = error;
    return result;
}

} // namespace

TCommandLine ParseCommandLine(const QStringList& arguments, const TOutputChoice& defaults) {
    TCommandLine result;
    result.Choice = defaults;
    // render and compose are the mode switches; optionsEnded turns everything after "--" into
    // plain arguments.
    bool render = false, compose = false, optionsEnded = false;
    QString firstOutputOption; // as the user spelled it
    QString layoutOption;
    QStringList plain;

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // A lone "-" and anything not starting with "-" count as files, in the order given; empty
        // arguments are dropped.
        if (optionsEnded || argument == QLatin1String("-") || !argument.startsWith(QLatin1Char('-'))) {
            if (!argument.isEmpty())
                plain << argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // "--name=value" as well as "--name value".
        const qsizetype equals = argument.startsWith(QLatin1String("--")) ? argument.indexOf(QLatin1Char('=')) : -1;
        // Only arguments starting with "--" are split at "=". So "-o=out.jpg" is looked up whole
        // and fails as an unknown option.
        const QString name = equals < 0 ? argument : argument.left(equals);
        const TOptionEntry* option = FindOption(name);
        if (option == nullptr)
            return Failed(Fault(name, "知らないオプション", "unknown option"));
        QString value;
        if (option->Value == nullptr) {
            if (equals >= 0)
                return Failed(Fault(name, "値は取らない", "takes no value"));
        } else if (equals >= 0) {
            value = argument.mid(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // The following argument becomes the value whatever it looks like, so "-o --help"
            // names the output file "--help" rather than asking for help.
            value = arguments.at(++i);
        }
        // Covers "--output=", an option that ends the list, and an empty next argument alike.
        if (option->Value != nullptr && value.isEmpty())
            return Failed(Fault(name, "値がない", "missing value"));

        TOutputChoice& choice = result.Choice;
        // Each case overwrites its field, so when an option repeats, the last value given wins.
        switch (option->Id) {
        case TOption::Help:
            // Help discards everything parsed so far and stops reading, so later arguments, even
            // invalid ones, are never checked.
            result = TCommandLine{};
            result.Mode = TCommandMode::Help;
            return result;
        case TOption::Render: render = true; break;
        case TOption::Compose: compose = true; break;
        case TOption::Layout:
            // The user's 1..7 is stored as 0..6: "--layout 3" gives Layout 2.
            if (const auto layout = NumberIn(value, 1, 7))
                result.Layout = *layout - 1;
            else
                return Failed(Fault(name, "1 から 7 までの数", "a number from 1 to 7"));
            layoutOption = name;
            break;
        case TOption::Output: result.Output = value; break;
        case TOption::Size:
            if (const auto factor = Factor(value))
                choice.Factor = *factor;
            else
                return Failed(Fault(name, "600x450, 1200x900, 1800x1350 のどれか",
                                    "one of 600x450, 1200x900, 1800x1350"));
            break;
        case TOption::Scaling:
            if (value == QLatin1String("nearest"))
                choice.Scaling = TScaling::Nearest;
            else if (value == QLatin1String("smooth"))
                choice.Scaling = TScaling::Smooth;
            else
                return Failed(Fault(name, "nearest か smooth", "nearest or smooth"));
            break;
        case TOption::Quality:
            if (const auto quality = NumberIn(value, 1, 100))
                choice.Quality = *quality;
            else
                return Failed(Fault(name, "1 から 100 までの数", "a number from 1 to 100"));
            break;
        case TOption::MaxBytes:
            if (const auto bytes = ByteCount(value))
                choice.MaxBytes = *bytes;
            else
                return Failed(Fault(name, "バイト数、k は 1000 倍", "a number of bytes, k for thousands"));
            break;
        }
        // Remembers the first output option as spelled, so a run without --render or --compose can
        // name the option that is out of place. Layout is tracked separately because only compose
        // may use it.
        if (option->Id != TOption::Render && option->Id != TOption::Compose && option->Id != TOption::Layout &&
            firstOutputOption.isEmpty())
            firstOutputOption = name;
    }

    // The mode checks follow the walk, so they see every option whatever its position among the
    // arguments.
    if (render && compose)
        return Failed(Fault(QStringLiteral("--render"), "--compose と同時には使えない",
                            "cannot be used with --compose"));
    // Without a mode the result stays a window start: output options and --layout are refused, and
    // the plain arguments become Files while Choice keeps the defaults.
    if (!render && !compose) {
        if (!firstOutputOption.isEmpty())
            return Failed(Fault(firstOutputOption, "--render か --compose と使う", "only with --render or --compose"));
        if (!layoutOption.isEmpty())
            return Failed(Fault(layoutOption, "--compose と使う", "only with --compose"));
        result.Files = plain;
        return result;
    }
    if (render && !layoutOption.isEmpty())
        return Failed(Fault(layoutOption, "--compose と使う", "only with --compose"));
    // A missing output is reported under "-o", whichever spelling the user would have used.
    if (result.Output.isEmpty())
        return Failed(Fault(QStringLiteral("-o"), "出力ファイルの指定がない", "no output file given"));
    if (render) {
        // Exactly one plain argument is the document; having none and having several get different
        // messages.
        if (plain.size() != 1)
            return Failed(plain.isEmpty() ? Fault(QStringLiteral("--render"), "文書の指定がない", "no document given")
                                          : Fault(QStringLiteral("--render"), "文書は一つだけ", "one document only"));
        result.Mode = TCommandMode::Render;
        result.Document = plain.first();
        return result;
    }
    // Any number of photos passes here; composing in RunHeadless refuses more photos than the
    // layout has cells.
    if (plain.isEmpty())
        return Failed(Fault(QStringLiteral("--compose"), "写真の指定がない", "no photos given"));
    result.Mode = TCommandMode::Compose;
    result.Photos = plain;
    return result;
}

// Usage lines come first, then one entry per table row in table order. Each entry gives the short
// spelling first when there is one, then the long name and its value placeholder. "--" is added by
// hand because the table does not hold it.
QString CommandLineHelp() {
    QString help = Text("使い方 (usage):\n"
                        "  tolvane [FILE...]\n"
                        "  tolvane --render DOCUMENT.tolvane -o OUTPUT [OPTION...]\n"
                        "  tolvane --compose [--layout N] -o OUTPUT [OPTION...] PHOTO...\n"
                        "\n"
                        "ファイルだけを指定すると、ウィンドウで開く (写真か .tolvane 文書)。\n"
                        "Files named alone open in the window (photos or .tolvane documents).\n"
                        "出力の形式は出力ファイルの拡張子で決まる。省略した値は「出力の設定」のもの。\n"
                        "The output's file type follows its extension; values left out are those of the output settings.\n"
                        "\n"
                        "オプション (options):\n");
    for (const TOptionEntry& entry : Options) {
        help += QStringLiteral("  ");
        if (entry.Short != nullptr)
            help += QLatin1String(entry.Short) + QStringLiteral(", ");
        help += QLatin1String(entry.Long);
        if (entry.Value != nullptr)
            help += QLatin1Char(' ') + QLatin1String(entry.Value);
        help += QStringLiteral("\n      ") + Text(entry.Japanese) + QStringLiteral("\n      ") + Text(entry.English) +
                QLatin1Char('\n');
    }
    help += Text("  --\n      以降はすべてファイル名\n      everything after it is a file name\n");
    return help;
}
