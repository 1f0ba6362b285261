#pragma once
#include "CellRecord.h"

#include <QString>
#include <optional>

// The composition in progress, kept in the state folder (SaveJournal.h
// StateFolder) after every change, so that a start after a crash or a kill
// can offer it back. A composition document with every photo named
// absolutely.

QString RecoveryFileName();

// Writes it without losing the previous one on failure, making the folder
// where missing: EFCreateError when it cannot be written, EInvalidOperation
// for a record no document could hold (CompositionDocument.h). An empty
// composition writes nothing and removes an old one.
void WriteRecovery(const TCompositionRecord& record);
// What was kept, or nothing when nothing was. One that cannot be read or
// holds no cells is removed.
std::optional<TCompositionRecord> ReadRecovery();
void RemoveRecovery();
