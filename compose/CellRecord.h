#pragma once
#include "OutputChoice.h"

#include <QByteArray>
#include <QString>
#include <vector>

// What was done to a photo after it opened, one entry per step, in order.
enum class TPhotoStepKind { TurnRight, TurnLeft, Contrast, Brighten, Darken };

struct TPhotoStepRecord {
    TPhotoStepKind Kind = TPhotoStepKind::TurnRight;
    int Strength = 0; // a contrast pass: the strength scroll bar's position, 0..100
    friend bool operator==(const TPhotoStepRecord&, const TPhotoStepRecord&) = default;
};

// Where the working photo came from, and what was done to it since.
struct TPhotoSource {
    QString Path;    // absolute
    QByteArray Hash; // SHA-256 of the file's bytes, lower-case hexadecimal
    std::vector<TPhotoStepRecord> Steps;
    bool Known() const { return !Path.isEmpty(); }
    friend bool operator==(const TPhotoSource&, const TPhotoSource&) = default;
};

// The photo pixels a trimming cut, after the steps: the first column and row
// and how many. It may reach past the photo's edges, which read as black.
struct TCropRect {
    int X = 0;
    int Y = 0;
    int Columns = 1;
    int Rows = 1;
    friend bool operator==(const TCropRect&, const TCropRect&) = default;
};

// One filled cell: enough to make its pixels again from the photo file.
struct TCellRecord {
    int Cell = 1; // 1..18 (CellTable.h)
    TPhotoSource Source;
    TCropRect Crop;
    TScaling Scaling = TScaling::Nearest;
    friend bool operator==(const TCellRecord&, const TCellRecord&) = default;
};

// A composition: the layout chosen and the cells filled, in the order they
// were last trimmed, each cell once. Replaying them in that order over the
// empty picture gives the output picture.
struct TCompositionRecord {
    int Layout = 0; // 0..6
    std::vector<TCellRecord> Cells;
    friend bool operator==(const TCompositionRecord&, const TCompositionRecord&) = default;
};
