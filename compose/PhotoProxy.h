#pragma once
#include <QImage>
#include <QSize>

class TBitmap;

// The size of the reduced copy of a width x height photo: unchanged when its
// long side is at most longSide, else both sides scaled by one factor so that
// the long side becomes longSide (each side at least 1). An even side of the
// photo stays even in the copy, so that a nearest sample of it is the mirror
// image of a sample of the mirrored photo (see TPhotoProxy).
QSize ProxySize(int width, int height, int longSide);

// A reduced copy of the working photo for the live preview, made once when the
// photo opens; the trimming itself keeps reading the photo at full resolution.
// Proxy column j holds photo column SampleIndex(j, photo width, proxy width),
// and likewise for rows: the nearest photo pixel to the centre of the proxy
// pixel, as the trimming samples, so every proxy pixel is a real photo pixel.
class TPhotoProxy {
public:
    static constexpr int DefaultLongSide = 2048;
    // Larger long sides are taken as this one (the photo's own pixel cap).
    static constexpr int MaxLongSide = 16384;

    // Made anew from the photo. An empty photo leaves the proxy empty; so does
    // a copy the memory cannot hold.
    void Make(const TBitmap& photo, int longSide = DefaultLongSide);
    bool Empty() const { return image_.isNull(); }
    void Clear();

    // The reduced photo, Format_RGB32; null when empty.
    const QImage& Image() const { return image_; }
    // The photo the proxy was made from, as turned since.
    int PhotoWidth() const { return photoWidth_; }
    int PhotoHeight() const { return photoHeight_; }
    // Proxy pixels a photo pixel, per axis (1 when the photo was not reduced).
    double ScaleX() const;
    double ScaleY() const;

    // A quarter turn of the proxy, matching a quarter turn of the photo: the
    // result equals a proxy made from the turned photo. A turn the memory
    // cannot hold leaves the proxy empty, to be made again.
    void TurnRight();
    void TurnLeft();

    // The source index nearest the centre of destination index j when n
    // source pixels are sampled into m; a centre on a pixel boundary takes the
    // pixel nearer the middle of the row, which keeps the sampling symmetric.
    static int SampleIndex(int j, int n, int m);

private:
    QImage image_;
    int photoWidth_ = 0;
    int photoHeight_ = 0;
};
