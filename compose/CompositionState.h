#pragma once
#include "CellRecord.h"
#include "CellTable.h"

#include <array>
#include <memory>

class TBitmap;
class TJPEGImage;

// The state that the window's operations share, one record for the program.
struct TCompositionState {
    int LayoutKind = 0;   // 0..6
    int PositionStep = 0; // -1..3
    int CurrentCell = 0;  // 1..18, always a cell of LayoutKind
    std::unique_ptr<TBitmap> WorkBitmap;
    TJPEGImage* JpegPicture = nullptr; // only while a photo is being opened
    int ViewRequest = 0;               // read by ShowRequestedView: non-zero asks for the input view
    std::array<TCellRect, CellCount + 1> CellRects{}; // indexed 1..18
    // Where the working photo came from and the steps taken on it since;
    // unknown for the blank photo of the start.
    TPhotoSource Source;
    // The filled cells of the output picture, as the trimmings left them.
    std::vector<TCellRecord> Cells;
    // How the next trimming scales the cut part.
    TScaling Scaling = TScaling::Nearest;
};

extern TCompositionState Composition;

void InitCellRects();
