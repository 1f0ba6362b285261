#pragma once
#include "OutputChoice.h"

#include <QString>
#include <QStringList>

// What the program was started to do.
enum class TCommandMode {
    Window,  // the window, opening the files named
    Render,  // a document's picture written to a file, no window
    Compose, // photos laid out in a layout and written to a file, no window
    Help,    // the command line's description printed
    Error,   // the command line was wrong; Error tells how
};

struct TCommandLine {
    TCommandMode Mode = TCommandMode::Window;
    QStringList Files;   // Window: files to open, photos or .tolvane documents, in order
    QString Document;    // Render: the document
    QStringList Photos;  // Compose: one or more, in order
    int Layout = 0;      // Compose: 0..6, given as the users' 1..7
    QString Output;      // Render, Compose: the file written
    TOutputChoice Choice; // Render, Compose: the defaults with the options' changes
    QString Error;       // Error: one line, in Japanese and English
};

// Reads the program's arguments (without the program name, after Qt took
// its own). Arguments that are not options are files; "--" ends the options.
// Paths stay as given. The output options change defaults (the settings'
// choice); the file type is not theirs to say, the output's extension does.
TCommandLine ParseCommandLine(const QStringList& arguments, const TOutputChoice& defaults = {});

// Usage lines first, then every option, in Japanese and English.
QString CommandLineHelp();
