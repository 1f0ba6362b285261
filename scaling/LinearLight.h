#pragma once
#include <array>
#include <cstdint>

// The sRGB transfer curve both ways, for filtering in linear light.

// The linear value (0 to 1) of each 8-bit sRGB level.
const std::array<float, 256>& LinearOfLevel();

// The 8-bit sRGB level nearest to the encoded value of a linear one: exactly
// round(255 * encode(v)), the decision made against the linear values half
// way between neighbouring levels, so no level is off by one from the curve's
// own rounding. Below 0 gives 0, above 1 gives 255 (a filter's overshoot).
class TLevelEncoder {
public:
    TLevelEncoder();
    std::uint8_t operator()(float linear) const {
        if (!(linear > 0.0f)) // also NaN
            return 0;
        if (linear >= 1.0f)
            return 255;
        int level = start_[static_cast<std::size_t>(linear * kBuckets)];
        while (level < 255 && linear >= halfway_[static_cast<std::size_t>(level)])
            ++level;
        return static_cast<std::uint8_t>(level);
    }

private:
    static constexpr int kBuckets = 4096;
    // halfway_[k]: the linear value where level k + 1 takes over from k.
    std::array<float, 256> halfway_{};
    // The level of each bucket's lowest value; at most a few steps below the answer.
    std::array<std::uint8_t, kBuckets + 1> start_{};
};

const TLevelEncoder& LevelEncoder();
