/*
 * Wraps Qt's file dialog behind a filter string of name|pattern pairs and a hook that lets tests
 * answer in place of the modal window. Execute either asks the process-wide answerer or builds a
 * dialog with MakeDialog, which takes its filters from QtFilter. Either way, empty names are
 * dropped, the list is cut to one name unless Multiple is set, and the result is kept for FileName
 * and FileNames.
 */
#include "TFileDialog.h"

#include <QFileDialog>

namespace {
// One answerer is shared by every dialog in the process; while it is set, Execute shows no window.
TFileDialog::Answerer& CurrentAnswerer() {
    static TFileDialog::Answerer answerer;
    return answerer;
}
} // namespace

TFileDialog::TFileDialog(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
    setVisible(false);
}

void TFileDialog::SetAnswerer(Answerer answerer) { CurrentAnswerer() = std::move(answerer); }

QString TFileDialog::QtFilter() const {
    const QStringList parts = filter_.split(QLatin1Char('|'));
    QStringList filters;
    // A trailing name with no pattern is dropped; "jpg|*.jpg;*.jpeg|png|*.png" gives "jpg (*.jpg
    // *.jpeg);;png (*.png)".
    for (int i = 0; i + 1 < parts.size(); i += 2)
        // Several patterns are written "*.jpg;*.png"; Qt separates them by spaces.
        filters.append(parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                       QLatin1Char(')'));
    return filters.join(QStringLiteral(";;"));
}

std::unique_ptr<QFileDialog> TFileDialog::MakeDialog() const {
    // The folder goes in through the constructor, which falls back to the
    // nearest existing parent of a folder that is gone.
    auto dialog = std::make_unique<QFileDialog>(window(), QString(), initialDir_, QtFilter());
    dialog->setFileMode(kind_ == Kind::Open && multiple_ ? QFileDialog::ExistingFiles : QFileDialog::AnyFile);
    if (!chosenFilter_.isEmpty())
        dialog->selectNameFilter(chosenFilter_);
    if (kind_ == Kind::Save) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
    }
    return dialog;
}

bool TFileDialog::Execute() {
    QStringList chosen;
    if (CurrentAnswerer()) {
        if (const std::optional<QString> answer = CurrentAnswerer()(*this))
            chosen = answer->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    } else {
        const std::unique_ptr<QFileDialog> dialog = MakeDialog();
        if (dialog->exec() == QDialog::Accepted) {
            chosen = dialog->selectedFiles(); // names may hold any character but "/"
            chosenFilter_ = dialog->selectedNameFilter();
        }
    }
    chosen.removeAll(QString());
    // A cancel or an answer with no names returns false and leaves the earlier FileName and
    // FileNames as they were.
    if (chosen.isEmpty())
        return false;
    if (!multiple_)
        chosen.resize(1);
    fileNames_ = chosen;
    fileName_ = chosen.constFirst();
    return true;
}
