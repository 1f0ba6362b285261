#include "FitToImage.h"

#include "TBitmap.h"
#include "TCanvas.h"
#include "TImage.h"

#include <cmath>

void FitToImage(const TBitmap& bitmap, TImage& image) {
    const TRect rect = Rect(0, 0, image.width(), image.height());
    image.Canvas()->StretchDraw(rect, &bitmap);
    // On a dense screen the photo is also drawn at the screen's resolution,
    // by the same nearest-pixel rule over the denser grid.
    const qreal ratio = image.devicePixelRatioF();
    if (ratio <= 1.0 || bitmap.Empty()) {
        image.SetDensePicture({});
        return;
    }
    const int width = static_cast<int>(std::lround(image.width() * ratio));
    const int height = static_cast<int>(std::lround(image.height() * ratio));
    TBitmap dense;
    dense.SetWidth(width);
    dense.SetHeight(height);
    dense.Canvas()->StretchDraw(Rect(0, 0, width, height), &bitmap);
    QImage picture = dense.Image();
    picture.setDevicePixelRatio(ratio);
    image.SetDensePicture(std::move(picture));
}
