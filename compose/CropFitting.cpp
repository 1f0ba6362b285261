/*
 * Fits a cut of a cell's proportion into a photo or into an earlier crop, and places the view
 * frame on a crop. CentredCrop and RefitCrop both rely on LargestOfProportion, which keeps the
 * full height or the full width of the space it is given and shrinks the other side.
 * PlaceFrameOnCrop turns each photo edge back into the view coordinate that the trimming's
 * rounding maps onto it.
 */
#include "CropFitting.h"

#include "Rounding.h"
#include "TSelShape.h"

#include <algorithm>
#include <cmath>

namespace {

// Columns and rows of the cell's proportion that fit in columns x rows.
std::pair<int, int> LargestOfProportion(int columns, int rows, const TCellRect& cell) {
    const auto c = static_cast<std::int64_t>(cell.Columns());
    const auto r = static_cast<std::int64_t>(cell.Rows());
    // Cross-multiplied in 64 bits to compare the two proportions without dividing. For example, an
    // 800 x 600 space and a cell 4 wide by 3 high tie, so the height leads and the width is
    // Round(600 * 4 / 3) = 800.
    if (columns * r >= rows * c) // wider than the cell: the height leads
        return {std::clamp(Round(static_cast<long double>(rows) * c / r), 1, columns), rows};
    return {columns, std::clamp(Round(static_cast<long double>(columns) * r / c), 1, rows)};
}

// The view coordinate v with Round(v * scale) == photo, nearest to photo / scale.
int ViewCoordinate(int photo, double scale) {
    const long double s = scale;
    const int guess = static_cast<int>(std::floor(photo / s));
    // Tries the floor of photo / s and its neighbours. If none of them rounds back to photo, no
    // view pixel lands exactly there, and the plain rounding is taken.
    for (const int v : {guess, guess + 1, guess - 1, guess + 2})
        if (Round(v * s) == photo)
            return v;
    return Round(photo / s);
}

} // namespace

TCropRect CentredCrop(int photoWidth, int photoHeight, const TCellRect& cell) {
    const auto [columns, rows] = LargestOfProportion(std::max(photoWidth, 1), std::max(photoHeight, 1), cell);
    return {(photoWidth - columns) / 2, (photoHeight - rows) / 2, columns, rows};
}

TCropRect RefitCrop(const TCropRect& crop, const TCellRect& cell) {
    const auto [columns, rows] = LargestOfProportion(crop.Columns, crop.Rows, cell);
    return {crop.X + (crop.Columns - columns) / 2, crop.Y + (crop.Rows - rows) / 2, columns, rows};
}

void PlaceFrameOnCrop(TSelShape& frame, const TCropRect& crop, double scale) {
    const int left = ViewCoordinate(crop.X, scale);
    const int top = ViewCoordinate(crop.Y, scale);
    const int right = ViewCoordinate(crop.X + crop.Columns - 1, scale);
    const int bottom = ViewCoordinate(crop.Y + crop.Rows - 1, scale);
    frame.SetLeft(left);
    frame.SetTop(top);
    frame.SetWidth(std::max(right - left + 1, 1));
    frame.SetHeight(std::max(bottom - top + 1, 1));
}
