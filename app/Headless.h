#pragma once
#include "OutputChoice.h"

#include <QString>
#include <QStringList>

// A picture made without a window: from a saved composition, or from photos
// filled into a layout's cells in order, each centred as large as its cell
// allows (as several photos opened at once fill them in the window).
struct THeadlessJob {
    enum class TKind { Render, Compose } Kind = TKind::Render;
    QString Document;   // Render
    int Layout = 0;     // Compose: 0..6
    QStringList Photos; // Compose
    QString Output;
    TOutputChoice Choice;
};

// Makes and writes the picture by the window's own code: 0 on success, 2
// with one line on `errors` naming the fault otherwise.
int RunHeadless(const THeadlessJob& job, QString& errors);
