/*
 * Encodes within ReplaceFileContent's callback, recording size and quality for the caller.
 */
#include "WriteOutput.h"

#include "EncodeWithin.h"
#include "FileReplace.h"

TOutputWritten WriteOutputFile(const QString& name, const TBitmap& picture,
                               const TOutputChoice& choice) {
    TOutputWritten written;
    // written is filled only if the callback finishes; if encoding throws, the exception
    // propagates.
    ReplaceFileContent(name, [&] {
        TEncodedOutput encoded = EncodeWithin(picture, choice);
        written = {encoded.Bytes.size(), encoded.Quality};
        return std::move(encoded.Bytes);
    });
    return written;
}
