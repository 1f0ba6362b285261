/*
 * Builds the sRGB decode table once, on first use, together with the encoder's tables that turn
 * linear values back into 8-bit levels.
 */
#include "LinearLight.h"

#include <cmath>

namespace {

double Decode(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

} // namespace

const std::array<float, 256>& LinearOfLevel() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int k = 0; k < 256; ++k)
            t[static_cast<std::size_t>(k)] = static_cast<float>(Decode(k / 255.0));
        return t;
    }();
    return table;
}

TLevelEncoder::TLevelEncoder() {
    for (int k = 0; k < 255; ++k)
        halfway_[static_cast<std::size_t>(k)] = static_cast<float>(Decode((k + 0.5) / 255.0));
    halfway_[255] = 2.0f; // never reached: the level stops at 255
    int level = 0;
    // start_[b] counts the halfway points at or below b / 4096. A lookup therefore begins at the
    // right level or a few below it and only has to walk up.
    for (int b = 0; b <= kBuckets; ++b) {
        const float lowest = static_cast<float>(b) / kBuckets;
        while (level < 255 && lowest >= halfway_[static_cast<std::size_t>(level)])
            ++level;
        start_[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(level);
    }
}

const TLevelEncoder& LevelEncoder() {
    static const TLevelEncoder encoder;
    return encoder;
}
