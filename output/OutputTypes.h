#pragma once
#include "OutputChoice.h"

#include <QString>
#include <array>
#include <optional>

// Every output type, in the order the save dialog lists them.
constexpr std::array<TOutputType, 6> OutputTypes = {
    TOutputType::Jpeg,         TOutputType::JpegProgressive, TOutputType::WebpLossy,
    TOutputType::WebpLossless, TOutputType::Avif420,         TOutputType::Avif444,
};

// The types without loss, which have no quality to choose.
bool IsLossless(TOutputType type);

// The extension a file of the type is written with: ".jpg", ".webp", ".avif".
QString OutputExtension(TOutputType type);

// The type a file name asks for by its extension (".jpg", ".jpeg", ".webp",
// ".avif", in any case): `fallback` where it is of that file type (a
// progressive JPEG stays progressive under ".jpg"), else the file type's
// first kind. No extension, or another one, keeps `fallback`. Only "/"
// separates folders.
TOutputType OutputTypeOfName(const QString& fileName, TOutputType fallback);

// The chosen name with its extension changed to the type's (as for ".jpg"
// before: "a.png" and "a" both become "a.jpg").
QString WithOutputExtension(const QString& fileName, TOutputType type);

// The save dialog's filter of one type as Qt shows and reports it:
// "JPEG (*.jpg *.jpeg)", "WebP 可逆 (*.webp)".
QString OutputQtFilter(TOutputType type);

// All types' filters in the form TFileDialog::SetFilter takes
// ("JPEG|*.jpg;*.jpeg|..."), `first` at the top, where the dialog opens, the
// rest in their usual order.
QString OutputDialogFilter(TOutputType first);

// The type of a filter as the dialog reports the chosen one (OutputQtFilter's
// form); nothing for a filter that is none of them.
std::optional<TOutputType> OutputTypeOfFilter(const QString& qtFilter);

// The type a save writes: the chosen filter's (or `fallback` when none is
// known), unless the typed name's extension asks for another file type.
TOutputType ChosenOutputType(const QString& qtFilter, const QString& fileName,
                             TOutputType fallback);
