/*
 * Tests the byte-limited encoding: GroupedDigits formats the numbers in refusals, EncodeWithin
 * searches for a quality that fits MaxBytes, and WriteOutputFile writes what EncodeWithin makes.
 * Every expectation is checked against EncodeOutput run directly at the reported quality, so the
 * tests rest on encodings being repeatable rather than on fixed file sizes. Refusals must carry
 * the limit and the smallest size both as numbers and in the message, and a refused write must
 * leave the folder as it was.
 */
#include "OutputPictures.h"
#include "TempDir.h"
#include "TestFileBytes.h"

#include "EncodeOutput.h"
#include "EncodeWithin.h"
#include "OutputTypes.h"
#include "WriteOutput.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// WebpLossless is left out because it has no quality to search; the tests below show it always
// reports quality 100.
constexpr TOutputType LossyTypes[] = {TOutputType::Jpeg, TOutputType::JpegProgressive,
                                      TOutputType::WebpLossy, TOutputType::Avif420,
                                      TOutputType::Avif444};

// A MaxBytes of 0 means no limit, as the first EncodeWithin test shows.
TOutputChoice Choice(TOutputType type, int quality, std::uint64_t maxBytes) {
    TOutputChoice choice;
    choice.Type = type;
    choice.Quality = quality;
    choice.MaxBytes = maxBytes;
    return choice;
}

// The size of a direct encoding, the reference each limit is built from.
qint64 SizeAt(const TBitmap& picture, TOutputType type, int quality) {
    return EncodeOutput(picture, type, quality).size();
}

} // namespace

TEST(GroupedDigits, ThousandsAreSeparatedByCommas) {
    const struct {
        std::uint64_t number;
        const char* text;
    } cases[] = {{0, "0"},
                 {999, "999"},
                 {1000, "1,000"},
                 {65536, "65,536"},
                 {1234567, "1,234,567"},
                 {18446744073709551615u, "18,446,744,073,709,551,615"}};
    // Digits are grouped in threes from the right, e.g. 1234567 gives 1,234,567; the last case is
    // the largest 64-bit unsigned value.
    for (const auto& c : cases)
        EXPECT_EQ(GroupedDigits(c.number), QLatin1String(c.text));
}

// Without a limit the choice's quality is used as it is.
TEST(EncodeWithin, WithoutALimitEncodesAtTheChosenQuality) {
    const auto picture = BitmapOf(SynthesisedPicture(120, 90));
    for (const TOutputType type : LossyTypes) {
        SCOPED_TRACE(OutputTypeName(type));
        // With MaxBytes 0 there is no search: the quality reported and the bytes are those of a
        // plain encoding at 37.
        const TEncodedOutput encoded = EncodeWithin(*picture, Choice(type, 37, 0));
        EXPECT_EQ(encoded.Quality, 37);
        EXPECT_EQ(encoded.Bytes, EncodeOutput(*picture, type, 37));
    }
    // The lossless type ignores the chosen 37, reports 100 and gives the bytes of EncodeOutput at
    // its default quality.
    const TEncodedOutput lossless =
        EncodeWithin(*picture, Choice(TOutputType::WebpLossless, 37, 0));
    EXPECT_EQ(lossless.Quality, 100);
    EXPECT_EQ(lossless.Bytes, EncodeOutput(*picture, TOutputType::WebpLossless));
}

// Under a limit the file fits, and one quality step more would not; the
// bytes are the encoding at the quality told.
TEST(EncodeWithin, TheHighestQualityThatFitsTheLimit) {
    const auto picture = BitmapOf(SynthesisedPicture(240, 180));
    for (const TOutputType type : LossyTypes) {
        // The chosen quality 90 is the ceiling of the search, so its size is the largest a result
        // can have; quality 1 gives the smallest.
        const qint64 top = SizeAt(*picture, type, 90);
        const qint64 bottom = SizeAt(*picture, type, 1);
        ASSERT_LT(bottom, top) << OutputTypeName(type);
        // The limits run from exactly the smallest file, through the middle and one byte below the
        // top, to the top and twice it, so both the searched case and the no-search case are met.
        for (const qint64 limit : {bottom, (bottom + top) / 2, top - 1, top, top * 2}) {
            SCOPED_TRACE(std::string(OutputTypeName(type)) + " limit " + std::to_string(limit));
            const TEncodedOutput encoded =
                EncodeWithin(*picture, Choice(type, 90, static_cast<std::uint64_t>(limit)));
            EXPECT_LE(encoded.Bytes.size(), limit);
            EXPECT_EQ(encoded.Bytes, EncodeOutput(*picture, type, encoded.Quality));
            // At or above the top the ceiling itself fits; below it, the quality one step up must
            // be too large, which shows the search found the highest step that fits.
            if (limit >= top)
                EXPECT_EQ(encoded.Quality, 90);
            else
                EXPECT_GT(SizeAt(*picture, type, encoded.Quality + 1), limit)
                    << "quality " << encoded.Quality;
        }
    }
}

// A limit below the smallest file is refused with both numbers, grouped.
TEST(EncodeWithin, ALimitNoQualityMeetsIsRefused) {
    const auto picture = BitmapOf(SynthesisedPicture(240, 180));
    for (const TOutputType type : LossyTypes) {
        SCOPED_TRACE(OutputTypeName(type));
        const qint64 smallest = SizeAt(*picture, type, 1);
        // One byte below the smallest file, so not even quality 1 fits.
        const auto limit = static_cast<std::uint64_t>(smallest - 1);
        try {
            EncodeWithin(*picture, Choice(type, 90, limit));
            ADD_FAILURE() << "no refusal";
        } catch (const EOutputTooLarge& refusal) {
            EXPECT_EQ(refusal.Limit(), limit);
            EXPECT_EQ(refusal.Smallest(), static_cast<std::uint64_t>(smallest));
            // Both numbers appear grouped in the message, the limit first.
            EXPECT_EQ(
                QString::fromStdString(refusal.Message()),
                QStringLiteral(
                    "最低の画質でも %1 バイトに収まりません (最小 %2 バイト)。保存しませんでした。")
                    .arg(GroupedDigits(limit),
                         GroupedDigits(static_cast<std::uint64_t>(smallest))));
        }
    }
    // A choice that already starts at quality 1 is refused the same way; only the message's
    // opening is checked, for the grouped limit 1,000.
    try {
        EncodeWithin(*picture, Choice(TOutputType::Jpeg, 1, 1000));
        ADD_FAILURE() << "no refusal at quality 1";
    } catch (const EOutputTooLarge& refusal) {
        // The prefix length is counted in the bytes of the same literal, so the multibyte
        // characters line up with the std::string message.
        EXPECT_EQ(refusal.Message().substr(0, std::string("最低の画質でも 1,000 バイト").size()),
                  "最低の画質でも 1,000 バイト");
    }
}

// The lossless type has one size: it fits or it is refused.
TEST(EncodeWithin, LosslessFitsOrIsRefused) {
    const auto picture = BitmapOf(SmoothPicture(240, 180));
    const QByteArray whole = EncodeOutput(*picture, TOutputType::WebpLossless);
    // The one lossless size is used as the limit: exactly that size fits, one byte less is
    // refused.
    const auto size = static_cast<std::uint64_t>(whole.size());
    const TEncodedOutput fitting =
        EncodeWithin(*picture, Choice(TOutputType::WebpLossless, 90, size));
    EXPECT_EQ(fitting.Bytes, whole);
    EXPECT_EQ(fitting.Quality, 100);
    try {
        EncodeWithin(*picture, Choice(TOutputType::WebpLossless, 90, size - 1));
        ADD_FAILURE() << "no refusal";
    } catch (const EOutputTooLarge& refusal) {
        // For the lossless type the smallest size reported is its only size.
        EXPECT_EQ(refusal.Smallest(), size);
        EXPECT_EQ(
            QString::fromStdString(refusal.Message()),
            QStringLiteral("可逆圧縮では %1 バイトに収まりません (%2 バイト)。保存しませんでした。")
                .arg(GroupedDigits(size - 1), GroupedDigits(size)));
    }
}

// The file holds what EncodeWithin makes, and the size and quality are told.
TEST(WriteOutputFile, WritesTheEncodingAndTellsItsSizeAndQuality) {
    TempDir dir;
    const auto picture = BitmapOf(SynthesisedPicture(240, 180));
    const qint64 top = SizeAt(*picture, TOutputType::WebpLossy, 90);
    const TOutputChoice choice =
        Choice(TOutputType::WebpLossy, 90, static_cast<std::uint64_t>(top - 1));
    const QString name = dir.File(QStringLiteral("out.webp"));
    // An older file at the name shows that a write replaces it.
    WriteFileBytes(name, "an older picture");
    const TOutputWritten written = WriteOutputFile(name, *picture, choice);
    // EncodeWithin is run again to get the expected bytes; this relies on the same input giving
    // the same encoding each time.
    const TEncodedOutput expected = EncodeWithin(*picture, choice);
    EXPECT_EQ(ReadFileBytes(name), expected.Bytes);
    EXPECT_EQ(written.Bytes, expected.Bytes.size());
    EXPECT_EQ(written.Quality, expected.Quality);
    EXPECT_LT(written.Quality, 90);
}

// A limit that cannot be met writes nothing: no new file, an old one byte
// for byte, no temporary file left beside it.
TEST(WriteOutputFile, AnImpossibleLimitWritesNothing) {
    TempDir dir;
    const auto picture = BitmapOf(SynthesisedPicture(240, 180));
    for (const TOutputType type :
         {TOutputType::Jpeg, TOutputType::WebpLossless, TOutputType::Avif444}) {
        SCOPED_TRACE(OutputTypeName(type));
        // A 100-byte limit is expected to be below any of these types' output for a 240×180
        // picture.
        const TOutputChoice choice = Choice(type, 90, 100);
        const QString fresh = dir.File(QStringLiteral("fresh") + OutputExtension(type));
        EXPECT_THROW(WriteOutputFile(fresh, *picture, choice), EOutputTooLarge);
        EXPECT_FALSE(QFile::exists(fresh));

        const QString old = dir.File(QStringLiteral("old") + OutputExtension(type));
        WriteFileBytes(old, "an older picture");
        EXPECT_THROW(WriteOutputFile(old, *picture, choice), EOutputTooLarge);
        EXPECT_EQ(ReadFileBytes(old), QByteArray("an older picture"));
    }
    // Hidden files are listed too, so a temporary file left beside the output would show; only the
    // three old files may remain, listed by name.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("old.avif"), QStringLiteral("old.jpg"),
                           QStringLiteral("old.webp")}));
}
