#include "CellSupport.h"
#include "Settings.h"
#include "TPreviewWindow.h"

#include <QApplication>
#include <QTest>

namespace {

TPreviewWindow* PreviewOf(TForm1& form) { return form.findChild<TPreviewWindow*>(); }

// The preview follows the frame as it moves, and shows what the trimming
// then makes; the toggle hides it again and the settings remember that.
TEST_F(CellFixture, ThePreviewFollowsTheFrameAndShowsWhatTheTrimmingMakes) {
    ChooseLayout(2);
    ASSERT_TRUE(form->OpenNamedFile(WritePatternPhoto(dir, "a.png", 900, 700, 3)));
    form->TogglePreview();
    TPreviewWindow* preview = PreviewOf(*form);
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_TRUE(Settings.PreviewShown);

    PlaceFrame(40, 30, 300);
    QApplication::processEvents(); // the update is made once the moves are in
    const QImage shown = preview->Picture().convertToFormat(QImage::Format_RGB888);
    form->BitBtn3Click();
    // The photo is not reduced (its long side is within the proxy's), so the
    // preview is the trimming's picture itself.
    EXPECT_EQ(shown, Output());

    form->TogglePreview();
    EXPECT_FALSE(preview->isVisible());
    EXPECT_FALSE(Settings.PreviewShown);
}

} // namespace
