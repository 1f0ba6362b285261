/*
 * Gives photo steps the state they share: the constructor keeps a pixel-sharing copy of the input
 * view, the panel's size and the photo's step list. ExchangeView swaps each of these with what is
 * shown, so one call serves both undo and redo.
 */
#include "PhotoStep.h"

#include "CompositionState.h"
#include "FitToImage.h"
#include "InputPanel.h"
#include "TBitmap.h"
#include "TImage.h"
#include "TPanel.h"

std::unique_ptr<TBitmap> SharedCopyOf(const TBitmap& bitmap) {
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(bitmap);
    return copy;
}

void ExchangePixels(TBitmap& shown, TBitmap& kept) {
    // Every Assign shares pixels, so the swap copies none.
    TBitmap held;
    held.Assign(shown);
    shown.Assign(kept);
    kept.Assign(held);
}

TPhotoStep::TPhotoStep(const TWindowControls& c)
    : view_(SharedCopyOf(*c.Image2->PictureBitmap())), panel_(c.Panel2->size()),
      steps_(Composition.Source.Steps) {}

TPhotoStep::~TPhotoStep() = default;

// Without a view, the next exchange redraws the view from the photo.
void TPhotoStep::Outdated() { view_.reset(); }

void TPhotoStep::ExchangeView(const TWindowControls& c) {
    // The step list is swapped even when outdated.
    std::swap(steps_, Composition.Source.Steps);
    if (!view_) {
        const TBitmap& photo = *Composition.WorkBitmap;
        SizeInputPanel(*c.Panel2, photo.Width(), photo.Height());
        FitToImage(photo, *c.Image2);
        return;
    }
    const QSize shown = c.Panel2->size();
    c.Panel2->SetWidth(panel_.width());
    c.Panel2->SetHeight(panel_.height());
    // The size shown now is kept for the next exchange to bring back.
    panel_ = shown;
    ExchangePixels(*c.Image2->PictureBitmap(), *view_);
}
