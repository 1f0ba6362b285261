#pragma once
#include "OutputChoice.h"
#include "RememberedFolder.h"
#include "TBitmap.h"
#include "WindowControls.h"
#include "WriteOutput.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

// What a save writes: the output choice and the picture.
struct TSaveRequest {
    TOutputChoice Choice;
    // Makes the picture at Choice.Factor; empty: Image1's picture as it is.
    std::function<std::unique_ptr<TBitmap>()> Render;
};

// The file a save wrote: its name, size and the quality it was encoded at
// (100 for the lossless type).
struct TSaved {
    QString Name;
    qint64 Bytes = 0;
    int Quality = 0;
};

// The save command: offers the save dialog and writes the output picture as
// JPEG under the chosen name with the extension ".jpg". Nothing is returned
// when the user cancels or the file could not be written (which the error
// report has told).
std::optional<TSaved> SavePhoto(const TWindowControls& controls, TRememberedFolder lastSaveFolder);

// The same with the output types: the dialog offers one filter per type,
// opening on the request's; the file type follows the extension typed (the
// request's type where it names none or the same file type), and the name
// gets the type's extension. The picture is written as Choice says, within
// its byte limit (EncodeWithin); a limit no quality meets writes nothing and
// is told in the error report.
std::optional<TSaved> SavePhoto(const TWindowControls& controls, TRememberedFolder lastSaveFolder,
                                const TSaveRequest& request);

// The chosen name with its extension changed to ".jpg" (only "/" separates folders).
QString WithJpgExtension(const QString& fileName);

// At start: files whose save in place another run left unfinished (killed,
// the power lost) get their old content back. Where that cannot be done
// silently (the file was changed or is gone since), the user is asked in a
// message box, which tells where the old content is kept; a file that cannot
// be written now is reported, and tried again at the next start.
void SettleInterruptedSaves();

// Answers the start's question instead of the message box (tests): true puts
// the old content back. An empty answerer restores the box.
using TInterruptedSaveAnswerer = std::function<bool(const QString& question)>;
void SetInterruptedSaveAnswerer(TInterruptedSaveAnswerer answerer);
