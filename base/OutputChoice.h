#pragma once
#include <cstdint>

// How the cut part of a photo is brought to its cell's size: the nearest
// photo pixel (the window's own rule, the default), or a high-quality filter
// in linear light.
enum class TScaling { Nearest, Smooth };

// The file types the output picture is written as.
enum class TOutputType {
    Jpeg,            // baseline, untagged sRGB: the window's own
    JpegProgressive, // progressive with optimised Huffman tables: same pixels
    WebpLossy,
    WebpLossless,
    Avif420,
    Avif444,
};

// What the output picture is made and written as. The defaults are the
// window's own: 600 x 450, nearest pixels, baseline JPEG of quality 90.
struct TOutputChoice {
    int Factor = 1; // 1, 2 or 3: 600 x 450, 1200 x 900, 1800 x 1350
    TScaling Scaling = TScaling::Nearest;
    TOutputType Type = TOutputType::Jpeg;
    int Quality = 90;          // 1..100, for the lossy types
    std::uint64_t MaxBytes = 0; // 0: no limit
    friend bool operator==(const TOutputChoice&, const TOutputChoice&) = default;
};

constexpr int MaxOutputFactor = 3;
