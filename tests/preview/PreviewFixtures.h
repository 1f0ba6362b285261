#pragma once
#include "TBitmap.h"

#include <QImage>
#include <memory>

// A photo whose every pixel tells where it lies: red and the low half of green
// hold column + 1, the high half of green and blue row + 1 (up to 4094 a
// side), so black is never a photo pixel and a sampled pixel can be traced.
inline QRgb PlaceColour(int x, int y) {
    const unsigned column = static_cast<unsigned>(x + 1), row = static_cast<unsigned>(y + 1);
    return qRgb(static_cast<int>(column & 0xFF),
                static_cast<int>((column >> 8) | ((row & 0xF) << 4)), static_cast<int>(row >> 4));
}

struct TPlace {
    int X, Y; // -1, -1 for black
};

inline TPlace PlaceOf(QRgb colour) {
    const int column = qRed(colour) | ((qGreen(colour) & 0xF) << 8);
    const int row = (qGreen(colour) >> 4) | (qBlue(colour) << 4);
    return {column - 1, row - 1};
}

inline QImage PlacePicture(int width, int height, QImage::Format format = QImage::Format_RGB888) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = PlaceColour(x, y);
    }
    return image.convertToFormat(format);
}

inline std::unique_ptr<TBitmap> PlacePhoto(int width, int height) {
    auto photo = std::make_unique<TBitmap>();
    photo->SetImage(PlacePicture(width, height));
    return photo;
}

// The first differing pixel of two pictures of one size, or (-1, -1).
inline QPoint FirstDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32),
                 y = b.convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < x.height(); ++row)
        for (int column = 0; column < x.width(); ++column)
            if ((x.pixel(column, row) | 0xFF000000u) != (y.pixel(column, row) | 0xFF000000u))
                return {column, row};
    return {-1, -1};
}
