#pragma once

class TBitmap;

// Fills the whole of target (already at its final size) with the photo's
// pixels (x, y, columns, rows), scaled smoothly; past the photo reads black.
void ScaleSmooth(const TBitmap& photo, int x, int y, int columns, int rows, TBitmap& target);
