#pragma once
#include "CellRecord.h"
#include "CellTable.h"

#include <QImage>
#include <cstdint>
#include <vector>

class TPhotoProxy;

// The live preview of a trimming: the output picture as it would be with the
// current cell filled by the crop, made from the reduced photo while the
// frame moves.
//
// The picture is devicePixelRatio times the output's size in device pixels,
// with that ratio set on it. Outside the cell each output pixel is scaled up
// by nearest neighbour: the output is the very picture that will be saved, so
// its pixels stay sharp blocks, with no colours of their neighbours blended in
// (and the cell's edges and the white strips between cells stay crisp). The
// cell itself is sampled from the proxy at device resolution, by the
// trimming's own rule: device pixel i of a cell d device pixels wide shows the
// photo column X + (2i + 1) * Columns / (2d), taken from the proxy at its
// scale, and black outside the photo; then the white separator strips that
// run over the cell's edges in its layouts. Strips elsewhere are the output's
// own: an output not yet trimmed in its layout shows none there until the
// trimming draws them. At ratio 1 with a proxy that is not reduced, the
// picture is otherwise exactly the output the trimming would leave.
//
// A ratio that is not a positive number is taken as 1, and ratios are kept
// within 1..8. A null output is taken as a black 600 x 450 picture; the cell
// is clipped to the output; a crop without pixels or an empty proxy gives a
// black cell.
class TPreviewMaker {
public:
    // The result shares its pixels with one of two buffers the maker keeps:
    // while the caller holds the last result, the next is made in the other
    // buffer, so a window that keeps the picture it shows costs no new
    // memory per update.
    QImage Make(const QImage& output, const TCellRect& cell, const TPhotoProxy& proxy,
                const TCropRect& crop, qreal devicePixelRatio);

private:
    struct TBuffer {
        QImage Image;
        std::uint64_t Background = 0; // the background generation it holds outside the cell
        TCellRect Cell;
    };
    void MakeBackground(const QImage& output, qreal ratio);
    TBuffer& FreeBuffer();

    QImage output_; // held, so a change of the caller's pixels detaches
    qreal ratio_ = 0;
    int outputWidth_ = 0;
    int outputHeight_ = 0;
    QImage background_; // the output at device resolution
    std::uint64_t generation_ = 0;
    std::vector<int> outputColumn_; // per device column: the output column it shows
    std::vector<int> outputRow_;
    std::vector<int> proxyColumn_; // per device column of the cell
    TBuffer buffers_[2];
    int last_ = 0;
};

// A preview made with a maker of its own (no buffers kept between calls).
QImage PreviewPicture(const QImage& output, const TCellRect& cell, const TPhotoProxy& proxy,
                      const TCropRect& crop, qreal devicePixelRatio);
