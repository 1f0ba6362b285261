/*
 * Encodes a picture under an optional byte limit and builds the EOutputTooLarge error.
 * EncodeWithin tries the top quality first, then quality 1, then bisects between a quality that
 * fits and one that does not until the two are adjacent. Each try is a full EncodeOutput call, so
 * the cost grows with the number of halvings, about seven for a range of 1..100.
 */
#include "EncodeWithin.h"

#include "EncodeOutput.h"
#include "OutputTypes.h"

#include <QString>
#include <algorithm>

namespace {

std::string TooLargeMessage(std::uint64_t limit, std::uint64_t smallest, bool lossless) {
    const QString text =
        lossless
            ? QStringLiteral(
                  "可逆圧縮では %1 バイトに収まりません (%2 バイト)。保存しませんでした。")
            : QStringLiteral(
                  "最低の画質でも %1 バイトに収まりません (最小 %2 バイト)。保存しませんでした。");
    // Both sizes are shown with comma grouping from GroupedDigits.
    return text.arg(GroupedDigits(limit), GroupedDigits(smallest)).toStdString();
}

} // namespace

EOutputTooLarge::EOutputTooLarge(std::uint64_t limit, std::uint64_t smallest, bool lossless)
    : Exception(TooLargeMessage(limit, smallest, lossless)), limit_(limit), smallest_(smallest) {}

QString GroupedDigits(std::uint64_t number) {
    QString digits = QString::number(number);
    // Commas are inserted from the right, so earlier positions stay valid: "1234567" gets a comma
    // at 4 and then at 1, giving "1,234,567".
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits;
}

TEncodedOutput EncodeWithin(const TBitmap& picture, const TOutputChoice& choice) {
    const bool lossless = IsLossless(choice.Type);
    // A lossless type always encodes at 100, and its Quality field reports 100.
    const int top = lossless ? 100 : std::clamp(choice.Quality, 1, 100);
    TEncodedOutput best{EncodeOutput(picture, choice.Type, top), top};
    const auto fits = [&](const QByteArray& bytes) {
        return static_cast<std::uint64_t>(bytes.size()) <= choice.MaxBytes;
    };
    // A MaxBytes of 0 means no limit, and the first encoding is returned.
    if (choice.MaxBytes == 0 || fits(best.Bytes))
        return best;
    // With no lower quality to try, the size of this single encoding is reported as the smallest.
    if (lossless || top == 1)
        throw EOutputTooLarge(choice.MaxBytes, static_cast<std::uint64_t>(best.Bytes.size()),
                              lossless);
    best = {EncodeOutput(picture, choice.Type, 1), 1};
    if (!fits(best.Bytes))
        throw EOutputTooLarge(choice.MaxBytes, static_cast<std::uint64_t>(best.Bytes.size()),
                              false);
    // best.Quality fits, tooLarge does not; the sizes grow with the quality
    // nearly always, and where they do not, the answer still fits and the
    // next step up still does not.
    int tooLarge = top;
    // For example, with top 90 and quality 1 fitting: 45 fits, so best becomes 45; 67 does not, so
    // tooLarge becomes 67. The halving continues until the two differ by 1.
    while (tooLarge - best.Quality > 1) {
        const int middle = best.Quality + (tooLarge - best.Quality) / 2;
        QByteArray bytes = EncodeOutput(picture, choice.Type, middle);
        if (fits(bytes))
            best = {std::move(bytes), middle};
        else
            tooLarge = middle;
    }
    return best;
}
