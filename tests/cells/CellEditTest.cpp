#include "CellEdits.h"
#include "CellRender.h"
#include "CellSupport.h"
#include "TFileDialog.h"
#include "ViewSwitch.h"

#include <QMenu>
#include <QTest>
#include <QTimer>

namespace {

class CellEdit : public CellFixture {
protected:
    QStringList Photos(int count) {
        QStringList photos;
        for (int i = 0; i < count; ++i)
            photos.append(WritePatternPhoto(dir, QStringLiteral("p%1.png").arg(i), 400 + 40 * i, 300 + 70 * i, i));
        return photos;
    }
    std::vector<int> FilledCells() const {
        std::vector<int> cells;
        for (const TCellRecord& r : Composition.Cells)
            cells.push_back(r.Cell);
        return cells;
    }
    QImage Rerendered() {
        return RenderComposition(CurrentComposition(), 1, progress).Picture->Image().convertToFormat(QImage::Format_RGB888);
    }
};

// Several photos at once fill the empty cells from the current one on, each
// centred as large as the cell allows; the rest are told in one message;
// one step takes the whole fill back.
TEST_F(CellEdit, SeveralPhotosFillTheEmptyCellsInOrderAndOneStepTakesThemBack) {
    const QStringList photos = Photos(5);
    ChooseLayout(6);             // four cells, 15..18
    form->SpeedButton2Click();   // current: 16
    ASSERT_TRUE(form->OpenNamedFile(photos[0]));
    form->BitBtn3Click();        // 16 filled by hand; current stays 16
    const QImage afterOne = Output();

    EXPECT_TRUE(form->OpenNamedFiles(photos.mid(1)));
    EXPECT_EQ(FilledCells(), (std::vector<int>{16, 17, 18, 15}));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains(QStringLiteral("p4.png"))) << reports[0].toStdString();
    EXPECT_FALSE(reports[0].contains(QStringLiteral("p3.png")));
    // Centred and as large as the cell's proportion allows: 4 : 3 of a 440 x 370 photo.
    const TCellRecord& first = Composition.Cells[1];
    EXPECT_EQ(first.Crop, (TCropRect{0, 20, 440, 330}));
    EXPECT_EQ(Rerendered(), Output());

    form->Undo();
    EXPECT_EQ(Output(), afterOne);
    EXPECT_EQ(FilledCells(), (std::vector<int>{16}));
    form->Redo();
    EXPECT_EQ(FilledCells(), (std::vector<int>{16, 17, 18, 15}));
}

// A click on a filled cell takes it up again: its photo with the same steps,
// its layout and cell, the frame where it was; the next trimming gives the
// same pixels and replaces the cell.
TEST_F(CellEdit, AClickOnAFilledCellTakesItUpAgainWhereItWas) {
    const QStringList photos = Photos(2);
    ChooseLayout(3);
    ASSERT_TRUE(form->OpenNamedFile(photos[0]));
    form->BitBtn7Click();
    form->ScrollBar1->setValue(60);
    form->BitBtn5Click();
    PlaceFrame(31, 17, 120);
    form->BitBtn3Click(); // cell 6
    const TCellRecord trimmed = Composition.Cells.back();
    form->SpeedButton2Click();
    ASSERT_TRUE(form->OpenNamedFile(photos[1]));
    form->BitBtn3Click(); // cell 7
    ChooseLayout(4);      // another layout chosen since
    const QImage before = Output();

    QTest::mouseClick(form->Image1, Qt::LeftButton, {}, QPoint(100, 200));
    // Layout 4 is current: a click names its cells, which are empty.
    EXPECT_EQ(Composition.LayoutKind, 4);
    ChooseLayout(3);
    QTest::mouseClick(form->Image1, Qt::LeftButton, {}, QPoint(100, 200));
    EXPECT_EQ(Composition.LayoutKind, 3);
    EXPECT_EQ(Composition.CurrentCell, 6);
    EXPECT_TRUE(InputViewShown(form->Controls()));
    EXPECT_EQ(Composition.Source, trimmed.Source);
    form->BitBtn3Click();
    EXPECT_EQ(Composition.Cells.back(), trimmed);
    EXPECT_EQ(Output(), before);
    EXPECT_TRUE(reports.isEmpty()) << reports.join('\n').toStdString();
}

// A cell whose photo is gone is told and keeps its pixels.
TEST_F(CellEdit, ACellWhosePhotoIsGoneIsToldAndKept) {
    const QStringList photos = Photos(1);
    ASSERT_TRUE(form->OpenNamedFile(photos[0]));
    form->BitBtn3Click();
    QFile::remove(photos[0]);
    const QImage before = Output();
    const TPhotoSource source = Composition.Source;
    EXPECT_FALSE(EditCell(form->Controls(), 1, [](const QString&) { return true; }));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains(QStringLiteral("見つかりません")));
    EXPECT_EQ(Output(), before);
}

// Dragging one filled cell onto another swaps their photos, each refitted
// to its new cell about its frame's centre; undo brings both back.
TEST_F(CellEdit, DraggingACellOntoAnotherSwapsTheirPhotos) {
    const QStringList photos = Photos(2);
    ChooseLayout(5); // 12 (left half), 13 and 14 (right quarters)
    EXPECT_TRUE(form->OpenNamedFiles(photos));
    ASSERT_EQ(FilledCells(), (std::vector<int>{12, 13}));
    const TCellRecord left = Composition.Cells[0];
    const TCellRecord upper = Composition.Cells[1];
    const QImage before = Output();

    QTest::mousePress(form->Image1, Qt::LeftButton, {}, QPoint(100, 200));
    QTest::mouseRelease(form->Image1, Qt::LeftButton, {}, QPoint(450, 100));
    ASSERT_EQ(FilledCells(), (std::vector<int>{13, 12}));
    EXPECT_EQ(Composition.Cells[0].Source, left.Source);
    EXPECT_EQ(Composition.Cells[1].Source, upper.Source);
    // 2 : 3 refitted to 4 : 3 about its centre, and the other way.
    EXPECT_EQ(left.Crop, (TCropRect{100, 0, 200, 300}));
    EXPECT_EQ(Composition.Cells[0].Crop, (TCropRect{100, 75, 200, 150}));
    EXPECT_EQ(upper.Crop, (TCropRect{0, 20, 440, 330}));
    EXPECT_EQ(Composition.Cells[1].Crop, (TCropRect{110, 20, 220, 330}));
    EXPECT_EQ(Rerendered(), Output());
    form->Undo();
    EXPECT_EQ(Output(), before);
    EXPECT_EQ(FilledCells(), (std::vector<int>{12, 13}));
}

// The views' menu names the steps it takes back and does again.
TEST_F(CellEdit, TheMenuNamesTheStepsAndShowsTheViewTheyChange) {
    ASSERT_TRUE(form->OpenNamedFile(Photos(1)[0]));
    form->BitBtn3Click();
    form->BitBtn7Click();
    QStringList texts;
    QTimer::singleShot(0, [&texts] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                texts.append(a->text());
        menu->actions().constFirst()->trigger();
        menu->close();
    });
    RequestView(form->Controls(), TView::Output);
    form->ShowContextMenu(form->mapToGlobal(QPoint(100, 100)));
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts[0], QStringLiteral("元に戻す: 右回転"));
    EXPECT_EQ(texts[1], QStringLiteral("やり直す"));
    EXPECT_TRUE(InputViewShown(form->Controls())); // the turn acts on the photo
}

} // namespace
