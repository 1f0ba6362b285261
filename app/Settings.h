#pragma once
#include "OutputChoice.h"
#include "RememberedFolder.h"

#include <QByteArray>
#include <QRect>
#include <QString>

// What the program remembers between runs: the folders, as the bytes of the
// path with the trailing separator, at most FolderLimit bytes each; how the
// output picture is made; and where the preview window was.
struct TSettingsRecord {
    QByteArray LastOpenFolder;
    QByteArray LastSaveFolder;
    TOutputChoice Output{};
    QRect PreviewGeometry{}; // empty: not placed yet
    bool PreviewShown = false;
};

extern TSettingsRecord Settings;

// The settings file: beside the executable when that folder can be written
// (a portable copy), otherwise in tolvane/ of the user's configuration folder
// (an installed program); tests point it elsewhere.
QString SettingsFileName();
void SetSettingsFileName(const QString& fileName); // empty restores the default

// The choice SettingsFileName makes for these folders. A folder counts as
// writable when a file can be created in it, whoever runs the program.
QString SettingsFileFor(const QString& programFolder, const QString& configFolder);

// Reads the whole record; a missing, short, oversized or garbled file leaves
// both folders empty and everything else at its default. A file from before
// the output part was kept reads its folders, the rest at its defaults; a
// garbled output part gives defaults for that part only, and a value there
// out of its range gives the default for that value.
void LoadSettings();
// Writes the whole record at once, replacing the file only when it is
// complete; the user's tolvane/ folder is made when missing, no other folder
// is. Raises EFCreateError when the file cannot be written.
void SaveSettings();
