#include "TPreviewWindow.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A picture of 3 x 3 blocks of device pixels at the given ratio, so that it
// shows the same at any scale between them.
QImage BlockPicture(int ratio) {
    QImage image(600 * ratio, 450 * ratio, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int bx = x / (3 * ratio), by = y / (3 * ratio);
            image.setPixel(x, y, qRgb((bx * 37) & 0xFF, (by * 53) & 0xFF, ((bx + by) * 11) & 0xFF));
        }
    image.setDevicePixelRatio(ratio);
    return image;
}

} // namespace

// A tool window of the main window at 600 x 450 logical pixels, whatever the
// picture's size in device pixels; the main window keeps its size.
TEST(PreviewWindow, ShowsThePictureAtItsLogicalSize) {
    QWidget owner;
    owner.resize(800, 700);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    TPreviewWindow window(&owner);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("プレビュー"));
    EXPECT_TRUE(window.isWindow());
    EXPECT_EQ(window.windowType(), Qt::Tool);
    EXPECT_EQ(window.parentWidget(), &owner);
    EXPECT_EQ(window.DevicePixelRatio(), owner.screen()->devicePixelRatio());

    for (const int ratio : {1, 2}) {
        SCOPED_TRACE(ratio);
        const QImage picture = BlockPicture(ratio);
        window.SetPicture(picture);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(window.size(), QSize(600, 450));
        EXPECT_EQ(owner.size(), QSize(800, 700));
        EXPECT_EQ(window.Picture().cacheKey(), picture.cacheKey());

        // Painted over the whole window: block (bx, by) where it belongs.
        const QImage shown = window.grab().toImage();
        ASSERT_EQ(shown.deviceIndependentSize().toSize(), QSize(600, 450));
        const qreal scale = shown.devicePixelRatio();
        int wrong = 0;
        for (int by = 0; by < 150; by += 7)
            for (int bx = 0; bx < 200; bx += 9) {
                const QPoint logical(3 * bx + 1, 3 * by + 1);
                const QRgb want = picture.pixel(logical * ratio);
                if (shown.pixel((QPointF(logical) * scale).toPoint()) != want && ++wrong <= 5)
                    ADD_FAILURE() << "block " << bx << "," << by;
            }
        EXPECT_EQ(wrong, 0);
    }
    window.SetPicture(QImage());
    EXPECT_EQ(window.grab().toImage().pixel(300, 200), qRgb(0, 0, 0));
}

// The close box hides it and says so; the owner hears where it was moved.
TEST(PreviewWindow, TellsItsOwnerWhereItIsAndWhenItCloses) {
    QWidget owner;
    owner.show();
    TPreviewWindow window(&owner);
    QSignalSpy moved(&window, &TPreviewWindow::Moved);
    QSignalSpy hidden(&window, &TPreviewWindow::Hidden);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    moved.clear();
    window.move(120, 90);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !moved.isEmpty(); }));
    const QRect frame = moved.last().at(0).toRect();
    EXPECT_EQ(frame, window.frameGeometry());
    EXPECT_EQ(frame.topLeft(), QPoint(120, 90));

    EXPECT_TRUE(window.close());
    EXPECT_TRUE(window.isHidden());
    EXPECT_EQ(hidden.count(), 1);
    EXPECT_TRUE(owner.isVisible());

    // Shown again at the place remembered.
    window.move(frame.topLeft());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(120, 90));
    EXPECT_EQ(window.size(), QSize(600, 450));
}
