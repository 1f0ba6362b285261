#pragma once
#include <QImage>
#include <array>
#include <cstdint>

class TBitmap;

// A cut of a photo (x, y, columns, rows in photo pixels, reaching past its
// edges where it likes: black there) read in linear light as RGB floats,
// averaged over boxes of boxX x boxY cut pixels: the integer part of a large
// reduction, done while the photo's own rows are read, so neither the cut
// nor its linear form is ever copied out whole. The last box of a row or
// column may be partial and averages what it holds.
//
// Rows may be read from several threads at once; the photo must stay
// unchanged while the cut is in use (it holds a shared copy of the pixels,
// so a writer detaches instead of changing them under it).
class TLinearCut {
public:
    TLinearCut(const TBitmap& photo, int x, int y, int columns, int rows, int boxX, int boxY);

    // Size in boxes.
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Boxes [left, left + count) of box row `row` into out (3 floats each).
    void Row(int row, int left, int count, float* out) const;

private:
    enum class Source { None, Rgb888, Rgb32, Indexed8 };
    template <class Read>
    void AddPhotoRow(const uchar* line, int left, int count, float* out, Read read) const;

    QImage image_;
    Source source_ = Source::None;
    const uchar* bits_ = nullptr;
    qsizetype stride_ = 0;
    std::int64_t photoWidth_ = 0, photoHeight_ = 0;
    std::int64_t x_, y_;
    int columns_, rows_, boxX_, boxY_;
    int width_, height_;
    std::array<float, 3 * 256> palette_{}; // linear R, G, B of each index (8-bit photos)
};

// The box averaging of a large reduction leaves the Lanczos filter at least
// three times of reduction, not libvips' default two: against a Lanczos
// filter over the whole reduction, two gave 37 dB on a zone plate and on fine
// text, three 48 dB, where the box's own aliasing no longer shows.
constexpr double ReduceGap = 3.0;

// The integer box factor for scaling `from` pixels to `to`, which leaves the
// Lanczos filter at least `gap` times of reduction to do (1: no box).
int BoxFactor(int from, int to, double gap);

// The cut to scale into a width x height cell, in boxes of the reduce gap.
TLinearCut CellCut(const TBitmap& photo, int x, int y, int columns, int rows, int width, int height);
