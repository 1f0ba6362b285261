#pragma once
#include "Exceptions.h"
#include "OutputChoice.h"
#include "TBitmap.h"

#include <QByteArray>
#include <cstdint>

struct TEncodedOutput {
    QByteArray Bytes;
    int Quality = 0; // the quality encoded at; 100 for the lossless type
};

// A byte limit that not even the smallest file of the type meets.
class EOutputTooLarge : public Exception {
public:
    // "最低の画質でも %1 バイトに収まりません (最小 %2 バイト)。保存しませんでした。",
    // for the lossless type "可逆圧縮では …", the numbers with digit grouping.
    EOutputTooLarge(std::uint64_t limit, std::uint64_t smallest, bool lossless);
    std::uint64_t Limit() const { return limit_; }
    std::uint64_t Smallest() const { return smallest_; }

private:
    std::uint64_t limit_;
    std::uint64_t smallest_;
};

// The picture encoded as the choice says (EncodeOutput). Without a limit
// (MaxBytes 0) at choice.Quality; with one at the highest quality in
// 1..choice.Quality whose file fits, found by bisection on the quality: the
// result fits and, below choice.Quality, one step more did not. The lossless
// type has one try. Raises EOutputTooLarge where quality 1 does not fit, and
// the encoders' Exception on their failures.
TEncodedOutput EncodeWithin(const TBitmap& picture, const TOutputChoice& choice);

// 1234567 as "1,234,567".
QString GroupedDigits(std::uint64_t number);
