#include "CellRender.h"
#include "CellSupport.h"

#include <QImage>
#include <functional>

namespace {

// The steps taken on a photo before its cells are trimmed, by the window's buttons.
struct StepsCase {
    const char* name;
    std::function<void(TForm1&)> take;
};

const StepsCase StepCases[] = {
    {"none", [](TForm1&) {}},
    {"turned right, contrast",
     [](TForm1& f) {
         f.BitBtn7Click();
         f.ScrollBar1->setValue(45);
         f.BitBtn5Click();
     }},
    {"turned left twice, darkened, brightened",
     [](TForm1& f) {
         f.BitBtn8Click();
         f.BitBtn8Click();
         f.BitBtn6Click();
         f.BitBtn4Click();
     }},
};

class Rerender : public CellFixture, public ::testing::WithParamInterface<int> {};

// Every cell of the layout filled, each from one of two photos with steps of
// its own and a frame of its own (one reaching past the photo's edge): the
// records make the window's output picture again, pixel for pixel.
TEST_P(Rerender, TheRecordsMakeTheWindowsPictureAgainExactly) {
    const int layout = GetParam();
    const QString photos[] = {WritePatternPhoto(dir, "a.png", 640, 480, 1),
                              WritePatternPhoto(dir, "b.png", 500, 700, 2)};
    ChooseLayout(layout);
    const auto cells = LayoutCells(layout);
    for (size_t i = 0; i < cells.size(); ++i) {
        ASSERT_TRUE(form->OpenNamedFile(photos[i % 2]));
        StepCases[i % std::size(StepCases)].take(*form);
        while (Composition.CurrentCell != cells[i].Cell)
            form->SpeedButton2Click();
        PlaceFrame(static_cast<int>(20 + 37 * i), static_cast<int>(10 + 23 * i), static_cast<int>(150 + 60 * i));
        form->BitBtn3Click();
    }
    ASSERT_TRUE(reports.isEmpty()) << reports.join('\n').toStdString();
    const TCompositionRecord record = CurrentComposition();
    ASSERT_EQ(record.Cells.size(), cells.size());

    const TRenderedComposition again = RenderComposition(record, 1, progress);
    EXPECT_TRUE(again.FaultyCells.empty());
    EXPECT_EQ(again.Picture->Image().convertToFormat(QImage::Format_RGB888), Output());
}

INSTANTIATE_TEST_SUITE_P(EveryLayout, Rerender, ::testing::Range(0, LayoutCount));

// Trimmings taken back and done again carry their records with them, as do
// the steps on the photo.
TEST_F(CellFixture, UndoAndRedoKeepTheRecordsInStepWithThePicture) {
    const QString photo = WritePatternPhoto(dir, "a.png", 640, 480, 3);
    ChooseLayout(1);
    ASSERT_TRUE(form->OpenNamedFile(photo));
    form->BitBtn7Click();
    form->BitBtn3Click();
    form->SpeedButton2Click();
    form->Undo(); // the trimming
    form->Undo(); // the turn
    EXPECT_TRUE(Composition.Source.Steps.empty());
    EXPECT_TRUE(Composition.Cells.empty());
    form->BitBtn3Click(); // cell 3, photo not turned
    form->Undo();
    form->Redo();
    ASSERT_EQ(Composition.Cells.size(), 1u);
    EXPECT_EQ(Composition.Cells[0].Cell, 3);
    EXPECT_TRUE(Composition.Cells[0].Source.Steps.empty());
    EXPECT_EQ(RenderComposition(CurrentComposition(), 1, progress).Picture->Image().convertToFormat(QImage::Format_RGB888),
              Output());
}

// A photo whose file is gone or changed leaves its cell white and is named;
// the others are made as before.
TEST_F(CellFixture, AMissingOrChangedPhotoLeavesItsCellWhite) {
    const QString kept = WritePatternPhoto(dir, "kept.png", 640, 480, 4);
    const QString gone = WritePatternPhoto(dir, "gone.png", 640, 480, 5);
    const QString changed = WritePatternPhoto(dir, "changed.png", 640, 480, 6);
    ChooseLayout(4);
    for (const QString& photo : {kept, gone, changed}) {
        ASSERT_TRUE(form->OpenNamedFile(photo));
        form->BitBtn3Click();
        form->SpeedButton2Click();
    }
    const QImage before = Output();
    QFile::remove(gone);
    WritePatternPhoto(dir, "changed.png", 640, 480, 7);

    const TRenderedComposition again = RenderComposition(CurrentComposition(), 1, progress);
    EXPECT_EQ(again.FaultyCells, (std::vector<int>{1, 2}));
    const QImage picture = again.Picture->Image().convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(picture.copy(0, 0, 600, 147), before.copy(0, 0, 600, 147));
    for (const int y : {160, 290, 310, 440})
        EXPECT_EQ(picture.pixel(300, y), qRgb(255, 255, 255)) << y;
    EXPECT_EQ(CheckSource(CurrentComposition().Cells[1].Source), TSourceFault::Missing);
    EXPECT_EQ(CheckSource(CurrentComposition().Cells[2].Source), TSourceFault::Changed);
}

// A later trimming that paints over all of an earlier one's pixels takes its
// record's place.
TEST(CellRecords, AnOverpaintedCellIsForgotten) {
    std::vector<TCellRecord> cells;
    const auto add = [&cells](int cell) { RecordCell(cells, TCellRecord{cell, {}, {}, TScaling::Nearest}); };
    const auto numbers = [&cells] {
        std::vector<int> n;
        for (const TCellRecord& r : cells)
            n.push_back(r.Cell);
        return n;
    };
    add(2);
    add(3);
    add(2);
    EXPECT_EQ(numbers(), (std::vector<int>{3, 2}));
    add(4); // the upper half of another layout: both stay, in part
    EXPECT_EQ(numbers(), (std::vector<int>{3, 2, 4}));
    add(5); // with the lower half, every pixel of 2 and 3 is painted again
    EXPECT_EQ(numbers(), (std::vector<int>{4, 5}));
    add(1);
    EXPECT_EQ(numbers(), (std::vector<int>{1}));
}

} // namespace

namespace {

// Smooth trimmings are made again to the same pixels too, beside nearest ones.
TEST_F(CellFixture, SmoothTrimmingsAreMadeAgainExactly) {
    ChooseLayout(5);
    const QString photo = WritePatternPhoto(dir, "a.png", 900, 700, 5);
    for (const TScaling scaling : {TScaling::Smooth, TScaling::Nearest, TScaling::Smooth}) {
        Composition.Scaling = scaling;
        ASSERT_TRUE(form->OpenNamedFile(photo));
        form->BitBtn3Click();
        form->SpeedButton2Click();
    }
    ASSERT_EQ(Composition.Cells.size(), 3u);
    EXPECT_EQ(Composition.Cells[0].Scaling, TScaling::Smooth);
    EXPECT_EQ(RenderComposition(CurrentComposition(), 1, progress).Picture->Image().convertToFormat(QImage::Format_RGB888),
              Output());
    Composition.Scaling = TScaling::Nearest;
}

} // namespace
