/*
 * Records a change of the output picture: a pixel-sharing copy of it, the cell records and whether
 * the input view was shown, with Finished noting the view afterwards.
 */
#include "TrimStep.h"

#include "CompositionState.h"
#include "PhotoStep.h"
#include "TBitmap.h"
#include "TImage.h"
#include "ViewSwitch.h"

TTrimStep::TTrimStep(const TWindowControls& c, QString name)
    : output_(SharedCopyOf(*c.Image1->PictureBitmap())), cells_(Composition.Cells), name_(std::move(name)),
      inputShownBefore_(InputViewShown(c)) {}

TTrimStep::~TTrimStep() = default;

void TTrimStep::Finished(const TWindowControls& c) { inputShownAfter_ = InputViewShown(c); }

void TTrimStep::Undo(const TWindowControls& c) { Exchange(c, inputShownBefore_); }

void TTrimStep::Redo(const TWindowControls& c) { Exchange(c, inputShownAfter_); }

void TTrimStep::Exchange(const TWindowControls& c, bool inputShown) {
    // Undo and Redo both swap picture and records, so each call reverses the last and they differ
    // only in the view requested.
    ExchangePixels(*c.Image1->PictureBitmap(), *output_);
    std::swap(cells_, Composition.Cells);
    RequestView(c, inputShown ? TView::Input : TView::Output);
}
