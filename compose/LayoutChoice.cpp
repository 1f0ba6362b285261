/*
 * Draws the layout thumbnail and moves the current layout and cell in the shared Composition
 * state. It answers the layout and position buttons and the taking up again of a filled cell. Each
 * chooser sets LayoutKind, CurrentCell and PositionStep, redraws the thumbnail with the current
 * cell white, and ends with PlaceSelectionFrame on the panel. DrawThumbnail follows its plain
 * drawing with DrawDenseThumbnail, which paints the same cells again at device resolution.
 */
#include "LayoutChoice.h"

#include "CompositionState.h"
#include "FrameFitting.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TImage.h"
#include "TLabel.h"
#include "TPanel.h"
#include "TSelShape.h"
#include "TSpeedButton.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {
constexpr int ThumbnailFontSize = 16;
} // namespace

void DrawThumbnail(TImage& thumbnail, int layout, int currentCell) {
    TCanvas* canvas = thumbnail.Canvas();
    for (const TCellEntry& cell : LayoutCells(layout)) {
        canvas->Brush.Color = cell.Cell == currentCell ? clWhite : clSilver;
        canvas->Rectangle(cell.Thumb);
        canvas->TextOut(cell.Label.X, cell.Label.Y, std::to_string(cell.Position));
    }
    DrawDenseThumbnail(thumbnail, layout, currentCell);
}

void DrawDenseThumbnail(TImage& thumbnail, int layout, int currentCell) {
    // Drawn anew at the screen's own resolution, so that at 125 % or 150 %
    // the outlines stay one even device pixel and the digits sharp.
    const qreal ratio = thumbnail.devicePixelRatioF();
    // At a ratio of 1 or below nothing dense is drawn, and an empty picture is set in its place.
    if (ratio <= 1.0) {
        thumbnail.SetDensePicture({});
        return;
    }
    // Rounds each logical coordinate to the nearest device pixel; for example, 10 at a ratio of
    // 1.25 gives 12.5, which lround takes to 13.
    const auto device = [ratio](int v) { return static_cast<int>(std::lround(v * ratio)); };
    const TCanvas& shown = *thumbnail.Canvas();
    TBitmap dense;
    dense.SetWidth(device(thumbnail.width()));
    dense.SetHeight(device(thumbnail.height()));
    TCanvas& canvas = *dense.Canvas();
    canvas.Pen.Color = clBlack;
    canvas.Font = shown.Font;
    // The font is copied from the shown canvas and its size is scaled by the same ratio, so 16 at
    // 1.5 becomes 24.
    canvas.Font.Size = static_cast<int>(std::lround(shown.Font.Size * ratio));
    for (const TCellEntry& cell : LayoutCells(layout)) {
        canvas.Brush.Color = cell.Cell == currentCell ? clWhite : clSilver;
        canvas.Rectangle(device(cell.Thumb.Left), device(cell.Thumb.Top), device(cell.Thumb.Right),
                         device(cell.Thumb.Bottom));
        canvas.TextOut(device(cell.Label.X), device(cell.Label.Y), std::to_string(cell.Position));
    }
    QImage picture = dense.Image();
    // Tagging the picture with the ratio lets it be drawn at the thumbnail's logical size.
    picture.setDevicePixelRatio(ratio);
    thumbnail.SetDensePicture(std::move(picture));
}

void ChooseNextLayout(const TWindowControls& c) {
    // Step 0 is the index of the first cell, which the new layout starts on.
    Composition.PositionStep = 0;
    // Wraps from the last layout back to 0.
    Composition.LayoutKind = Composition.LayoutKind >= LayoutCount - 1 ? 0 : Composition.LayoutKind + 1;

    TCanvas* canvas = c.gbImage->Canvas();
    canvas->Pen.Color = clBlack;
    c.SpeedButton2->setVisible(true);
    canvas->Brush.Color = clWhite;
    canvas->Font.Size = ThumbnailFontSize;

    const int first = LayoutCells(Composition.LayoutKind).front().Cell;
    DrawThumbnail(*c.gbImage, Composition.LayoutKind, first);
    // A single cell leaves nothing to choose.
    if (Composition.LayoutKind == 0)
        c.SpeedButton2->setVisible(false);
    Composition.CurrentCell = first;
    c.Label4->SetCaption(QStringLiteral("６００×４５０"));
    PlaceSelectionFrame(*c.SelShape1, *c.Panel2);
}

void ChooseNextPosition(const TWindowControls& c) {
    // Pre-increment: in a three-cell layout the steps go 1, then 2 (reset to -1), then 0, 1 and so
    // on. In layout 0 the step still counts up, but the cell stays.
    const int v = ++Composition.PositionStep;
    const auto cells = LayoutCells(Composition.LayoutKind);
    if (v >= 0 && static_cast<size_t>(v) < cells.size() && Composition.LayoutKind != 0) {
        const int cell = cells[static_cast<size_t>(v)].Cell;
        DrawThumbnail(*c.gbImage, Composition.LayoutKind, cell);
        Composition.CurrentCell = cell;
        // After the last cell the next click starts again at the first.
        if (static_cast<size_t>(v) + 1 == cells.size())
            Composition.PositionStep = -1;
    }
    PlaceSelectionFrame(*c.SelShape1, *c.Panel2);
}

void ChooseCell(const TWindowControls& c, int cell) {
    const int layout = CellEntry(cell).Layout;
    const auto cells = LayoutCells(layout);
    // The cell's index within its own layout, since that layout comes from the cell's entry.
    const auto index = static_cast<int>(std::ranges::find(cells, cell, &TCellEntry::Cell) - cells.begin());
    Composition.LayoutKind = layout;
    Composition.CurrentCell = cell;
    // Where the position button's steps would have left it: the last cell
    // starts the round again.
    Composition.PositionStep = layout == 0 || index + 1 < static_cast<int>(cells.size()) ? index : -1;

    TCanvas* canvas = c.gbImage->Canvas();
    canvas->Pen.Color = clBlack;
    canvas->Brush.Color = clWhite;
    canvas->Font.Size = ThumbnailFontSize;
    DrawThumbnail(*c.gbImage, layout, cell);
    c.SpeedButton2->setVisible(layout != 0);
    c.Label4->SetCaption(QStringLiteral("６００×４５０"));
    PlaceSelectionFrame(*c.SelShape1, *c.Panel2);
}
