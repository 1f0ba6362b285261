#include "CommandLine.h"
#include "Headless.h"
#include "OutputTypes.h"
#include "SavePhoto.h"
#include "Settings.h"
#include "TApplication.h"
#include "TFont.h"
#include "TForm1.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Rendering and the help need no display: they must run where there is none.
bool WantsNoWindow(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        for (const char* option : {"--render", "--compose", "--help", "-h"})
            if (std::strcmp(argv[i], option) == 0)
                return true;
    }
    return false;
}

void PrintLine(std::FILE* to, const QString& text) {
    std::fputs(text.toUtf8().constData(), to);
    std::fputc('\n', to);
}

// Without a window only the one line naming a fault goes to the standard
// error, not Qt's notes about the environment.
void QuietQt(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg)
        PrintLine(stderr, message);
}

// SIGTERM (a logout, `kill`) quits as the window's close does, through the
// event loop: the composition kept for a crash is then removed. Only a
// crash or a SIGKILL leaves it to be offered back.
int termPipe[2] = {-1, -1};

void OnTerm(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(termPipe[1], &byte, 1);
}

void QuitOnTerm(QCoreApplication& application) {
    if (::pipe2(termPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(termPipe[0], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [] { QCoreApplication::quit(); });
    struct sigaction action {};
    action.sa_handler = OnTerm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

int RunWithoutWindow(const TCommandLine& line) {
    if (line.Mode == TCommandMode::Help) {
        PrintLine(stdout, CommandLineHelp());
        return 0;
    }
    if (line.Mode == TCommandMode::Error) {
        PrintLine(stderr, line.Error);
        return 2;
    }
    THeadlessJob job;
    job.Kind = line.Mode == TCommandMode::Render ? THeadlessJob::TKind::Render : THeadlessJob::TKind::Compose;
    job.Document = line.Document;
    job.Layout = line.Layout;
    job.Photos = line.Photos;
    job.Output = line.Output;
    job.Choice = line.Choice;
    // The type the output's extension asks for.
    job.Choice.Type = OutputTypeOfName(line.Output, line.Choice.Type);
    QString error;
    const int status = RunHeadless(job, error);
    if (status != 0)
        PrintLine(stderr, error);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    const bool windowless = WantsNoWindow(argc, argv);
    if (windowless) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler(QuietQt);
    }
    TApplication application(argc, argv);
    application.SetTitle(QStringLiteral("Tolvane"));
    LoadSettings();
    TCommandLine line = ParseCommandLine(application.arguments().mid(1), Settings.Output);
    if (windowless)
        return RunWithoutWindow(line);
    // The window starts whatever else a desktop's launcher adds: the files
    // named open, anything that reads as an option is let be.
    if (line.Mode != TCommandMode::Window) {
        line.Files.clear();
        for (const QString& argument : application.arguments().mid(1))
            if (!argument.startsWith(QLatin1Char('-')) && !argument.isEmpty())
                line.Files.append(argument);
    }

    application.LoadQtTranslations();
    // Lets the desktop match the window to its installed entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.tolvane.Tolvane"));
    RegisterFontSubstitutes();
    QuitOnTerm(application);
    TForm1 form;
    form.SetKeepsRecovery(true);
    form.show();
    // Saves in place that an earlier run left unfinished are settled first,
    // the photo handed over below may be one of them; then a composition
    // left by a crash is offered back.
    QMetaObject::invokeMethod(&form, [] { SettleInterruptedSaves(); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(&form, [&form] { form.OfferRecovery(); }, Qt::QueuedConnection);
    if (Settings.PreviewShown)
        QMetaObject::invokeMethod(&form, [&form] { form.TogglePreview(); }, Qt::QueuedConnection);
    // Files handed over by the desktop ("Open With") or named on the command
    // line open once the window is up, as dropped ones do.
    QStringList files;
    for (const QString& file : line.Files)
        files.append(QFileInfo(file).absoluteFilePath());
    if (files.size() == 1)
        QMetaObject::invokeMethod(
            &form, [&form, files] { form.OpenStartPhoto(files.constFirst()); }, Qt::QueuedConnection);
    else if (!files.isEmpty())
        QMetaObject::invokeMethod(
            &form, [&form, files] { form.OpenNamedFiles(files); }, Qt::QueuedConnection);
    return application.exec();
}
