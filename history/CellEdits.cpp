/*
 * Edits the filled cells of the composition: locating the one under a point, reopening one for
 * editing, filling empty cells from several files, swapping two cells' photos and restoring a
 * saved composition. They all read and change the global Composition's cell records and work
 * bitmap. Fill, Swap and Restore each wrap their change in one TTrimStep. That step is built
 * before the output picture changes, so it holds the picture and records as they were. It is
 * finished afterwards and pushed onto steps_.
 */
#include "CellEdits.h"

#include "CellRecords.h"
#include "CellRender.h"
#include "CompositionState.h"
#include "CropFitting.h"
#include "EditHistory.h"
#include "FitToImage.h"
#include "ImageAllocation.h"
#include "InputPanel.h"
#include "LayoutChoice.h"
#include "PhotoMemory.h"
#include "TApplication.h"
#include "TBitmap.h"
#include "TImage.h"
#include "TPanel.h"
#include "TSelShape.h"
#include "TrimStep.h"
#include "Trimming.h"
#include "ViewSwitch.h"

#include <QFileInfo>
#include <QProgressBar>
#include <algorithm>

namespace {

// Work bitmap width over displayed width: a 3000-pixel photo shown 600 wide gives 5.0, which
// PlaceFrameOnCrop takes with a crop in photo pixels.
double ViewScale(const TWindowControls& c) {
    return static_cast<double>(static_cast<long double>(Composition.WorkBitmap->Width()) / c.Image2->width());
}

// Tells the user why a cell's photo cannot be had; true when it can.
bool SourceReady(const TPhotoSource& source) {
    // The fault is reported without throwing, so callers only see false and stop.
    if (const TSourceFault fault = CheckSource(source); fault != TSourceFault::None) {
        ReportException(ESourceFault(fault, source.Path));
        return false;
    }
    return true;
}

// The cells of the current layout from the current one on, then those
// before it, that no trimming has filled.
std::vector<int> EmptyCellsFromCurrent() {
    // Example: cells 1 to 4, current 3, cells 2 and 3 filled, gives 4 then 1. A current cell
    // missing from the layout starts the walk at the first cell.
    const auto cells = LayoutCells(Composition.LayoutKind);
    auto current = std::ranges::find(cells, Composition.CurrentCell, &TCellEntry::Cell);
    if (current == cells.end())
        current = cells.begin();
    std::vector<int> empty;
    for (auto it = current; it != cells.end(); ++it)
        if (FindCell(Composition.Cells, it->Cell) == nullptr)
            empty.push_back(it->Cell);
    for (auto it = cells.begin(); it != current; ++it)
        if (FindCell(Composition.Cells, it->Cell) == nullptr)
            empty.push_back(it->Cell);
    return empty;
}

} // namespace

int FilledCellAt(int x, int y) {
    for (const TCellEntry& cell : LayoutCells(Composition.LayoutKind)) {
        const TCellRect& r = cell.Output;
        // Bounds are inclusive and the first cell that contains the point decides, even when it is
        // unfilled.
        if (x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom)
            return FindCell(Composition.Cells, cell.Cell) != nullptr ? cell.Cell : 0;
    }
    return 0;
}

bool EditCell(const TWindowControls& c, int cell, const TPhotoOpener& open) {
    const TCellRecord* found = FindCell(Composition.Cells, cell);
    if (found == nullptr)
        return false;
    // Copied so that nothing below depends on the pointer into Composition.Cells.
    const TCellRecord record = *found;
    // A source with no known path is not reopened; its steps are then replayed on the work bitmap
    // as it stands.
    if (!SourceReady(record.Source) || (record.Source.Known() && !open(record.Source.Path)))
        return false;
    TBitmap& photo = *Composition.WorkBitmap;
    TakeSteps(photo, record.Source.Steps, *c.ProgressBar1);
    // The photo's recorded steps are set to those just replayed, so they match its pixels.
    Composition.Source.Steps = record.Source.Steps;
    c.ProgressBar1->setValue(0);
    SizeInputPanel(*c.Panel2, photo.Width(), photo.Height());
    FitToImage(photo, *c.Image2);
    ChooseCell(c, cell);
    PlaceFrameOnCrop(*c.SelShape1, record.Crop, ViewScale(c));
    RequestView(c, TView::Input);
    return true;
}

QStringList TEditHistory::Fill(const TWindowControls& c, const QStringList& files, const std::function<bool(const QString&)>& open) {
    const std::vector<int> empty = EmptyCellsFromCurrent();
    // Example: 2 empty cells and 5 files try files 0 and 1 and return files 2 to 4. A file that
    // fails to open leaves its cell empty and is not returned.
    const auto taken = static_cast<qsizetype>(std::min(empty.size(), static_cast<size_t>(files.size())));
    // Made before any trimming, so it holds the output picture and records from before the whole
    // fill.
    auto step = std::make_unique<TTrimStep>(c, QStringLiteral("まとめて開く"));
    bool filled = false;
    for (qsizetype i = 0; i < taken; ++i) {
        if (!open(files[i]))
            continue; // the opening told why, where there is anything to tell
        ChooseCell(c, empty[static_cast<size_t>(i)]);
        const TBitmap& photo = *Composition.WorkBitmap;
        const TCropRect crop = CentredCrop(photo.Width(), photo.Height(), CellEntry(Composition.CurrentCell).Output);
        // Copies are let go if needed, then the memory is checked for an RGB32 image of the crop's
        // size before anything is trimmed.
        MakeRoomFor(ImageBytes(crop.Columns, crop.Rows, QImage::Format_RGB32));
        CheckImageMemory(TMemoryUse::Trim, crop.Columns, crop.Rows,
                         ImageBytes(crop.Columns, crop.Rows, QImage::Format_RGB32));
        TrimCrop(c, crop);
        PlaceFrameOnCrop(*c.SelShape1, crop, ViewScale(c));
        filled = true;
    }
    // When no file opened, nothing changed and no step is recorded.
    if (filled) {
        step->Finished(c);
        steps_.Push(std::move(step));
    }
    return files.mid(taken);
}

bool TEditHistory::Swap(const TWindowControls& c, int from, int to) {
    const TCellRecord* a = FindCell(Composition.Cells, from);
    const TCellRecord* b = FindCell(Composition.Cells, to);
    if (a == nullptr || b == nullptr || from == to)
        return false;
    // Each record moves to the other cell number with its crop refitted to that cell's output
    // rectangle; source and scaling stay.
    TCellRecord movedA{to, a->Source, RefitCrop(a->Crop, CellEntry(to).Output), a->Scaling};
    TCellRecord movedB{from, b->Source, RefitCrop(b->Crop, CellEntry(from).Output), b->Scaling};
    if (!SourceReady(movedA.Source) || !SourceReady(movedB.Source))
        return false;
    // Both photos are had first: a failure changes nothing.
    std::unique_ptr<TBitmap> photoA = ReopenSource(movedA.Source, *c.ProgressBar1);
    std::unique_ptr<TBitmap> photoB = movedB.Source == movedA.Source ? nullptr
                                                                     : ReopenSource(movedB.Source, *c.ProgressBar1);
    auto step = std::make_unique<TTrimStep>(c, QStringLiteral("入れ替え"));
    TBitmap& output = *c.Image1->PictureBitmap();
    DrawCell(*photoA, movedA, output, 1, *c.ProgressBar1);
    DrawCell(photoB ? *photoB : *photoA, movedB, output, 1, *c.ProgressBar1);
    RecordCell(Composition.Cells, std::move(movedA));
    RecordCell(Composition.Cells, std::move(movedB));
    c.Image1->update();
    RequestView(c, TView::Output);
    step->Finished(c);
    steps_.Push(std::move(step));
    return true;
}

std::vector<int> TEditHistory::Restore(const TWindowControls& c, const TCompositionRecord& record) {
    // Rendered before the step exists, so a rendering failure records nothing and leaves the
    // picture and records as they were.
    TRenderedComposition rendered = RenderComposition(record, 1, *c.ProgressBar1);
    auto step = std::make_unique<TTrimStep>(c, QStringLiteral("構成を開く"));
    std::vector<TCellRecord> cells;
    // FaultyCells holds indices into record.Cells. With 3 cells and {1} faulty, cells 0 and 2 are
    // kept.
    for (size_t i = 0; i < record.Cells.size(); ++i)
        if (std::ranges::find(rendered.FaultyCells, static_cast<int>(i)) == rendered.FaultyCells.end())
            cells.push_back(record.Cells[i]);
    // The rendered pixels are swapped in rather than copied; the old ones go with `rendered`.
    ExchangePixels(*c.Image1->PictureBitmap(), *rendered.Picture);
    Composition.Cells = std::move(cells);
    // An out-of-range layout in the record is clamped to a real one, whose first cell becomes
    // current.
    ChooseCell(c, LayoutCells(std::clamp(record.Layout, 0, LayoutCount - 1)).front().Cell);
    c.Image1->update();
    RequestView(c, TView::Output);
    step->Finished(c);
    steps_.Push(std::move(step));
    return rendered.FaultyCells;
}
