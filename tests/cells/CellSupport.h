#pragma once
#include "CellRecords.h"
#include "CompositionState.h"
#include "FormFixture.h"
#include "TApplication.h"
#include "TBitmap.h"
#include "TImage.h"
#include "TSelShape.h"

#include <QImage>
#include <QProgressBar>

// A photo file of smooth colour with fine detail, so that a cut taken from
// the wrong pixels, a step left out or a wrong turn shows.
inline QString WritePatternPhoto(const TempDir& dir, const QString& name, int width, int height,
                                 int seed) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           qRgb((x * 255 / width + seed * 40) & 255, (y * 255 / height) ^ (x & 7),
                                ((x + y + seed) * 3) & 255));
    const QString path = dir.File(name);
    image.save(path, "PNG");
    return path;
}

// The window, with reports recorded instead of shown.
class CellFixture : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        TApplication::SetErrorReporter(
            [this](const QString&, const QString& text) { reports.append(text); });
    }
    void TearDown() override {
        TApplication::SetErrorReporter(nullptr);
        FormFixture::TearDown();
    }

    QImage Output() const { return form->Image1->PictureBitmap()->Image().convertToFormat(QImage::Format_RGB888); }

    void ChooseLayout(int layout) {
        while (Composition.LayoutKind != layout)
            form->SpeedButton1Click();
    }
    void PlaceFrame(int left, int top, int width) {
        form->SelShape1->SetLeft(left);
        form->SelShape1->SetTop(top);
        form->SelShape1->SetWidth(width);
        form->SelShape1MouseMove(form->SelShape1, Qt::NoModifier, 0, 0); // the cell's proportion
    }

    QStringList reports;
    QProgressBar progress;
};
