#include "CellSupport.h"
#include "CompositionDocument.h"
#include "TFileDialog.h"

#include <QFile>

namespace {

class DocumentWindow : public CellFixture {
protected:
    void TearDown() override {
        TFileDialog::SetAnswerer(nullptr);
        CellFixture::TearDown();
    }
    void Answer(const QString& name) {
        TFileDialog::SetAnswerer([name](const TFileDialog&) { return std::optional<QString>(name); });
    }
    // Two photos in layout 1, the first turned.
    void Compose() {
        const QString a = WritePatternPhoto(dir, "a.png", 640, 480, 1);
        const QString b = WritePatternPhoto(dir, "b.png", 480, 640, 2);
        ChooseLayout(1);
        ASSERT_TRUE(form->OpenNamedFile(a));
        form->BitBtn8Click();
        form->BitBtn3Click();
        form->SpeedButton2Click();
        ASSERT_TRUE(form->OpenNamedFile(b));
        form->BitBtn3Click();
    }
};

// Saved from the window (Ctrl+Shift+S) and opened again in a fresh window,
// the composition gives the same picture, and its opening is one step.
TEST_F(DocumentWindow, ASavedCompositionOpensAgainToTheSamePicture) {
    Compose();
    const QImage made = Output();
    Answer(dir.File("listing")); // the extension is added
    form->SaveComposition();
    ASSERT_TRUE(QFile::exists(dir.File("listing.tolvane")));

    form = std::make_unique<TForm1>();
    form->show();
    const QImage blank = Output();
    ASSERT_TRUE(form->OpenNamedFile(dir.File("listing.tolvane")));
    EXPECT_EQ(Output(), made);
    EXPECT_EQ(Composition.Cells.size(), 2u);
    EXPECT_TRUE(reports.isEmpty()) << reports.join('\n').toStdString();
    form->Undo();
    EXPECT_EQ(Output(), blank);
    EXPECT_TRUE(Composition.Cells.empty());
}

// A document whose photo is missing restores the rest and names it once;
// one that is not a document changes nothing and is told.
TEST_F(DocumentWindow, MissingPhotosAndBadDocumentsAreTold) {
    Compose();
    SaveDocument(dir.File("c.tolvane"), CurrentComposition());
    QFile::remove(dir.File("b.png"));
    const QImage made = Output();
    form = std::make_unique<TForm1>();
    form->show();
    ASSERT_TRUE(form->OpenNamedFile(dir.File("c.tolvane")));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains(dir.File("b.png"))) << reports[0].toStdString();
    EXPECT_EQ(Output().copy(0, 0, 297, 450), made.copy(0, 0, 297, 450));
    EXPECT_EQ(Output().pixel(450, 200), qRgb(255, 255, 255));
    EXPECT_EQ(Composition.Cells.size(), 1u);

    QFile bad(dir.File("bad.tolvane"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("{\"format\": \"tolvane-composition\", \"vers");
    bad.close();
    const QImage before = Output();
    EXPECT_FALSE(form->OpenNamedFile(dir.File("bad.tolvane")));
    EXPECT_EQ(reports.size(), 2);
    EXPECT_EQ(Output(), before);
    EXPECT_EQ(Composition.Cells.size(), 1u);
}

} // namespace
