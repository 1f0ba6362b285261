/*
 * Reads a rectangle of a photo as linear RGB floats averaged over boxes of photo pixels, one row
 * of boxes at a time. BoxFactor and CellCut choose how many pixels a box spans. The constructor
 * records the pixel layout and converts an 8-bit photo's colour table once. Row then adds each of
 * a box row's photo rows through AddPhotoRow, which is given a per-pixel reader for the format,
 * and divides by the box's pixel count. Cut pixels outside the photo are never read and count as
 * black.
 */
#include "LinearCut.h"

#include "LinearLight.h"
#include "TBitmap.h"

#include <algorithm>
#include <cmath>

// Example: 4000 columns into 300 with a gap of 3 gives floor(4000 / 300 / 3) = 4, leaving 1000
// boxes for a 3.33 times reduction. The clamp keeps the factor at least 1 and never more than the
// side itself.
int BoxFactor(int from, int to, double gap) {
    // Enlarging, keeping the size, or a target with no pixels needs no box.
    if (to <= 0 || from <= to)
        return 1;
    const double factor = std::floor(static_cast<double>(from) / to / gap);
    return static_cast<int>(std::clamp(factor, 1.0, static_cast<double>(from)));
}

TLinearCut CellCut(const TBitmap& photo, int x, int y, int columns, int rows, int width, int height) {
    return TLinearCut(photo, x, y, columns, rows, BoxFactor(columns, width, ReduceGap),
                      BoxFactor(rows, height, ReduceGap));
}

// The box counts round up in 64 bits, so columns near the int limit plus boxX cannot overflow. For
// example, 1000 columns in boxes of 3 give (1000 + 2) / 3 = 334 boxes, the last holding one
// column.
TLinearCut::TLinearCut(const TBitmap& photo, int x, int y, int columns, int rows, int boxX, int boxY)
    : image_(photo.Image()), x_(x), y_(y), columns_(columns), rows_(rows), boxX_(boxX), boxY_(boxY),
      width_(static_cast<int>((static_cast<std::int64_t>(columns) + boxX - 1) / boxX)),
      height_(static_cast<int>((static_cast<std::int64_t>(rows) + boxY - 1) / boxY)) {
    // A null image leaves the photo size at 0, so Row finds every row outside the photo and
    // returns black.
    if (image_.isNull())
        return;
    switch (image_.format()) {
    case QImage::Format_RGB888:
        source_ = Source::Rgb888;
        break;
    case QImage::Format_RGB32:
        source_ = Source::Rgb32;
        break;
    case QImage::Format_Indexed8: {
        source_ = Source::Indexed8;
        // Indices past the colour table read as black, as the bitmap reads them.
        const QList<QRgb> table = image_.colorTable();
        const auto& linear = LinearOfLevel();
        for (qsizetype i = 0; i < std::min<qsizetype>(table.size(), 256); ++i) {
            const auto at = static_cast<std::size_t>(3 * i);
            palette_[at] = linear[static_cast<std::size_t>(qRed(table[i]))];
            palette_[at + 1] = linear[static_cast<std::size_t>(qGreen(table[i]))];
            palette_[at + 2] = linear[static_cast<std::size_t>(qBlue(table[i]))];
        }
        break;
    }
    default:
        return; // a bitmap holds no other format
    }
    bits_ = image_.constBits();
    stride_ = image_.bytesPerLine();
    photoWidth_ = image_.width();
    photoHeight_ = image_.height();
}

namespace {

// Division rounding toward minus infinity, for cuts that start left of the photo: FloorDiv(-7, 3)
// is -3, where plain division gives -2.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

} // namespace

template <class Read>
void TLinearCut::AddPhotoRow(const uchar* line, int left, int count, float* out, Read read) const {
    const std::int64_t box = boxX_, end = static_cast<std::int64_t>(left) + count;
    // Box i holds cut columns [i * box, i * box + box) and photo columns x_
    // further on. Boxes whole and wholly inside the photo take the quick loop;
    // the rest are clipped to the cut and the photo one by one.
    const std::int64_t firstInside = std::clamp<std::int64_t>(-FloorDiv(x_, box), left, end);
    // This is one past the last box that ends inside the photo and holds box whole cut columns.
    // For a photo 100 wide, x_ = -12, box 4 and 130 columns: min(27, 31) + 1 = 28, and box 27 ends
    // exactly at column 100. The clamps keep left <= firstInside <= lastInside <= end.
    const std::int64_t lastInside = std::clamp<std::int64_t>(
        std::min(FloorDiv(photoWidth_ - x_ - box, box), FloorDiv(columns_ - box, box)) + 1, firstInside, end);
    // Sums a box only over the columns that lie both in the cut and in the photo, so a box wholly
    // off the photo adds nothing.
    const auto clipped = [&](std::int64_t i) {
        const std::int64_t first = i * box, last = std::min<std::int64_t>(first + box, columns_);
        const std::int64_t from = std::max<std::int64_t>(x_ + first, 0);
        const std::int64_t to = std::min<std::int64_t>(x_ + last, photoWidth_);
        float r = 0, g = 0, b = 0;
        for (std::int64_t px = from; px < to; ++px)
            read(line, px, r, g, b);
        float* o = out + 3 * (i - left);
        o[0] += r;
        o[1] += g;
        o[2] += b;
    };
    std::int64_t i = left;
    for (; i < firstInside; ++i)
        clipped(i);
    for (std::int64_t px = x_ + i * box; i < lastInside; ++i) {
        float r = 0, g = 0, b = 0;
        for (std::int64_t k = 0; k < box; ++k, ++px)
            read(line, px, r, g, b);
        float* o = out + 3 * (i - left);
        o[0] += r;
        o[1] += g;
        o[2] += b;
    }
    for (; i < end; ++i)
        clipped(i);
}

void TLinearCut::Row(int row, int left, int count, float* out) const {
    std::fill(out, out + 3 * static_cast<std::size_t>(count), 0.0f);
    const std::int64_t first = static_cast<std::int64_t>(row) * boxY_;
    const std::int64_t last = std::min<std::int64_t>(first + boxY_, rows_);
    const auto& linear = LinearOfLevel();
    for (std::int64_t cy = first; cy < last; ++cy) {
        const std::int64_t py = y_ + cy;
        if (py < 0 || py >= photoHeight_)
            continue; // a black row adds nothing
        const uchar* line = bits_ + py * stride_;
        switch (source_) {
        case Source::Rgb888:
            AddPhotoRow(line, left, count, out, [&](const uchar* l, std::int64_t px, float& r, float& g, float& b) {
                const uchar* p = l + 3 * px;
                r += linear[p[0]];
                g += linear[p[1]];
                b += linear[p[2]];
            });
            break;
        case Source::Rgb32:
            AddPhotoRow(line, left, count, out, [&](const uchar* l, std::int64_t px, float& r, float& g, float& b) {
                const QRgb v = reinterpret_cast<const QRgb*>(l)[px];
                r += linear[static_cast<std::size_t>(qRed(v))];
                g += linear[static_cast<std::size_t>(qGreen(v))];
                b += linear[static_cast<std::size_t>(qBlue(v))];
            });
            break;
        case Source::Indexed8:
            AddPhotoRow(line, left, count, out, [&](const uchar* l, std::int64_t px, float& r, float& g, float& b) {
                const float* c = &palette_[3 * static_cast<std::size_t>(l[px])];
                r += c[0];
                g += c[1];
                b += c[2];
            });
            break;
        case Source::None:
            return;
        }
    }
    // Every box is the mean of its cut pixels, black ones included; only the
    // last box of a row may hold fewer columns.
    const auto boxRows = static_cast<float>(last - first);
    const float whole = 1.0f / (static_cast<float>(boxX_) * boxRows);
    for (int i = 0; i < 3 * count; ++i)
        out[i] *= whole;
    // Example: 10 columns in boxes of 4 make boxes 0 to 2. The last box holds 10 - 8 = 2 columns,
    // so its sum, divided by 4 * boxRows above, is scaled by 4 / 2 = 2. For a range that ends
    // before the final box, held exceeds boxX and nothing changes.
    const std::int64_t lastBox = static_cast<std::int64_t>(left) + count - 1;
    if (const std::int64_t held = columns_ - lastBox * boxX_; count > 0 && held < boxX_) {
        const float scale = static_cast<float>(boxX_) / static_cast<float>(held);
        for (int c = 0; c < 3; ++c)
            out[3 * (count - 1) + c] *= scale;
    }
}
