/*
 * Tests ParseCommandLine by comparing its result with command lines built by the helpers below,
 * each starting from the Remembered output choice. ExpectParsed checks the mode first. For an
 * error it checks only the start of the message and that it fits on one line; otherwise it
 * compares the files, document, photos, layout and output, and the choice except for help. The
 * cases cover the window's plain files, the render and compose modes, every output option, help
 * and the faults. The last test checks the help text against the parser's options.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// The settings' choice the options start from: unlike the built-in defaults,
// so a value the parser drops or resets shows.
const TOutputChoice Remembered{2, TScaling::Smooth, TOutputType::WebpLossy, 77, 123456};

// Remembered with one change applied, for cases that expect a single field to differ.
TOutputChoice With(const std::function<void(TOutputChoice&)>& change) {
    TOutputChoice choice = Remembered;
    change(choice);
    return choice;
}

// Mode stays at TCommandLine's default, which is what the window cases expect. The choice stays
// Remembered, since the window accepts no output option.
TCommandLine Window(const QStringList& files) {
    TCommandLine line;
    line.Files = files;
    line.Choice = Remembered;
    return line;
}

TCommandLine Render(const QString& document, const QString& output, const TOutputChoice& choice = Remembered) {
    TCommandLine line;
    line.Mode = TCommandMode::Render;
    line.Document = document;
    line.Output = output;
    line.Choice = choice;
    return line;
}

// layout is the stored index: --layout 7 is expected as 6, and the default layout 1 as 0.
TCommandLine Compose(int layout, const QStringList& photos, const QString& output,
                     const TOutputChoice& choice = Remembered) {
    TCommandLine line;
    line.Mode = TCommandMode::Compose;
    line.Layout = layout;
    line.Photos = photos;
    line.Output = output;
    line.Choice = choice;
    return line;
}

// Only the mode is set. The file, document, photo and output fields are still compared, so a file
// given before -h must be dropped.
TCommandLine Help() {
    TCommandLine line;
    line.Mode = TCommandMode::Help;
    return line;
}

// An error, by the start of its line: the program and the option it names.
TCommandLine Error(const char* start) {
    TCommandLine line;
    line.Mode = TCommandMode::Error;
    // This is only a prefix: ExpectParsed expects the message to continue with ": " and an
    // explanation.
    line.Error = QString::fromUtf8(start);
    return line;
}

// A name for SCOPED_TRACE, the arguments, and the expected line; fields the mode does not use stay
// at their defaults.
struct Case {
    const char* name;
    QStringList arguments;
    TCommandLine expected;
};

void ExpectParsed(const Case& c) {
    SCOPED_TRACE(c.name);
    const TCommandLine got = ParseCommandLine(c.arguments, Remembered);
    // A wrong mode stops the case, because the other fields mean nothing then; the parser's
    // message is printed to show why.
    ASSERT_EQ(static_cast<int>(got.Mode), static_cast<int>(c.expected.Mode)) << got.Error.toStdString();
    if (got.Mode == TCommandMode::Error) {
        // The text after the prefix is free, but it must stay on one line.
        EXPECT_TRUE(got.Error.startsWith(c.expected.Error + QStringLiteral(": "))) << got.Error.toStdString();
        EXPECT_FALSE(got.Error.contains(QLatin1Char('\n')));
        return;
    }
    EXPECT_EQ(got.Files, c.expected.Files);
    EXPECT_EQ(got.Document, c.expected.Document);
    EXPECT_EQ(got.Photos, c.expected.Photos);
    EXPECT_EQ(got.Layout, c.expected.Layout);
    EXPECT_EQ(got.Output, c.expected.Output);
    // Help carries no choice to compare.
    if (got.Mode != TCommandMode::Help) {
        EXPECT_EQ(got.Choice, c.expected.Choice);
    }
}

// Built from UTF-8 literals, so non-ASCII names such as the Japanese folder below reach the parser
// intact.
QStringList Args(std::initializer_list<const char*> list) {
    QStringList arguments;
    for (const char* a : list)
        arguments << QString::fromUtf8(a);
    return arguments;
}

} // namespace

TEST(CommandLine, PlainArgumentsAreFilesForTheWindow) {
    // An empty argument is dropped and a lone dash is kept. After the first --, even another -- is
    // a file.
    const Case cases[] = {
        {"nothing", {}, Window({})},
        {"one photo, as the desktop hands it over", Args({"/home/u/写真/a.jpg"}), Window({"/home/u/写真/a.jpg"})},
        {"photos and a document, in order", Args({"b.png", "a.tolvane", "c.jpg"}),
         Window({"b.png", "a.tolvane", "c.jpg"})},
        {"an empty argument is no file", Args({"", "a.jpg", ""}), Window({"a.jpg"})},
        {"a lone dash is a file", Args({"-"}), Window({"-"})},
        {"after -- everything is a file", Args({"a.jpg", "--", "--render", "-o", "--"}),
         Window({"a.jpg", "--render", "-o", "--"})},
    };
    for (const Case& c : cases)
        ExpectParsed(c);
}

TEST(CommandLine, RenderAndComposeTakeTheirInputsAndOutput) {
    // Options and inputs may come in any order, and the last -o or --output counts. The value
    // after -o is taken even when it starts with dashes, and after -- a photo name may start with
    // a dash.
    const Case cases[] = {
        {"render", Args({"--render", "doc.tolvane", "-o", "out.jpg"}), Render("doc.tolvane", "out.jpg")},
        {"render, options first", Args({"-o", "out.avif", "--render", "doc.tolvane"}),
         Render("doc.tolvane", "out.avif")},
        {"--output=", Args({"--render", "--output=x y.webp", "d.tolvane"}), Render("d.tolvane", "x y.webp")},
        {"the last -o counts", Args({"--render", "d.tolvane", "-o", "a.jpg", "--output", "b.jpg"}),
         Render("d.tolvane", "b.jpg")},
        {"compose, layout 1 by default", Args({"--compose", "-o", "o.jpg", "a.jpg"}),
         Compose(0, {"a.jpg"}, "o.jpg")},
        {"compose in layout 7", Args({"--compose", "--layout", "7", "-o", "o.jpg", "a.jpg", "b.jpg"}),
         Compose(6, {"a.jpg", "b.jpg"}, "o.jpg")},
        {"--layout=", Args({"--layout=3", "--compose", "a.jpg", "-o", "o.jpg", "--", "-b.jpg"}),
         Compose(2, {"a.jpg", "-b.jpg"}, "o.jpg")},
        {"an output named like an option", Args({"--render", "d.tolvane", "-o", "--odd.jpg"}),
         Render("d.tolvane", "--odd.jpg")},
    };
    for (const Case& c : cases)
        ExpectParsed(c);
}

TEST(CommandLine, OutputOptionsChangeTheRememberedChoice) {
    // A valid render line with the options appended, so each case changes only those.
    const auto render = [](std::initializer_list<const char*> options) {
        QStringList arguments = Args({"--render", "d.tolvane", "-o", "o.jpg"});
        arguments += Args(options);
        return arguments;
    };
    // Factor is the size's multiple of 600x450: 600x450 is 1, 1200x900 is 2 and 1800x1350 is 3.
    // For max-bytes, k and K multiply by 1000, and the largest uint64 still parses.
    const auto factor = [](int f) { return With([f](TOutputChoice& c) { c.Factor = f; }); };
    const auto bytes = [](std::uint64_t n) { return With([n](TOutputChoice& c) { c.MaxBytes = n; }); };
    // In "smooth from nearest" the last --scaling wins, which returns the choice to Remembered's
    // smooth. The compose case keeps Remembered's output type, since none of its options sets one.
    const Case cases[] = {
        {"600x450", render({"--size", "600x450"}), Render("d.tolvane", "o.jpg", factor(1))},
        {"1200x900", render({"--size=1200x900"}), Render("d.tolvane", "o.jpg", factor(2))},
        {"1800x1350", render({"--size", "1800x1350"}), Render("d.tolvane", "o.jpg", factor(3))},
        {"nearest", render({"--scaling", "nearest"}),
         Render("d.tolvane", "o.jpg", With([](TOutputChoice& c) { c.Scaling = TScaling::Nearest; }))},
        {"smooth from nearest", Args({"--render", "d", "-o", "o", "--scaling", "nearest", "--scaling", "smooth"}),
         Render("d", "o", Remembered)},
        {"quality 1", render({"--quality", "1"}),
         Render("d.tolvane", "o.jpg", With([](TOutputChoice& c) { c.Quality = 1; }))},
        {"quality 100", render({"--quality=100"}),
         Render("d.tolvane", "o.jpg", With([](TOutputChoice& c) { c.Quality = 100; }))},
        {"no limit", render({"--max-bytes", "0"}), Render("d.tolvane", "o.jpg", bytes(0))},
        {"plain bytes", render({"--max-bytes", "1500"}), Render("d.tolvane", "o.jpg", bytes(1500))},
        {"k is a thousand", render({"--max-bytes", "20k"}), Render("d.tolvane", "o.jpg", bytes(20000))},
        {"K as well", render({"--max-bytes=3K"}), Render("d.tolvane", "o.jpg", bytes(3000))},
        {"the largest count", render({"--max-bytes", "18446744073709551615"}),
         Render("d.tolvane", "o.jpg", bytes(std::numeric_limits<std::uint64_t>::max()))},
        {"all at once for compose",
         Args({"--compose", "--size", "600x450", "--scaling", "nearest", "--quality", "5", "--max-bytes", "9k", "-o",
               "o.webp", "a.jpg"}),
         Compose(0, {"a.jpg"}, "o.webp", {1, TScaling::Nearest, TOutputType::WebpLossy, 5, 9000})},
    };
    for (const Case& c : cases)
        ExpectParsed(c);
}

TEST(CommandLine, HelpWinsOverWhatFollows) {
    // Help wins wherever it stands before --, even over a file or a later bad value; after --, it
    // is a file name.
    const Case cases[] = {
        {"--help", Args({"--help"}), Help()},
        {"-h", Args({"-h"}), Help()},
        {"after a file", Args({"a.jpg", "-h"}), Help()},
        {"before a fault", Args({"--render", "--help", "--quality", "0"}), Help()},
        {"after --, a file", Args({"--", "--help"}), Window({"--help"})},
    };
    for (const Case& c : cases)
        ExpectParsed(c);
}

TEST(CommandLine, AWrongCommandLineGivesOneLineNamingTheOption) {
    // The same valid render line as in the previous test, so each added fault is the only one.
    const auto render = [](std::initializer_list<const char*> options) {
        QStringList arguments = Args({"--render", "d.tolvane", "-o", "o.jpg"});
        arguments += Args(options);
        return arguments;
    };
    // Each fault names the option, or the stray argument itself as with -oout.jpg, and an unknown
    // --name=value is named by its name alone. Values must be whole decimal numbers without sign
    // or space, and a size must be one of the three, written with an ASCII x. A mode with missing
    // or surplus inputs names the mode, while a missing output names -o.
    const Case cases[] = {
        {"unknown option", Args({"--verbose"}), Error("tolvane: --verbose")},
        {"unknown with value", Args({"--colour=red", "a.jpg"}), Error("tolvane: --colour")},
        {"short options do not join", Args({"-oout.jpg"}), Error("tolvane: -oout.jpg")},
        {"a switch with a value", Args({"--help=yes"}), Error("tolvane: --help")},
        {"missing value at the end", render({"--quality"}), Error("tolvane: --quality")},
        {"empty value", render({"--size="}), Error("tolvane: --size")},
        {"-o without its file", Args({"--render", "d.tolvane", "-o"}), Error("tolvane: -o")},
        {"quality 0", render({"--quality", "0"}), Error("tolvane: --quality")},
        {"quality 101", render({"--quality", "101"}), Error("tolvane: --quality")},
        {"quality with a sign", render({"--quality", "+5"}), Error("tolvane: --quality")},
        {"quality with a space", render({"--quality", " 5"}), Error("tolvane: --quality")},
        {"quality not whole", render({"--quality", "5.0"}), Error("tolvane: --quality")},
        {"quality beyond any int", render({"--quality", "4294967297"}), Error("tolvane: --quality")},
        {"an unknown size", render({"--size", "600x451"}), Error("tolvane: --size")},
        {"a multiplication sign", render({"--size", "600×450"}), Error("tolvane: --size")},
        {"a factor for a size", render({"--size", "2"}), Error("tolvane: --size")},
        {"an unknown scaling", render({"--scaling", "bicubic"}), Error("tolvane: --scaling")},
        {"scaling in capitals", render({"--scaling", "Smooth"}), Error("tolvane: --scaling")},
        {"negative bytes", render({"--max-bytes", "-1"}), Error("tolvane: --max-bytes")},
        {"bytes in tenths", render({"--max-bytes", "1.5k"}), Error("tolvane: --max-bytes")},
        {"only k", render({"--max-bytes", "k"}), Error("tolvane: --max-bytes")},
        {"megabytes", render({"--max-bytes", "10M"}), Error("tolvane: --max-bytes")},
        {"bytes beyond 64 bits", render({"--max-bytes", "18446744073709551616"}), Error("tolvane: --max-bytes")},
        {"thousands beyond 64 bits", render({"--max-bytes", "18446744073709552k"}), Error("tolvane: --max-bytes")},
        {"layout 0", Args({"--compose", "--layout", "0", "-o", "o", "a"}), Error("tolvane: --layout")},
        {"layout 8", Args({"--compose", "--layout", "8", "-o", "o", "a"}), Error("tolvane: --layout")},
        {"render without -o", Args({"--render", "d.tolvane"}), Error("tolvane: -o")},
        {"compose without -o", Args({"--compose", "a.jpg", "b.jpg"}), Error("tolvane: -o")},
        {"render without a document", Args({"--render", "-o", "o.jpg"}), Error("tolvane: --render")},
        {"render with two documents", Args({"--render", "-o", "o.jpg", "a.tolvane", "b.tolvane"}),
         Error("tolvane: --render")},
        {"compose without photos", Args({"--compose", "-o", "o.jpg", "--layout", "2"}), Error("tolvane: --compose")},
        {"render and compose", Args({"--compose", "--render", "-o", "o.jpg", "a.jpg"}), Error("tolvane: --render")},
        {"a layout for render", Args({"--render", "--layout", "2", "-o", "o.jpg", "d.tolvane"}),
         Error("tolvane: --layout")},
        {"output options for the window", Args({"a.jpg", "--quality", "50"}), Error("tolvane: --quality")},
        {"-o for the window", Args({"--output", "o.jpg", "a.jpg"}), Error("tolvane: --output")},
        {"a layout for the window", Args({"--layout", "2", "a.jpg"}), Error("tolvane: --layout")},
    };
    for (const Case& c : cases)
        ExpectParsed(c);

    // Two messages are pinned in full, each with its explanation in Japanese and an English one in
    // parentheses.
    EXPECT_EQ(ParseCommandLine(Args({"--render", "d", "-o", "o", "--quality", "0"})).Error,
              QString::fromUtf8("tolvane: --quality: 1 から 100 までの数 (a number from 1 to 100)"));
    EXPECT_EQ(ParseCommandLine(Args({"--compose", "a.jpg"})).Error,
              QString::fromUtf8("tolvane: -o: 出力ファイルの指定がない (no output file given)"));
}

TEST(CommandLine, TheHelpStartsWithUsageAndTellsEveryOption) {
    const QString help = CommandLineHelp();
    const QStringList lines = help.split(QLatin1Char('\n'));
    // The usage line and three lines naming the program are required before they are indexed.
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("usage")));
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("  tolvane"))) << lines[i].toStdString();

    // The names on the options' own lines ("  -o, --output FILE").
    QStringList told;
    // Option lines start with two spaces and a dash. Simplifying them and dropping commas turns "
    // -o, --output FILE" into -o, --output and FILE.
    for (const QString& line : lines)
        if (line.startsWith(QStringLiteral("  -")))
            told += line.simplified().remove(QLatin1Char(',')).split(QLatin1Char(' '));
    const char* const options[] = {"-h", "--help", "--render", "--compose", "--layout", "-o", "--output", "--size",
                                   "--scaling", "--quality", "--max-bytes"};
    for (const char* option : options) {
        SCOPED_TRACE(option);
        EXPECT_TRUE(told.contains(QLatin1String(option))) << "told in the help";
        // Parsed on its own, an option may still fail, as -o does without its file; the check is
        // only that the parser knows its name.
        const TCommandLine parsed = ParseCommandLine({QLatin1String(option)});
        EXPECT_FALSE(parsed.Error.contains(QStringLiteral("unknown option"))) << "and known to the parser";
    }
    // The -- separator must also be given on an option line.
    EXPECT_TRUE(told.contains(QStringLiteral("--")));
    EXPECT_TRUE(help.contains(QStringLiteral("1 to 7"))) << "layouts are told by the window's numbers";
    EXPECT_TRUE(help.contains(QStringLiteral("600x450|1200x900|1800x1350")));
}
