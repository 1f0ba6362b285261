#pragma once
#include "OutputChoice.h"

#include <QDialog>
#include <cstdint>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QRadioButton;
class QSpinBox;

// "出力の設定": how the output picture is made and written. Its size is fixed,
// in logical pixels with a pixel-sized font, so it looks the same on a screen
// of any density.
class TOutputSettingsDialog : public QDialog {
    Q_OBJECT

public:
    explicit TOutputSettingsDialog(QWidget* parent = nullptr);

    // Shows the choice; values out of range show as the defaults.
    void SetChoice(const TOutputChoice& choice);
    TOutputChoice Choice() const;

    // The size limit's box counts in KB of 1000 bytes.
    static constexpr int LimitKbMin = 1;
    static constexpr int LimitKbMax = 100000;

    QRadioButton* NearestButton;
    QRadioButton* SmoothButton;
    QComboBox* SizeBox;    // index: factor - 1
    QComboBox* TypeBox;    // index: TOutputType
    QSpinBox* QualityBox;  // disabled for lossless WebP
    QCheckBox* LimitCheck; // "ファイルサイズの上限"
    QSpinBox* LimitBox;    // disabled while the check is off
    QDialogButtonBox* Buttons;

private:
    void UpdateEnabled();

    QButtonGroup* scalingGroup_;
    // A limit given in bytes that are no whole KB (from the command line) is
    // kept as long as the box still shows it.
    std::uint64_t givenMaxBytes_ = 0;
};

// Shows the dialog modally over parent; nullopt when the user cancels.
std::optional<TOutputChoice> EditOutputChoice(QWidget* parent, const TOutputChoice& current);
