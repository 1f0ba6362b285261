/*
 * Runs the built program as a separate process and checks what it writes, prints or leaves behind
 * against what the in-process window makes from the same photos. Start launches it with no display
 * and gathers its status and both output streams, and Bytes reads a whole file for byte-for-byte
 * comparison. The CommandLine fixture writes one landscape and one portrait pattern photo before
 * each test. The tests cover rendering and composing, fault reporting, a recovery file that
 * survives a kill and is offered back, and a SIGTERM quit that leaves nothing behind.
 */
#include "CellRender.h"
#include "CellSupport.h"
#include "CompositionDocument.h"
#include "EncodeOutput.h"
#include "Recovery.h"

#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>

namespace {

QString Program() { return qEnvironmentVariable("TOLVANE_BIN_DIR") + QStringLiteral("/tolvane"); }

// status stays -1 when the process does not finish within the wait or ends abnormally, so a test
// expecting 0 or 2 then fails.
struct ProgramRun {
    int status = -1;
    QString out;
    QString err;
};

// The program started as from a terminal without any display.
ProgramRun Start(const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With these removed the child has no display to reach, so the run follows the program's
    // headless path.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(Program(), arguments);
    ProgramRun run;
    // The wait is two minutes; exitCode is only read on a normal exit, because it carries no
    // meaning after a crash.
    if (process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit)
        run.status = process.exitCode();
    // Streams are read even after a timeout, so whatever the child printed still shows in failure
    // messages.
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QByteArray Bytes(const QString& path) {
    QFile file(path);
    // An unopenable file gives an empty array, which never equals the non-empty bytes the window
    // encoded.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class CommandLine : public CellFixture {
protected:
    void SetUp() override {
        CellFixture::SetUp();
        // The two photos differ in orientation and seed, so a swapped cell or a wrong turn changes
        // the output bytes.
        a = WritePatternPhoto(dir, "a.png", 640, 480, 1);
        b = WritePatternPhoto(dir, "b.png", 480, 640, 2);
    }
    QString a, b;
};

// --render of a saved composition and --compose of its photos write, with
// no display, the very bytes the window saves.
TEST_F(CommandLine, RenderAndComposeWriteTheWindowsBytes) {
    ChooseLayout(1);
    ASSERT_TRUE(form->OpenNamedFiles({a, b})); // filled centred, as --compose fills
    // No --quality is passed to the program, so equality holds only if its default output matches
    // JPEG at quality 90.
    const QByteArray saved = EncodeOutput(*form->Image1->PictureBitmap(), TOutputType::Jpeg, 90);
    SaveDocument(dir.File("two.tolvane"), CurrentComposition());

    const ProgramRun render = Start({"--render", dir.File("two.tolvane"), "-o", dir.File("r.jpg")});
    ASSERT_EQ(render.status, 0) << render.err.toStdString();
    EXPECT_EQ(Bytes(dir.File("r.jpg")), saved);
    // The window chose layout 1 through ChooseLayout, while the command line is given --layout 2,
    // and the same bytes are expected from both.
    const ProgramRun compose = Start({"--compose", "--layout", "2", a, b, "-o", dir.File("c.jpg")});
    ASSERT_EQ(compose.status, 0) << compose.err.toStdString();
    EXPECT_EQ(Bytes(dir.File("c.jpg")), saved);
}

// Each fault ends with status 2 and one line naming it; nothing is written.
TEST_F(CommandLine, FaultsEndWithStatusTwoAndOneLine) {
    QFile bad(dir.File("bad.tolvane"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Truncated JSON, so the document cannot be parsed.
    bad.write("{\"format\":");
    bad.close();
    ChooseLayout(1);
    ASSERT_TRUE(form->OpenNamedFiles({a, b}));
    SaveDocument(dir.File("two.tolvane"), CurrentComposition());
    // Copied now, while b.png still exists, so the later removal of b leaves this document
    // pointing at a missing photo.
    QFile::copy(dir.File("two.tolvane"), dir.File("gone.tolvane"));

    struct Case {
        const char* fault;
        QStringList arguments;
        const char* named;
    };
    // The no-output case names "", which every message contains, so only its status, line count
    // and the absence of o.jpg are checked for it.
    const Case cases[] = {
        {"missing photo", {"--compose", "--layout", "2", a, dir.File("none.jpg"), "-o", dir.File("o.jpg")}, "none.jpg"},
        {"unreadable document", {"--render", dir.File("bad.tolvane"), "-o", dir.File("o.jpg")}, "bad.tolvane"},
        {"unwritable output", {"--render", dir.File("two.tolvane"), "-o", dir.File("no/such/o.jpg")}, "o.jpg"},
        {"no output", {"--render", dir.File("two.tolvane")}, ""},
    };
    for (const Case& c : cases) {
        const ProgramRun run = Start(c.arguments);
        EXPECT_EQ(run.status, 2) << c.fault;
        // trimmed drops the final newline, so a one-line message has no '\n' left.
        EXPECT_EQ(run.err.trimmed().count(QLatin1Char('\n')), 0) << c.fault << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.named))) << c.fault << ": " << run.err.toStdString();
        // Every case would write only o.jpg, so this one check covers them all.
        EXPECT_FALSE(QFile::exists(dir.File("o.jpg"))) << c.fault;
    }
    // A photo of the composition gone since.
    QFile::remove(b);
    const ProgramRun run = Start({"--render", dir.File("gone.tolvane"), "-o", dir.File("o.jpg")});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("b.png"))) << run.err.toStdString();

    const ProgramRun help = Start({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--render", "--compose", "--layout", "--size", "--scaling", "--quality", "--max-bytes"})
        EXPECT_TRUE(help.out.contains(QLatin1String(option))) << option;
}

// The program killed outright (here while it tells that the second photo
// found no empty cell) keeps the composition it had; the next start
// offers it back and restores the picture, and a clean quit removes it.
TEST_F(CommandLine, ACompositionOutlivesAKillAndIsOfferedBack) {
    TempDir state;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child's recovery file goes into a temporary directory, and the offscreen platform lets
    // its window run without a display.
    env.insert(QStringLiteral("XDG_STATE_HOME"), state.Path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(Program(), {a, b});
    ASSERT_TRUE(child.waitForStarted(10000));
    // The test process looks under the same directory, so RecoveryFileName and ReadRecovery see
    // the child's file.
    qputenv("XDG_STATE_HOME", state.Path().toUtf8());
    std::optional<TCompositionRecord> kept;
    // Polls for up to 600 × 50 ms = 30 s until the recovery record holds exactly one cell.
    for (int i = 0; i < 600 && !(kept && kept->Cells.size() == 1); ++i) {
        QThread::msleep(50);
        if (QFile::exists(RecoveryFileName()))
            kept = ReadRecovery();
    }
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    child.waitForFinished(10000);
    ASSERT_TRUE(kept && kept->Cells.size() == 1) << "the child kept no composition";

    QString asked;
    TForm1::SetRecoveryAnswerer([&asked](const QString& question) {
        asked = question;
        return true;
    });
    form = std::make_unique<TForm1>();
    form->SetKeepsRecovery(true);
    form->show();
    form->OfferRecovery();
    // Cleared so that later forms in this process are not answered automatically.
    TForm1::SetRecoveryAnswerer(nullptr);
    EXPECT_FALSE(asked.isEmpty());
    EXPECT_EQ(Output(), RenderComposition(*kept, 1, progress).Picture->Image().convertToFormat(QImage::Format_RGB888));
    EXPECT_EQ(Composition.Cells, kept->Cells);
    // Destroying the form is the clean quit that should delete the recovery file.
    form.reset();
    EXPECT_FALSE(QFile::exists(RecoveryFileName()));
    qunsetenv("XDG_STATE_HOME");
}

} // namespace

namespace {

// SIGTERM (a logout, `kill`) quits as closing the window does: nothing is
// left to offer back.
TEST_F(CommandLine, ATerminatedProgramQuitsCleanly) {
    TempDir state;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_STATE_HOME"), state.Path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(Program(), {a, b});
    ASSERT_TRUE(child.waitForStarted(10000));
    // Where the child keeps its recovery file under the temporary state directory.
    const QString kept = state.File(QStringLiteral("tolvane/recovery.tolvane"));
    for (int i = 0; i < 600 && !QFile::exists(kept); ++i)
        QThread::msleep(50);
    ASSERT_TRUE(QFile::exists(kept));
    // QProcess::terminate sends SIGTERM on Unix.
    child.terminate();
    ASSERT_TRUE(child.waitForFinished(20000));
    // A normal exit shows that the child handled the signal and was not ended by it.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_FALSE(QFile::exists(kept));
}

} // namespace
