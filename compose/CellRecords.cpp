#include "CellRecords.h"

#include "CellTable.h"
#include "CompositionState.h"
#include "Separators.h"

#include <algorithm>
#include <vector>

namespace {

// Which pixels of the output picture a trimming of the cell paints: the
// cell and the separators of its layout.
struct TCoverage {
    std::vector<bool> painted = std::vector<bool>(static_cast<size_t>(OutputWidth) * OutputHeight);

    void Paint(int left, int top, int right, int bottom) { // right, bottom exclusive
        for (int y = std::max(top, 0); y < std::min(bottom, OutputHeight); ++y)
            for (int x = std::max(left, 0); x < std::min(right, OutputWidth); ++x)
                painted[static_cast<size_t>(y) * OutputWidth + static_cast<size_t>(x)] = true;
    }
    bool Covers(int left, int top, int right, int bottom) const {
        for (int y = std::max(top, 0); y < std::min(bottom, OutputHeight); ++y)
            for (int x = std::max(left, 0); x < std::min(right, OutputWidth); ++x)
                if (!painted[static_cast<size_t>(y) * OutputWidth + static_cast<size_t>(x)])
                    return false;
        return true;
    }
};

template <typename Action>
void ForEachPainted(int cell, Action action) {
    const TCellEntry& entry = CellEntry(cell);
    action(entry.Output.Left, entry.Output.Top, entry.Output.Right + 1, entry.Output.Bottom + 1);
    for (const TSeparatorStrip& strip : LayoutSeparators(entry.Layout))
        action(strip.Strip.Left, strip.Strip.Top, strip.Strip.Right, strip.Strip.Bottom);
}

} // namespace

void RecordCell(std::vector<TCellRecord>& cells, TCellRecord record) {
    cells.push_back(std::move(record));
    // From the newest back: a record whose every painted pixel a later one
    // paints again leaves nothing of its own in the picture.
    TCoverage later;
    std::vector<TCellRecord> kept;
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
        bool covered = true;
        ForEachPainted(it->Cell, [&](int l, int t, int r, int b) { covered = covered && later.Covers(l, t, r, b); });
        if (!covered)
            kept.push_back(std::move(*it));
        ForEachPainted(it->Cell, [&](int l, int t, int r, int b) { later.Paint(l, t, r, b); });
    }
    cells.assign(std::make_move_iterator(kept.rbegin()), std::make_move_iterator(kept.rend()));
}

const TCellRecord* FindCell(const std::vector<TCellRecord>& cells, int cell) {
    const auto found = std::ranges::find(cells, cell, &TCellRecord::Cell);
    return found == cells.end() ? nullptr : &*found;
}

TCompositionRecord CurrentComposition() {
    TCompositionRecord record{Composition.LayoutKind, {}};
    // A cell trimmed from the blank photo of the start has no file to name.
    for (const TCellRecord& cell : Composition.Cells)
        if (cell.Source.Known())
            record.Cells.push_back(cell);
    return record;
}
