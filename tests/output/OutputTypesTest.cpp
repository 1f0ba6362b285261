#include "OutputPictures.h"

#include "OutputTypes.h"

#include <QStringList>
#include <gtest/gtest.h>

using T = TOutputType;

// The extension typed picks the file type; the kind within it (baseline or
// progressive, lossy or lossless, 4:2:0 or 4:4:4) comes from the fallback
// where it is of that file type.
TEST(OutputTypeOfName, ExtensionPicksTheFileTypeAndTheFallbackItsKind) {
    const struct {
        const char* name;
        T fallback;
        T type;
    } cases[] = {
        {"/d/a.jpg", T::Jpeg, T::Jpeg},
        {"/d/a.jpg", T::JpegProgressive, T::JpegProgressive},
        {"/d/a.JPEG", T::JpegProgressive, T::JpegProgressive},
        {"/d/a.jpg", T::WebpLossless, T::Jpeg},
        {"/d/a.jpeg", T::Avif444, T::Jpeg},
        {"/d/a.webp", T::Jpeg, T::WebpLossy},
        {"/d/a.WebP", T::WebpLossless, T::WebpLossless},
        {"/d/a.webp", T::Avif420, T::WebpLossy},
        {"/d/a.avif", T::JpegProgressive, T::Avif420},
        {"/d/a.avif", T::Avif444, T::Avif444},
        {"/d/a.AVIF", T::WebpLossy, T::Avif420},
        {"/d/a", T::Avif444, T::Avif444},               // no extension
        {"/d/a.png", T::WebpLossless, T::WebpLossless}, // another one
        {"/d/a.", T::JpegProgressive, T::JpegProgressive},
        {"/d/x.webp/a", T::Jpeg, T::Jpeg}, // a dot in a folder is no extension
        {"/d/a.webp.png", T::Jpeg, T::Jpeg},
        {"/d/a.png.webp", T::Jpeg, T::WebpLossy},
        {"/d/写真.avif", T::Jpeg, T::Avif420},
        {"a.jpgx", T::Avif420, T::Avif420},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OutputTypeOfName(QString::fromUtf8(c.name), c.fallback), c.type)
            << c.name << " " << OutputTypeName(c.fallback);
}

TEST(WithOutputExtension, TheNameEndsInTheTypesExtension) {
    const struct {
        const char* chosen;
        T type;
        const char* saved;
    } cases[] = {
        {"/d/photo", T::Jpeg, "/d/photo.jpg"},
        {"/d/photo.jpeg", T::JpegProgressive, "/d/photo.jpg"},
        {"/d/photo.png", T::WebpLossy, "/d/photo.webp"},
        {"/d/photo.jpg", T::WebpLossless, "/d/photo.webp"},
        {"/d/photo.", T::Avif420, "/d/photo.avif"},
        {"/d/photo.AVIF", T::Avif444, "/d/photo.avif"},
        {"/d/dir.old/photo", T::Avif420, "/d/dir.old/photo.avif"},
        {"/d/x:y.png", T::WebpLossy, "/d/x:y.webp"},
        {"写真", T::Jpeg, "写真.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithOutputExtension(QString::fromUtf8(c.chosen), c.type),
                  QString::fromUtf8(c.saved))
            << c.chosen;
}

// One filter per type, each mapped back to its type; the dialog's list opens
// on the type given and holds every type once.
TEST(OutputFilters, EachTypeHasOneFilterThatMapsBack) {
    const struct {
        T type;
        const char* filter;
    } cases[] = {
        {T::Jpeg, "JPEG (*.jpg *.jpeg)"},
        {T::JpegProgressive, "JPEG プログレッシブ (*.jpg *.jpeg)"},
        {T::WebpLossy, "WebP (*.webp)"},
        {T::WebpLossless, "WebP 可逆 (*.webp)"},
        {T::Avif420, "AVIF 4:2:0 (*.avif)"},
        {T::Avif444, "AVIF 4:4:4 (*.avif)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OutputQtFilter(c.type), QString::fromUtf8(c.filter));
        EXPECT_EQ(OutputTypeOfFilter(QString::fromUtf8(c.filter)), c.type) << c.filter;
    }
    EXPECT_EQ(OutputTypeOfFilter(QStringLiteral("jpg (*.jpg)")), std::nullopt);
    EXPECT_EQ(OutputTypeOfFilter(QString()), std::nullopt);

    EXPECT_EQ(OutputDialogFilter(T::Jpeg),
              QString::fromUtf8(
                  "JPEG|*.jpg;*.jpeg|JPEG プログレッシブ|*.jpg;*.jpeg|WebP|*.webp|WebP 可逆|*.webp|"
                  "AVIF 4:2:0|*.avif|AVIF 4:4:4|*.avif"));
    EXPECT_EQ(OutputDialogFilter(T::WebpLossless),
              QString::fromUtf8(
                  "WebP 可逆|*.webp|JPEG|*.jpg;*.jpeg|JPEG プログレッシブ|*.jpg;*.jpeg|WebP|*.webp|"
                  "AVIF 4:2:0|*.avif|AVIF 4:4:4|*.avif"));
}

// The chosen filter gives the type, a typed extension of another file type
// overrides it, and without a known filter the fallback stands in.
TEST(ChosenOutputType, FilterFirstThenTheTypedExtension) {
    const struct {
        const char* filter;
        const char* name;
        T fallback;
        T type;
    } cases[] = {
        {"WebP 可逆 (*.webp)", "/d/a", T::Jpeg, T::WebpLossless},
        {"WebP 可逆 (*.webp)", "/d/a.webp", T::Jpeg, T::WebpLossless},
        {"WebP 可逆 (*.webp)", "/d/a.jpg", T::Avif444, T::Jpeg},
        {"JPEG プログレッシブ (*.jpg *.jpeg)", "/d/a.jpeg", T::Jpeg, T::JpegProgressive},
        {"AVIF 4:4:4 (*.avif)", "/d/a.png", T::Jpeg, T::Avif444},
        {"", "/d/a", T::Avif420, T::Avif420},
        {"", "/d/a.webp", T::Avif420, T::WebpLossy},
        {"jpg (*.jpg)", "/d/a", T::WebpLossy, T::WebpLossy},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            ChosenOutputType(QString::fromUtf8(c.filter), QString::fromUtf8(c.name), c.fallback),
            c.type)
            << c.filter << " " << c.name;
}
