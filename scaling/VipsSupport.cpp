/*
 * Connects the linear cut and the level encoder to libvips. StartVips sets libvips up once.
 * CutImage wraps a TLinearCut as an image whose strips GenerateCut fills on demand. EncodeToSrgb
 * runs an image through EncodeStrip into a packed 8-bit buffer. A failing libvips call has its
 * message taken from libvips' error buffer and raised as Exception.
 */
#include "VipsSupport.h"

#include "Exceptions.h"
#include "LinearCut.h"
#include "LinearLight.h"

#include <algorithm>
#include <string>
#include <thread>

namespace {

// A couple of workers keep a cell's scaling quick without taking every core
// of a large machine from the window.
constexpr int kMostThreads = 4;

std::string TakeVipsMessage() {
    std::string message = vips_error_buffer();
    vips_error_clear();
    // Trailing newlines and spaces are cut, so the message ends at its last word.
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    return message.empty() ? std::string("libvips failed without a message") : message;
}

// Address of pixel (x, y) in a region whose buffer starts at the top left of its valid rectangle:
// bpl bytes per row, 3 floats per pixel.
float* FloatRow(VipsRegion* region, int x, int y) {
    VipsPel* row = region->data + static_cast<std::ptrdiff_t>(y - region->valid.top) * region->bpl;
    return reinterpret_cast<float*>(row) + 3 * static_cast<std::ptrdiff_t>(x - region->valid.left);
}

// The cut arrives as the generate call's client pointer, and each row of the requested area is
// written straight into libvips' buffer.
int GenerateCut(VipsRegion* out, void*, void* a, void*, gboolean*) {
    const auto& cut = *static_cast<const TLinearCut*>(a);
    const VipsRect& area = out->valid;
    for (int y = area.top; y < area.top + area.height; ++y)
        cut.Row(y, area.left, area.width, FloatRow(out, area.left, y));
    return 0;
}

struct TEncodeTarget {
    std::uint8_t* pixels;
    int width;
};

// Called by libvips for the image's strips in order, one at a time.
int EncodeStrip(VipsRegion* region, VipsRect* area, void* a) {
    const auto& target = *static_cast<TEncodeTarget*>(a);
    const TLevelEncoder& encode = LevelEncoder();
    for (int y = area->top; y < area->top + area->height; ++y) {
        const float* from = FloatRow(region, area->left, y);
        std::uint8_t* to = target.pixels + 3 * (static_cast<std::ptrdiff_t>(y) * target.width + area->left);
        for (int i = 0; i < 3 * area->width; ++i)
            to[i] = encode(from[i]);
    }
    return 0;
}

} // namespace

void StartVips() {
    // Runs only once; a failure message is kept, so every later call raises it again rather than
    // retrying.
    static const std::string failure = [] {
        if (VIPS_INIT("tolvane"))
            return TakeVipsMessage();
        // hardware_concurrency may report 0, and the clamp turns that into 1.
        const int cores = static_cast<int>(std::thread::hardware_concurrency());
        vips_concurrency_set(std::clamp(cores, 1, kMostThreads));
        vips_cache_set_max(0);
        vips_cache_set_max_mem(0);
        vips_cache_set_max_files(0);
        return std::string();
    }();
    if (!failure.empty())
        throw Exception(failure);
}

void ThrowVipsError() { throw Exception(TakeVipsMessage()); }

TVipsImage CutImage(const TLinearCut& cut) {
    TVipsImage image(vips_image_new());
    vips_image_init_fields(image.get(), cut.Width(), cut.Height(), 3, VIPS_FORMAT_FLOAT, VIPS_CODING_NONE,
                           VIPS_INTERPRETATION_scRGB, 1.0, 1.0);
    // Full-width strips: the photo is read row by row.
    if (vips_image_pipelinev(image.get(), VIPS_DEMAND_STYLE_THINSTRIP, nullptr) ||
        vips_image_generate(image.get(), nullptr, GenerateCut, nullptr, const_cast<TLinearCut*>(&cut), nullptr))
        ThrowVipsError();
    return image;
}

std::vector<std::uint8_t> EncodeToSrgb(VipsImage* image) {
    TVipsImage asFloat;
    if (image->BandFmt != VIPS_FORMAT_FLOAT) {
        VipsImage* cast = nullptr;
        if (vips_cast(image, &cast, VIPS_FORMAT_FLOAT, nullptr))
            ThrowVipsError();
        // asFloat owns the cast image, so it is released when this function returns or throws.
        asFloat.reset(cast);
        image = cast;
    }
    if (image->Bands != 3)
        throw Exception("libvips returned " + std::to_string(image->Bands) + " bands, not 3");
    std::vector<std::uint8_t> pixels(3 * static_cast<std::size_t>(image->Xsize) * static_cast<std::size_t>(image->Ysize));
    TEncodeTarget target{pixels.data(), image->Xsize};
    // EncodeStrip writes each strip into its own rows of pixels.
    if (vips_sink_disc(image, EncodeStrip, &target))
        ThrowVipsError();
    return pixels;
}
