#include "SmoothScale.h"

#include "Exceptions.h"
#include "LinearCut.h"
#include "TBitmap.h"
#include "VipsSupport.h"

#include <cstring>

namespace {

// vips_resize rounds each side to the nearest pixel of the scaled size, so
// scales of exactly target / source give the target's size (so it did over
// 3000 random sizes, up and down). Should a later libvips land a pixel off,
// the side is cut, or extended by copying its last pixels.
TVipsImage ExactSize(TVipsImage image, int width, int height) {
    if (image->Xsize == width && image->Ysize == height)
        return image;
    VipsImage* exact = nullptr;
    if (vips_embed(image.get(), &exact, 0, 0, width, height, "extend", VIPS_EXTEND_COPY, nullptr))
        ThrowVipsError();
    return TVipsImage(exact);
}

void Store(const std::vector<std::uint8_t>& rgb, TBitmap& target) {
    const int width = target.Width(), height = target.Height();
    const QImage::Format format = target.Image().format();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* from = rgb.data() + 3 * static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        if (format == QImage::Format_RGB888) {
            std::memcpy(target.ScanLine(y), from, 3 * static_cast<std::size_t>(width));
        } else if (format == QImage::Format_RGB32) {
            auto* to = reinterpret_cast<QRgb*>(target.ScanLine(y));
            for (int x = 0; x < width; ++x)
                to[x] = qRgb(from[3 * x], from[3 * x + 1], from[3 * x + 2]);
        } else {
            // A palette: each pixel takes its nearest entry.
            for (int x = 0; x < width; ++x)
                target.SetPixel(x, y, RGB(from[3 * x], from[3 * x + 1], from[3 * x + 2]));
        }
    }
}

} // namespace

void ScaleSmooth(const TBitmap& photo, int x, int y, int columns, int rows, TBitmap& target) {
    if (columns <= 0 || rows <= 0)
        throw EInvalidOperation("ScaleSmooth: the cut has no pixels");
    const int width = target.Width(), height = target.Height();
    if (width <= 0 || height <= 0)
        return;
    StartVips();

    const TLinearCut cut = CellCut(photo, x, y, columns, rows, width, height);
    const TVipsImage source = CutImage(cut);
    VipsImage* resized = nullptr;
    // The boxes took the integer part; libvips' own box shrink stays off.
    if (vips_resize(source.get(), &resized, static_cast<double>(width) / cut.Width(), "vscale",
                    static_cast<double>(height) / cut.Height(), "kernel", VIPS_KERNEL_LANCZOS3, "gap", 0.0, nullptr))
        ThrowVipsError();
    const TVipsImage exact = ExactSize(TVipsImage(resized), width, height);
    const std::vector<std::uint8_t> rgb = EncodeToSrgb(exact.get());
    Store(rgb, target);
}
