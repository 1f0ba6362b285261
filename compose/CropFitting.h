#pragma once
#include "CellRecord.h"
#include "CellTable.h"

class TSelShape;

// The largest cut of the cell's proportion that the photo holds, centred:
// what a photo filled into a cell without a frame of its own takes.
TCropRect CentredCrop(int photoWidth, int photoHeight, const TCellRect& cell);

// The largest cut of the cell's proportion inside the crop, about its
// centre: a crop moved to a cell of another shape.
TCropRect RefitCrop(const TCropRect& crop, const TCellRect& cell);

// Puts the frame where a trimming with view-to-photo scale `scale` cuts the
// crop, to the pixel where such a frame exists.
void PlaceFrameOnCrop(TSelShape& frame, const TCropRect& crop, double scale);
