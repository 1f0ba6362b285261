#pragma once
#include "CellRecord.h"
#include "CellTable.h"
#include "Exceptions.h"

#include <QString>
#include <memory>
#include <vector>

class QProgressBar;
class TBitmap;

// Why a cell's photo could not be had again.
enum class TSourceFault {
    None,
    Missing, // no file at the path, or it cannot be read
    Changed, // its bytes are no longer those hashed
};

class ESourceFault : public Exception {
public:
    ESourceFault(TSourceFault fault, const QString& path);
    TSourceFault Fault() const { return fault_; }

private:
    TSourceFault fault_;
};

// The photo of a source as the window had it when it trimmed: opened by the
// same road, its steps taken again in order. The blank photo of the start
// stands for a source never opened. Raises ESourceFault when the file is
// gone or changed, and what opening raises otherwise.
std::unique_ptr<TBitmap> ReopenSource(const TPhotoSource& source, QProgressBar& progress);
TSourceFault CheckSource(const TPhotoSource& source);
void TakeSteps(TBitmap& photo, const std::vector<TPhotoStepRecord>& steps, QProgressBar& progress);

// The blank white output picture at a size factor (1: 600 x 450).
std::unique_ptr<TBitmap> BlankOutput(int factor);

// A cell's rectangle and a layout's separators at a size factor.
TCellRect ScaledCell(int cell, int factor);

// Draws the cell from its photo into the output picture, as the trimming
// did, then the separators of the cell's layout.
void DrawCell(const TBitmap& photo, const TCellRecord& record, TBitmap& output, int factor,
              QProgressBar& progress);
void DrawLayoutSeparators(TBitmap& output, int layout, int factor);

// The output picture made again from the records, at a size factor: each
// cell in turn over the blank picture. A cell whose photo is missing or
// changed keeps what is under it (white) and is listed.
struct TRenderedComposition {
    std::unique_ptr<TBitmap> Picture;
    std::vector<int> FaultyCells; // indices into the record's cells
};
TRenderedComposition RenderComposition(const TCompositionRecord& composition, int factor,
                                       QProgressBar& progress);
