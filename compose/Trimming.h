#pragma once
#include "CellRecord.h"
#include "WindowControls.h"

#include <cstdint>
#include <memory>

class TBitmap;

// The trimming command: the part of the photo inside the frame, cut at full
// resolution, fitted into the current cell of the output picture, and
// recorded for the cell with the photo's source (CellRecords.h). A crop the
// memory free cannot hold is refused (EPhotoMemory) before anything changes.
void Trim(const TWindowControls& controls);

// The memory the crop of a trimming takes now (none when the current cell is
// not the layout's), and the check Trim makes of it first.
std::uint64_t TrimmingBytes(const TWindowControls& controls);
void CheckTrimmingMemory(const TWindowControls& controls);

// The photo pixels the frame takes now.
TCropRect TrimmingCrop(const TWindowControls& controls);

// Trims the given photo pixels into the current cell, as Trim does with the
// frame's (a fill of several photos, whose frames are placed for them).
void TrimCrop(const TWindowControls& controls, const TCropRect& crop);

// The photo pixels of `area` as a bitmap of its own, black past the photo.
std::unique_ptr<TBitmap> CutCrop(const TBitmap& source, const TCropRect& area, QProgressBar& progress);
// The photo pixels of `area` brought to width x height at the top left of
// target's surface: stretched by the nearest pixel, or smoothly.
void StretchCrop(const TBitmap& source, const TCropRect& area, TScaling scaling, TBitmap& target,
                 int width, int height, QProgressBar& progress);
// The same over the whole of a control's area.
void DrawCrop(const TBitmap& source, const TCropRect& area, TScaling scaling, TImage& target,
              QProgressBar& progress);

// Cuts (Left..Right, Top..Bottom, inclusive, view coordinates times Scale) out
// of source and stretch-draws it over the whole of target.
void CropScaled(const TBitmap& source, TImage& target, int left, int top, int right, int bottom,
                double scale, QProgressBar& progress);

// Copies the top-left region of source's bitmap, as large as source's control,
// into target's bitmap at (offsetX, offsetY).
void CopyImageInto(TImage& source, TImage& target, int offsetX, int offsetY);

// Draws the white separator strips of a layout on the output picture.
void DrawSeparators(TImage& output, int kind);
