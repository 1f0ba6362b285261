/*
 * Makes the output picture without a window and writes it to the output file. The picture comes
 * either from rendering a saved composition or from composing photos into a layout. RunHeadless
 * chooses the path by the job's kind and lets that helper fill the picture. It writes only after
 * the picture is complete, so a failure in reading, decoding or drawing writes nothing. Failures
 * travel as exceptions and come back as a one-line message with exit code 2.
 */
#include "Headless.h"

#include "CellRender.h"
#include "CellTable.h"
#include "CompositionDocument.h"
#include "CropFitting.h"
#include "FileHash.h"
#include "OpenPhoto.h"
#include "WriteOutput.h"
#include "TBitmap.h"

#include <QFileInfo>
#include <QProgressBar>

namespace {

// A composition of the photos, each centred in the next cell of the layout.
TCompositionRecord ComposedRecord(const THeadlessJob& job, QProgressBar& progress,
                                  std::unique_ptr<TBitmap>& picture) {
    const auto cells = LayoutCells(job.Layout);
    // Photo i goes into cell i. More photos than cells are refused before anything is decoded;
    // with fewer, the later cells stay as BlankOutput made them.
    if (job.Photos.size() > static_cast<qsizetype>(cells.size()))
        throw Exception(QStringLiteral("too many photos: layout %1 has %2 cells (写真が多すぎます)")
                            .arg(job.Layout + 1)
                            .arg(cells.size())
                            .toStdString());
    TCompositionRecord record{job.Layout, {}};
    picture = BlankOutput(job.Choice.Factor);
    for (qsizetype i = 0; i < job.Photos.size(); ++i) {
        // Paths are made absolute before they are checked, hashed and stored, so the record does
        // not depend on the current directory.
        const QString path = QFileInfo(job.Photos[i]).absoluteFilePath();
        if (!QFileInfo(path).isFile())
            throw Exception(QStringLiteral("missing photo: %1 (写真が見つかりません)").arg(path).toStdString());
        TBitmap photo;
        DecodePhoto(path, photo, progress);
        const TCellEntry& cell = cells[static_cast<size_t>(i)];
        // The record keeps the path together with the file's SHA-256. The crop is the centred one
        // that fits the photo's size into the cell's output area.
        TCellRecord filled{cell.Cell, {path, FileSha256(path), {}},
                           CentredCrop(photo.Width(), photo.Height(), cell.Output), job.Choice.Scaling};
        DrawCell(photo, filled, *picture, job.Choice.Factor, progress);
        record.Cells.push_back(std::move(filled));
    }
    return record;
}

std::unique_ptr<TBitmap> RenderedDocument(const THeadlessJob& job, QProgressBar& progress) {
    const TCompositionRecord record = ReadDocument(job.Document);
    TRenderedComposition rendered = RenderComposition(record, job.Choice.Factor, progress);
    if (!rendered.FaultyCells.empty()) {
        // Only the first faulty cell is reported. Its source is checked again to tell a changed
        // photo from a missing one, and any other outcome is reported as missing.
        const TPhotoSource& source = record.Cells[static_cast<size_t>(rendered.FaultyCells.front())].Source;
        const bool changed = CheckSource(source) == TSourceFault::Changed;
        throw Exception(QStringLiteral("%1 photo: %2 (%3)")
                            .arg(changed ? QStringLiteral("changed") : QStringLiteral("missing"), source.Path,
                                 changed ? QStringLiteral("写真が変更されています")
                                         : QStringLiteral("写真が見つかりません"))
                            .toStdString());
    }
    return std::move(rendered.Picture);
}

} // namespace

int RunHeadless(const THeadlessJob& job, QString& errors) {
    try {
        QProgressBar progress; // nobody sees it; the road reports to one
        std::unique_ptr<TBitmap> picture;
        if (job.Kind == THeadlessJob::TKind::Render)
            picture = RenderedDocument(job, progress);
        else
            ComposedRecord(job, progress, picture);
        WriteOutputFile(job.Output, *picture, job.Choice);
        return 0;
    } catch (const std::exception& failure) {
        // simplified() folds line breaks and runs of spaces, keeping the message to one line.
        errors = QStringLiteral("tolvane: ") + QString::fromUtf8(failure.what()).simplified();
        return 2;
    }
}
