/*
 * Checks that a one-pixel TShape outline drawn at a fractional device pixel ratio has the same
 * thickness in device pixels on all four sides. Each ratio and placement is rendered onto a white
 * image, and the red run is then measured inward from each edge, halfway along that side.
 */
#include "TShape.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// The run of outline-coloured device pixels from `from` inward along a row
// or a column.
int RunLength(const QImage& image, QPoint from, QPoint step, QRgb colour) {
    // Counts matching pixels from the start point until the image ends or the colour changes, so a
    // start pixel of another colour gives 0.
    int n = 0;
    for (QPoint p = from; image.rect().contains(p) && image.pixel(p) == colour; p += step)
        ++n;
    return n;
}

// A frame outline drawn at 125 % and 150 % has four sides of one width in
// device pixels, however its edges fall on the device grid.
TEST(FractionalScale, AnOutlineKeepsOneWidthOnEverySide) {
    const QRgb red = qRgb(255, 0, 0);
    for (const qreal ratio : {1.25, 1.5, 1.75}) {
        for (const QRect place : {QRect(0, 0, 101, 77), QRect(3, 5, 130, 97), QRect(7, 2, 63, 41)}) {
            SCOPED_TRACE(::testing::Message() << ratio << " at " << place.x() << "," << place.y());
            QWidget owner;
            owner.resize(200, 150);
            TShape shape(&owner);
            shape.setGeometry(place);
            shape.SetPenColor(Qt::red);
            shape.SetPenWidth(1);
            shape.SetBrushStyle(1);
            // The image is sized in device pixels, and its ratio lets the painter work in logical
            // units.
            QImage image(QSize(200, 150) * ratio, QImage::Format_RGB32);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::white);
            {
                QPainter painter(&image);
                shape.render(&painter, place.topLeft());
            }
            const QPoint middle(static_cast<int>((place.x() + place.width() / 2.0) * ratio),
                                static_cast<int>((place.y() + place.height() / 2.0) * ratio));
            // For QRect(3, 5, 130, 97) at 1.25: left = lround(3.75) = 4, right = lround(166.25) -
            // 1 = 165, top = lround(6.25) = 6, bottom = lround(127.5) - 1 = 127.
            const int left = static_cast<int>(std::lround(place.x() * ratio));
            const int top = static_cast<int>(std::lround(place.y() * ratio));
            const int right = static_cast<int>(std::lround((place.x() + place.width()) * ratio)) - 1;
            const int bottom = static_cast<int>(std::lround((place.y() + place.height()) * ratio)) - 1;
            const int widths[] = {RunLength(image, {left, middle.y()}, {1, 0}, red),
                                  RunLength(image, {right, middle.y()}, {-1, 0}, red),
                                  RunLength(image, {middle.x(), top}, {0, 1}, red),
                                  RunLength(image, {middle.x(), bottom}, {0, -1}, red)};
            for (const int w : widths)
                EXPECT_EQ(w, widths[0]);
            // Without this check, a missing outline (four zero runs) would pass the equality test.
            EXPECT_GE(widths[0], 1);
        }
    }
}

} // namespace
