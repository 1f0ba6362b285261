#pragma once
#include "OutputChoice.h"
#include "TBitmap.h"

#include <QString>
#include <QtGlobal>

struct TOutputWritten {
    qint64 Bytes = 0;
    int Quality = 0; // as EncodeWithin chose it
};

// Writes the picture under `name`, as it is, as the choice says (EncodeWithin)
// with the no-loss saving of ReplaceFileContent: the picture is encoded once
// the file is known to be writable, and a failure (EOutputTooLarge, an
// encoder's Exception, EFCreateError) leaves an earlier file as it was.
TOutputWritten WriteOutputFile(const QString& name, const TBitmap& picture,
                               const TOutputChoice& choice);
