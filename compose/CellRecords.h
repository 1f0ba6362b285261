#pragma once
#include "CellRecord.h"

#include <vector>

// Adds the record of a trimming after the others. Records whose pixels it
// paints over entirely go: the same cell, and any that the later cells
// together cover with their separators.
void RecordCell(std::vector<TCellRecord>& cells, TCellRecord record);

// The record of the cell, or nullptr.
const TCellRecord* FindCell(const std::vector<TCellRecord>& cells, int cell);

// The composition as it stands: the chosen layout and the cells filled from
// photo files.
TCompositionRecord CurrentComposition();
