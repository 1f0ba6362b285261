#pragma once
#include "CellRecord.h"
#include "Exceptions.h"

#include <QByteArray>
#include <QString>

// A composition kept as a document: a small UTF-8 JSON file named *.tolvane
// that names each cell's photo, its hash, its steps, its trimming and its
// scaling, so that the output picture can be made again from the photos.
//
//   {
//       "format": "tolvane-composition",
//       "version": 1,
//       "layout": 3,
//       "cells": [
//           {"cell":6,"crop":{"columns":800,"rows":1800,"x":-12,"y":0},
//            "photo":"photos/a.jpg","scaling":"smooth","sha256":"…",
//            "steps":[{"step":"turn-right"},{"step":"contrast","strength":30},
//                     {"step":"turn-left"},{"step":"brighten"},{"step":"darken"}]}
//       ]
//   }
//
// A photo below the document's folder is named relative to it, so that the
// folder can move with its photos; any other photo by its absolute name.

// A file that is no composition document, or one whose content is out of
// bounds. The message names the file and the fault.
class EBadDocument : public Exception {
public:
    using Exception::Exception;
};

// The largest document read. Far above what 18 cells of 1000 steps each need.
constexpr qint64 MaxDocumentBytes = 1 << 20;

// Ends in ".tolvane", whatever the case.
bool IsDocumentName(const QString& name);
// Whether a file's first bytes look like a document: a JSON object carrying
// the format tag.
bool LooksLikeDocument(const QByteArray& head);

// The document's bytes, photo names relative to `documentPath`'s folder where
// they lie below it; an empty `documentPath` names every photo absolutely.
// EInvalidOperation for a record that ReadDocument would refuse, so that no
// document is saved that cannot be opened again.
QByteArray DocumentBytes(const TCompositionRecord& record, const QString& documentPath);
// Writes the document without losing an old one on failure (FileReplace.h):
// EFCreateError as ReplaceFileContent raises it, EInvalidOperation as above
// with the file untouched.
void SaveDocument(const QString& path, const TCompositionRecord& record);
// The composition a document holds, with absolute clean photo names.
// EBadDocument for anything but a regular file of at most MaxDocumentBytes
// outside /proc, /sys and /dev holding a whole document of this version with
// every value in bounds; EFOpenError when the file cannot be opened, and
// EReadError when reading it fails.
TCompositionRecord ReadDocument(const QString& path);
