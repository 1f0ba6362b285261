#pragma once
#include "CellRecord.h"
#include "WindowControls.h"

#include <QString>
#include <functional>

// Opens a photo file into the window as the open command does; true when
// it replaced the working photo.
using TPhotoOpener = std::function<bool(const QString& fileName)>;

// Takes a filled cell up again: its photo opened with the same steps, its
// layout and cell made current, the frame where it was, the input view
// shown; the next trimming replaces the cell. A photo gone or changed since
// is told, and nothing changes. False then.
bool EditCell(const TWindowControls& controls, int cell, const TPhotoOpener& open);

// The filled cell of the current layout under a point of the output
// picture, or 0.
int FilledCellAt(int x, int y);
