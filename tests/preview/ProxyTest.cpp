#include "PhotoProxy.h"
#include "PreviewFixtures.h"
#include "QuarterTurn.h"
#include "TBitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

TEST(ProxySize, SmallPhotosStayAndLongSidesAreCapped) {
    struct Case {
        int width, height, longSide;
        QSize want;
    } const cases[] = {
        {800, 600, 2048, {800, 600}},       // smaller: not reduced
        {2048, 1000, 2048, {2048, 1000}},   // long side just at the cap
        {6000, 4000, 2048, {2048, 1366}},   // 1365.3, the nearest even
        {4000, 6000, 2048, {1366, 2048}},   // portrait
        {6001, 4001, 2048, {2048, 1365}},   // odd sides round plainly
        {16330, 12250, 2048, {2048, 1536}}, // 200 Mpx
        {5000, 5000, 2048, {2048, 2048}},
        {3000, 10, 2048, {2048, 6}},  // 6.8: even, rounded to 6
        {5001, 1, 2048, {2048, 1}},   // never below one pixel
        {4096, 2, 2048, {2048, 2}},   // an even side never below two
        {1000, 500, 301, {300, 150}}, // an even long side under an odd cap
        {0, 500, 2048, {0, 0}},
        {-3, 500, 2048, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProxySize(c.width, c.height, c.longSide), c.want)
            << c.width << " x " << c.height << " within " << c.longSide;
}

// Each proxy pixel is the photo pixel nearest its centre, from the right
// place on both axes, landscape and portrait, reduced or not.
TEST(PhotoProxy, SamplesThePhotoAtItsScale) {
    struct Case {
        int width, height, longSide;
        QSize want;
    } const cases[] = {
        {700, 500, 2048, {700, 500}},
        {1500, 1000, 300, {300, 200}},
        {1000, 1500, 300, {200, 300}},
        {1501, 997, 256, {256, 170}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << " x " << c.height << " within " << c.longSide);
        const auto photo = PlacePhoto(c.width, c.height);
        TPhotoProxy proxy;
        proxy.Make(*photo, c.longSide);
        ASSERT_FALSE(proxy.Empty());
        ASSERT_EQ(proxy.Image().size(), c.want);
        EXPECT_EQ(proxy.Image().format(), QImage::Format_RGB32);
        EXPECT_EQ(proxy.PhotoWidth(), c.width);
        EXPECT_EQ(proxy.PhotoHeight(), c.height);
        EXPECT_DOUBLE_EQ(proxy.ScaleX(), static_cast<double>(c.want.width()) / c.width);
        EXPECT_DOUBLE_EQ(proxy.ScaleY(), static_cast<double>(c.want.height()) / c.height);
        const double stepX = 1 / proxy.ScaleX(), stepY = 1 / proxy.ScaleY();
        int wrong = 0;
        for (int i = 0; i < c.want.height(); ++i)
            for (int j = 0; j < c.want.width(); ++j) {
                const TPlace p = PlaceOf(proxy.Image().pixel(j, i));
                // The centre of proxy pixel (j, i) in photo coordinates lies
                // in the photo pixel taken, or on its edge.
                const double cx = (j + 0.5) * stepX, cy = (i + 0.5) * stepY;
                if ((cx < p.X || cx > p.X + 1 || cy < p.Y || cy > p.Y + 1) && ++wrong <= 5)
                    ADD_FAILURE() << "proxy " << j << "," << i << " took " << p.X << "," << p.Y;
            }
        EXPECT_EQ(wrong, 0);
        if (c.longSide >= std::max(c.width, c.height)) {
            EXPECT_EQ(FirstDifference(proxy.Image(), photo->Image()), QPoint(-1, -1));
        }
    }
}

// A grey photo (8 bits with a palette) and a display-format one give the
// proxy a 24-bit photo of the same colours gives.
TEST(PhotoProxy, EveryBitmapFormatReadsTheSame) {
    QImage grey(333, 222, QImage::Format_Indexed8);
    QList<QRgb> palette;
    for (int i = 0; i < 256; ++i)
        palette.push_back(qRgb(i, 255 - i, (i * 7) & 0xFF));
    grey.setColorTable(palette);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            grey.scanLine(y)[x] = static_cast<uchar>((x * 3 + y * 5) & 0xFF);

    TBitmap indexed, rgb32, rgb888;
    indexed.SetImage(grey);
    rgb32.SetImage(grey.convertToFormat(QImage::Format_RGB32));
    rgb888.SetImage(grey.convertToFormat(QImage::Format_RGB888));
    ASSERT_EQ(indexed.PixelFormat(), TPixelFormat::pf8bit);
    ASSERT_EQ(rgb32.PixelFormat(), TPixelFormat::pf32bit);
    ASSERT_EQ(rgb888.PixelFormat(), TPixelFormat::pf24bit);
    for (const int longSide : {2048, 100}) {
        TPhotoProxy a, b, c;
        a.Make(indexed, longSide);
        b.Make(rgb32, longSide);
        c.Make(rgb888, longSide);
        ASSERT_EQ(a.Image().size(), c.Image().size());
        ASSERT_EQ(b.Image().size(), c.Image().size());
        EXPECT_EQ(FirstDifference(a.Image(), c.Image()), QPoint(-1, -1)) << longSide;
        EXPECT_EQ(FirstDifference(b.Image(), c.Image()), QPoint(-1, -1)) << longSide;
    }
}

TEST(PhotoProxy, EmptyPhotoMakesAnEmptyProxy) {
    TPhotoProxy proxy;
    proxy.Make(*PlacePhoto(40, 30));
    ASSERT_FALSE(proxy.Empty());
    TBitmap empty;
    proxy.Make(empty);
    EXPECT_TRUE(proxy.Empty());
    EXPECT_EQ(proxy.PhotoWidth(), 0);
    proxy.Make(*PlacePhoto(40, 30));
    proxy.Clear();
    EXPECT_TRUE(proxy.Empty());
    proxy.TurnRight(); // nothing to turn
    EXPECT_TRUE(proxy.Empty());
}

// Turning the proxy instead of making it again from the turned photo gives
// the same pixels, sizes and scales: also where sample centres fall on pixel
// boundaries (a reduction by exactly two) and for odd sides and caps.
TEST(PhotoProxy, TurnsMatchAProxyOfTheTurnedPhoto) {
    struct Case {
        int width, height, longSide;
    } const cases[] = {
        {37, 23, 2048},                      // not reduced
        {1500, 1000, 300}, {1024, 682, 512}, // every centre on a boundary
        {1001, 700, 256},                    // odd long side
        {1000, 701, 256},                    // odd short side
        {998, 1000, 255},                    // odd cap
        {1000, 3, 256},                      // a sliver
    };
    for (const Case& c : cases) {
        for (const bool right : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " within "
                                            << c.longSide << (right ? ", right" : ", left"));
            auto photo = PlacePhoto(c.width, c.height);
            TPhotoProxy turned;
            turned.Make(*photo, c.longSide);
            right ? turned.TurnRight() : turned.TurnLeft();
            right ? TurnBitmapRight(*photo) : TurnBitmapLeft(*photo);
            TPhotoProxy remade;
            remade.Make(*photo, c.longSide);
            ASSERT_EQ(turned.Image().size(), remade.Image().size());
            EXPECT_EQ(turned.PhotoWidth(), c.height);
            EXPECT_EQ(turned.PhotoHeight(), c.width);
            EXPECT_DOUBLE_EQ(turned.ScaleX(), remade.ScaleX());
            EXPECT_DOUBLE_EQ(turned.ScaleY(), remade.ScaleY());
            EXPECT_EQ(FirstDifference(turned.Image(), remade.Image()), QPoint(-1, -1));
        }
    }
}
