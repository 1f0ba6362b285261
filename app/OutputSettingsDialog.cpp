/*
 * Builds the output settings dialog and converts between its widgets and a TOutputChoice. The
 * constructor lays out the fields and shows the defaults. SetChoice fills the widgets from a
 * choice and Choice reads one back. UpdateEnabled leaves the quality and limit boxes enabled only
 * where they apply. EditOutputChoice ties these together as one modal round trip. The size limit
 * is shown in whole KB, yet an exact byte count given in is returned unchanged as long as the user
 * leaves its KB value alone.
 */
#include "OutputSettingsDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// The window's own face and character height.
constexpr int FontPixels = 12;
constexpr int FieldWidth = 170;
constexpr int NumberWidth = 90;
// KB here are decimal, matching the command line's k.
constexpr std::uint64_t BytesPerKb = 1000;
// What the limit's box offers when it is first checked.
constexpr int FirstLimitKb = 1000;

int ShownKb(std::uint64_t bytes) {
    // Rounds to the nearest KB, halves up, then clamps into the box's range: 1499 bytes show as 1
    // KB, 1500 as 2 KB, and 0 as 1 KB.
    const std::uint64_t kb = (bytes + BytesPerKb / 2) / BytesPerKb;
    return static_cast<int>(std::clamp<std::uint64_t>(kb, TOutputSettingsDialog::LimitKbMin,
                                                      TOutputSettingsDialog::LimitKbMax));
}

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }
} // namespace

TOutputSettingsDialog::TOutputSettingsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Text("出力の設定"));
    QFont face(Text("ＭＳ Ｐゴシック"));
    face.setPixelSize(FontPixels);
    setFont(face);

    NearestButton = new QRadioButton(Text("最近傍 (そのまま)"));
    SmoothButton = new QRadioButton(Text("なめらか"));
    scalingGroup_ = new QButtonGroup(this);
    // The group makes the two buttons exclusive. Their ids are the TScaling values, though Choice
    // reads SmoothButton directly.
    scalingGroup_->addButton(NearestButton, static_cast<int>(TScaling::Nearest));
    scalingGroup_->addButton(SmoothButton, static_cast<int>(TScaling::Smooth));
    auto* scalingRow = new QHBoxLayout;
    scalingRow->addWidget(NearestButton);
    scalingRow->addWidget(SmoothButton);
    scalingRow->addStretch();

    SizeBox = new QComboBox;
    SizeBox->addItems({Text("600 × 450"), Text("1200 × 900 (2倍)"), Text("1800 × 1350 (3倍)")});
    TypeBox = new QComboBox;
    // In the order of TOutputType.
    TypeBox->addItems({Text("JPEG"), Text("JPEG プログレッシブ"), Text("WebP"), Text("WebP 可逆"),
                       Text("AVIF 4:2:0"), Text("AVIF 4:4:4")});
    for (QComboBox* box : {SizeBox, TypeBox})
        box->setMinimumWidth(FieldWidth);

    QualityBox = new QSpinBox;
    QualityBox->setRange(1, 100);
    LimitCheck = new QCheckBox(Text("ファイルサイズの上限"));
    LimitBox = new QSpinBox;
    LimitBox->setRange(LimitKbMin, LimitKbMax);
    LimitBox->setSuffix(Text(" KB"));
    for (QSpinBox* box : {QualityBox, LimitBox})
        box->setMinimumWidth(NumberWidth);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft);
    form->addRow(Text("拡大のしかた"), scalingRow);
    form->addRow(Text("大きさ"), SizeBox);
    form->addRow(Text("形式"), TypeBox);
    form->addRow(Text("画質"), QualityBox);
    form->addRow(LimitCheck, LimitBox);

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(6);
    layout->addWidget(Buttons);
    // Sized by its contents once, then not resizable.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Connected before the first SetChoice, so from then on both signals keep the enabled state in
    // step.
    connect(TypeBox, &QComboBox::currentIndexChanged, this, &TOutputSettingsDialog::UpdateEnabled);
    connect(LimitCheck, &QCheckBox::toggled, this, &TOutputSettingsDialog::UpdateEnabled);
    // Fills every widget with the defaults, so a dialog used without SetChoice still returns a
    // full choice.
    SetChoice(TOutputChoice{});
}

void TOutputSettingsDialog::SetChoice(const TOutputChoice& choice) {
    const TOutputChoice defaults;
    const auto typeIndex = static_cast<int>(choice.Type);
    const bool smooth = choice.Scaling == TScaling::Smooth;
    (smooth ? SmoothButton : NearestButton)->setChecked(true);
    // The index is factor - 1; a factor outside 1..MaxOutputFactor shows the default size.
    SizeBox->setCurrentIndex(choice.Factor >= 1 && choice.Factor <= MaxOutputFactor ? choice.Factor - 1
                                                                                      : defaults.Factor - 1);
    TypeBox->setCurrentIndex(typeIndex >= 0 && typeIndex < TypeBox->count() ? typeIndex
                                                                             : static_cast<int>(defaults.Type));
    QualityBox->setValue(choice.Quality >= 1 && choice.Quality <= 100 ? choice.Quality : defaults.Quality);
    // The exact byte count is kept so Choice can return it while the box still shows its KB value.
    givenMaxBytes_ = choice.MaxBytes;
    LimitCheck->setChecked(choice.MaxBytes != 0);
    // With no limit the box still gets a value, so checking the box offers 1000 KB.
    LimitBox->setValue(choice.MaxBytes != 0 ? ShownKb(choice.MaxBytes) : FirstLimitKb);
    UpdateEnabled();
}

TOutputChoice TOutputSettingsDialog::Choice() const {
    TOutputChoice choice;
    choice.Factor = SizeBox->currentIndex() + 1;
    choice.Scaling = SmoothButton->isChecked() ? TScaling::Smooth : TScaling::Nearest;
    choice.Type = static_cast<TOutputType>(TypeBox->currentIndex());
    // The quality is returned even while its box is disabled.
    choice.Quality = QualityBox->value();
    // Unchecked means no limit, 0. A limit of 1234567 bytes from SetChoice shows as 1235 KB and
    // comes back as 1234567 if the box still reads 1235. Any other value, or a limit not given in,
    // becomes the box's KB times 1000: 1236 gives 1236000.
    if (!LimitCheck->isChecked())
        choice.MaxBytes = 0;
    else if (givenMaxBytes_ != 0 && LimitBox->value() == ShownKb(givenMaxBytes_))
        choice.MaxBytes = givenMaxBytes_;
    else
        choice.MaxBytes = static_cast<std::uint64_t>(LimitBox->value()) * BytesPerKb;
    return choice;
}

void TOutputSettingsDialog::UpdateEnabled() {
    // Lossless WebP takes no quality; the box keeps its value while disabled.
    QualityBox->setEnabled(TypeBox->currentIndex() != static_cast<int>(TOutputType::WebpLossless));
    LimitBox->setEnabled(LimitCheck->isChecked());
}

std::optional<TOutputChoice> EditOutputChoice(QWidget* parent, const TOutputChoice& current) {
    TOutputSettingsDialog dialog(parent);
    dialog.SetChoice(current);
    // The dialog lives on the stack, so Choice is read before it goes out of scope; a cancel
    // returns nullopt and leaves the caller's choice as it was.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Choice();
}
