#pragma once
// GLib's headers name a field `signals`, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <vips/vips.h>
#pragma pop_macro("signals")

#include <cstdint>
#include <memory>
#include <vector>

class TLinearCut;

// libvips as the program uses it: started once, from whichever thread comes
// first; a few worker threads; no operation cache, so nothing is held
// between calls. Raises Exception with libvips' message when it cannot start.
void StartVips();

// Raises Exception with libvips' last message (and clears it).
[[noreturn]] void ThrowVipsError();

struct TVipsUnref {
    void operator()(VipsImage* image) const { g_object_unref(image); }
};
using TVipsImage = std::unique_ptr<VipsImage, TVipsUnref>;

// A 3-band float image in linear light (scRGB) whose pixels the cut makes on
// demand, strip by strip; the cut must outlive it.
TVipsImage CutImage(const TLinearCut& cut);

// Computes a 3-band float image in linear light and returns it as packed
// 8-bit sRGB, rows top to bottom.
std::vector<std::uint8_t> EncodeToSrgb(VipsImage* image);
