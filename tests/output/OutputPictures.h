#pragma once
#include "OutputChoice.h"
#include "TBitmap.h"

#include <QByteArray>
#include <QImage>
#include <memory>

// The type's name in the code, for test traces.
const char* OutputTypeName(TOutputType type);

// A smooth picture that reaches every corner of the colour cube: red across,
// green down, blue along the diagonal, with a slow ripple. No edges, so the
// lossy types' error stays small and shows a wrong conversion plainly.
QImage SmoothPicture(int width, int height);

// A photo-like picture with fine texture (the fixtures' synthetic photo).
QImage SynthesisedPicture(int width, int height);

// A bitmap holding the picture in `format` (RGB888, RGB32 or Indexed8, the
// last one of grey levels).
std::unique_ptr<TBitmap> BitmapOf(const QImage& picture,
                                  QImage::Format format = QImage::Format_RGB32);

// The largest and the mean difference of one channel between two pictures
// of the same size, both read as 24-bit RGB.
struct TLoss {
    int worst = 0;
    double mean = 0;
};
TLoss LossBetween(const QImage& a, const QImage& b);

// The decoders of the written files, each the format's own library (the
// program's codec for JPEG); a null picture where it fails.
QImage DecodeJpeg(const QByteArray& bytes);
QImage DecodeWebp(const QByteArray& bytes);

// What an AVIF file says of itself, read with libheif.
struct TAvifFacts {
    QImage rgb;           // decoded as libheif converts it
    int subsampledX = -1; // the coded chroma: 1, 1 for 4:2:0; 0, 0 for 4:4:4
    int subsampledY = -1;
    int bitDepth = 0;
    bool nclx = false; // a colour box of nclx kind
    bool icc = false;  // an ICC profile besides or instead
    int primaries = -1;
    int transfer = -1;
    int matrix = -1;
    bool fullRange = false;
};
TAvifFacts ReadAvif(const QByteArray& bytes);
