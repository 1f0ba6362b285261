/*
 * Rebuilds the output picture from saved composition records. Each cell's source file is first
 * checked against its recorded hash, then decoded again and its recorded steps replayed in order;
 * the crop is stretched into the cell's rectangle scaled by the size factor. RenderComposition
 * drives the whole pass over one blank white picture, reusing an opened photo only while
 * consecutive cells name the same source. A cell whose file is missing or changed is listed and
 * left white, but its layout's separators are still drawn. All steps report through the one
 * progress bar passed in.
 */
#include "CellRender.h"

#include "FileHash.h"
#include "OpenPhoto.h"
#include "Rotation.h"
#include "Separators.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "Tone.h"
#include "Trimming.h"

#include <QFileInfo>
#include <QProgressBar>

namespace {

QString FaultText(TSourceFault fault, const QString& path) {
    return fault == TSourceFault::Changed
               ? QStringLiteral("写真 %1 は、この構成を作った後で変更されています。").arg(path)
               : QStringLiteral("写真 %1 が見つかりません。").arg(path);
}

// The size the window gives its blank photo at the start.
constexpr int BlankPhotoSide = 3200;

} // namespace

ESourceFault::ESourceFault(TSourceFault fault, const QString& path)
    : Exception(FaultText(fault, path).toStdString()), fault_(fault) {}

// An unknown source needs no file, so it never faults. An unreadable file, or one whose hashing
// throws, counts as Missing; a readable file with other bytes counts as Changed.
TSourceFault CheckSource(const TPhotoSource& source) {
    if (!source.Known())
        return TSourceFault::None;
    const QFileInfo info(source.Path);
    if (!info.isFile() || !info.isReadable())
        return TSourceFault::Missing;
    QByteArray hash;
    try {
        hash = FileSha256(source.Path);
    } catch (const std::exception&) {
        return TSourceFault::Missing;
    }
    return hash == source.Hash ? TSourceFault::None : TSourceFault::Changed;
}

// Steps are replayed in record order, since turns and tone changes give different pictures in
// another order. AdjustBrightness gets false for Brighten and true for Darken. A kind not listed
// here is skipped.
void TakeSteps(TBitmap& photo, const std::vector<TPhotoStepRecord>& steps, QProgressBar& progress) {
    for (const TPhotoStepRecord& step : steps) {
        switch (step.Kind) {
        case TPhotoStepKind::TurnRight:
            RotateRight(photo, progress);
            break;
        case TPhotoStepKind::TurnLeft:
            RotateLeft(photo, progress);
            break;
        case TPhotoStepKind::Contrast:
            EnhanceContrast(photo, step.Strength, progress);
            break;
        case TPhotoStepKind::Brighten:
            AdjustBrightness(photo, false, progress);
            break;
        case TPhotoStepKind::Darken:
            AdjustBrightness(photo, true, progress);
            break;
        }
    }
}

// For an unknown source the steps run on an empty 3200-square bitmap. For a known one, the check
// runs before decoding, so a faulty file throws ESourceFault without being decoded.
std::unique_ptr<TBitmap> ReopenSource(const TPhotoSource& source, QProgressBar& progress) {
    auto photo = std::make_unique<TBitmap>();
    if (!source.Known()) {
        photo->SetWidth(BlankPhotoSide);
        photo->SetHeight(BlankPhotoSide);
    } else {
        if (const TSourceFault fault = CheckSource(source); fault != TSourceFault::None)
            throw ESourceFault(fault, source.Path);
        DecodePhoto(source.Path, *photo, progress);
    }
    TakeSteps(*photo, source.Steps, progress);
    return photo;
}

std::unique_ptr<TBitmap> BlankOutput(int factor) {
    QImage white(OutputWidth * factor, OutputHeight * factor, QImage::Format_RGB888);
    white.fill(Qt::white);
    auto output = std::make_unique<TBitmap>();
    output->SetImage(std::move(white));
    return output;
}

// Cell rectangles have inclusive ends, so each end is scaled as the edge after it, minus one.
// Example: Left 10, Right 19 at factor 2 gives 20..39, keeping 10 columns as 20.
TCellRect ScaledCell(int cell, int factor) {
    const TCellRect& r = CellEntry(cell).Output;
    return {r.Left * factor, r.Top * factor, (r.Right + 1) * factor - 1, (r.Bottom + 1) * factor - 1};
}

void DrawLayoutSeparators(TBitmap& output, int layout, int factor) {
    TCanvas& canvas = *output.Canvas();
    canvas.Pen.Color = clWhite;
    canvas.Brush.Color = clWhite;
    for (const TSeparatorStrip& separator : LayoutSeparators(layout)) {
        const TRect& s = separator.Strip;
        canvas.Rectangle(s.Left * factor, s.Top * factor, s.Right * factor, s.Bottom * factor);
    }
}

// Cropping goes into a staging bitmap of exactly the scaled cell size, which is then copied in at
// the cell's offset.
void DrawCell(const TBitmap& photo, const TCellRecord& record, TBitmap& output, int factor,
              QProgressBar& progress) {
    const TCellRect cell = ScaledCell(record.Cell, factor);
    TBitmap staged;
    staged.SetWidth(cell.Columns());
    staged.SetHeight(cell.Rows());
    StretchCrop(photo, record.Crop, record.Scaling, staged, cell.Columns(), cell.Rows(), progress);
    // Pixel by pixel through the surfaces, as the window copies its staging picture.
    const TCanvas& from = *staged.Canvas();
    TCanvas& to = *output.Canvas();
    for (int x = 0; x < cell.Columns(); ++x)
        for (int y = 0; y < cell.Rows(); ++y)
            to.SetPixel(cell.Left + x, cell.Top + y, from.GetPixel(x, y));
    // Separators are drawn again after every cell, so a cell copied over a strip does not hide it.
    DrawLayoutSeparators(output, CellEntry(record.Cell).Layout, factor);
    progress.setValue(0);
}

TRenderedComposition RenderComposition(const TCompositionRecord& composition, int factor,
                                       QProgressBar& progress) {
    // Every cell is drawn onto this one picture, so a later cell covers what an earlier one left
    // in the same place.
    TRenderedComposition rendered{BlankOutput(factor), {}};
    // Cells of one photo taken the same way share its opening.
    const TPhotoSource* openedSource = nullptr;
    std::unique_ptr<TBitmap> opened;
    for (size_t i = 0; i < composition.Cells.size(); ++i) {
        const TCellRecord& record = composition.Cells[i];
        // Only the last opened source is remembered, so the same photo in cells that are not
        // adjacent is opened again.
        if (openedSource == nullptr || !(*openedSource == record.Source)) {
            opened.reset(); // let go before the next photo takes its memory
            openedSource = nullptr;
            try {
                opened = ReopenSource(record.Source, progress);
                // The source is remembered only after opening succeeds. After a fault the next
                // cell tries again, and with the same file it is listed too.
                openedSource = &record.Source;
            } catch (const ESourceFault&) {
                rendered.FaultyCells.push_back(static_cast<int>(i));
                // The faulty cell keeps the white under it, but its layout's strips still appear.
                DrawLayoutSeparators(*rendered.Picture, CellEntry(record.Cell).Layout, factor);
                continue;
            }
        }
        DrawCell(*opened, record, *rendered.Picture, factor, progress);
    }
    return rendered;
}
