/*
 * Tests that the output settings dialog shows each output choice in its controls and reads it
 * back. SetChoice fills the type box, size box, scaling buttons, quality box and size-limit
 * controls, and Choice() builds a TOutputChoice from them, so each test sets through one side and
 * checks the other. The tests also cover the quality box being off for lossless WebP, the
 * conversion between KB and bytes, the fallback to defaults for values out of range, whether every
 * text fits the fixed layout, and EditOutputChoice giving the choice on OK and std::nullopt on
 * Cancel. The modal test works only because OnceShown queues its handler before the blocking call.
 */
#include "OutputSettingsDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The quality test casts each type straight to a TypeBox index, so it assumes the box rows follow
// the enum values in this order.
constexpr TOutputType AllTypes[] = {TOutputType::Jpeg,         TOutputType::JpegProgressive,
                                    TOutputType::WebpLossy,    TOutputType::WebpLossless,
                                    TOutputType::Avif420,      TOutputType::Avif444};

// Expected TypeBox text for each type. The empty string after the switch is reached only for a
// value outside the enum.
QString TypeText(TOutputType type) {
    switch (type) {
    case TOutputType::Jpeg: return QString::fromUtf8("JPEG");
    case TOutputType::JpegProgressive: return QString::fromUtf8("JPEG プログレッシブ");
    case TOutputType::WebpLossy: return QString::fromUtf8("WebP");
    case TOutputType::WebpLossless: return QString::fromUtf8("WebP 可逆");
    case TOutputType::Avif420: return QString::fromUtf8("AVIF 4:2:0");
    case TOutputType::Avif444: return QString::fromUtf8("AVIF 4:4:4");
    }
    return {};
}

// Expected SizeBox texts, indexed by factor - 1, so factor 1 is the first row.
const char* const SizeTexts[] = {"600 × 450", "1200 × 900 (2倍)", "1800 × 1350 (3倍)"};

// Runs handler on the modal dialog once it is up, as the user would.
void OnceShown(const std::function<void(TOutputSettingsDialog&)>& handler) {
    // A zero-delay timer fires only once an event loop runs, which here is the modal dialog's own
    // loop, so this must be called before the call that blocks. The ASSERT_NE inside the lambda
    // returns from the lambda only.
    QTimer::singleShot(0, [handler] {
        auto* dialog = qobject_cast<TOutputSettingsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        handler(*dialog);
    });
}

} // namespace

TEST(OutputSettings, EveryChoiceShowsAsItsTextsAndReadsBack) {
    TOutputSettingsDialog dialog;
    for (const TOutputType type : AllTypes)
        for (int factor = 1; factor <= MaxOutputFactor; ++factor)
            for (const TScaling scaling : {TScaling::Nearest, TScaling::Smooth}) {
                // Quality runs 41 to 43. MaxBytes is 0 only for factor 2, which covers the
                // unchecked limit, while factors 1 and 3 give 50000 and 150000.
                const TOutputChoice choice{factor, scaling, type, 40 + factor, factor == 2 ? 0u : 50000u * factor};
                SCOPED_TRACE(testing::Message() << "type " << static_cast<int>(type) << " factor " << factor
                                                << " scaling " << static_cast<int>(scaling));
                // One dialog is reused for every combination, so each SetChoice must overwrite all
                // state left by the one before.
                dialog.SetChoice(choice);
                EXPECT_EQ(dialog.Choice(), choice);
                EXPECT_EQ(dialog.TypeBox->currentText(), TypeText(type));
                EXPECT_EQ(dialog.SizeBox->currentText(), QString::fromUtf8(SizeTexts[factor - 1]));
                EXPECT_EQ(dialog.SmoothButton->isChecked(), scaling == TScaling::Smooth);
                EXPECT_EQ(dialog.NearestButton->isChecked(), scaling == TScaling::Nearest);
                EXPECT_EQ(dialog.LimitCheck->isChecked(), choice.MaxBytes != 0);
            }
}

TEST(OutputSettings, QualityIsOffForLosslessWebpAndKeptThrough) {
    TOutputSettingsDialog dialog;
    dialog.SetChoice({1, TScaling::Nearest, TOutputType::WebpLossy, 55, 0});
    for (const TOutputType type : AllTypes) {
        SCOPED_TRACE(TypeText(type).toStdString());
        // Changing the index directly goes through the same path as a user's pick, not through
        // SetChoice.
        dialog.TypeBox->setCurrentIndex(static_cast<int>(type)); // as the user picks it
        EXPECT_EQ(dialog.QualityBox->isEnabled(), type != TOutputType::WebpLossless);
        // Disabling the box for lossless WebP must not reset its value, so the AVIF types picked
        // after it still report 55.
        EXPECT_EQ(dialog.Choice().Quality, 55) << "the quality waits for a lossy type";
    }
    // The box must also be disabled when the lossless type arrives through SetChoice, not only
    // when the index changes.
    dialog.SetChoice({1, TScaling::Nearest, TOutputType::WebpLossless, 90, 0});
    EXPECT_FALSE(dialog.QualityBox->isEnabled());
}

TEST(OutputSettings, TheSizeLimitCountsInKbAndKeepsAGivenByteCount) {
    TOutputSettingsDialog dialog;
    dialog.SetChoice({});
    EXPECT_FALSE(dialog.LimitCheck->isChecked());
    EXPECT_FALSE(dialog.LimitBox->isEnabled());
    dialog.LimitCheck->setChecked(true);
    EXPECT_TRUE(dialog.LimitBox->isEnabled());
    dialog.LimitBox->setValue(250);
    // A KB here is 1000 bytes, so 250 gives 250000.
    EXPECT_EQ(dialog.Choice().MaxBytes, 250000u);
    EXPECT_EQ(dialog.LimitBox->minimum(), 1);
    EXPECT_EQ(dialog.LimitBox->maximum(), 100000);

    struct Case {
        const char* name;
        std::uint64_t given;
        int shownKb;
    };
    // The box shows 1500 bytes as 2 (rounded up) and 10 bytes as the minimum of 1, and it clamps
    // 500000000 to the maximum of 100000. In each case Choice() still returns the exact byte count
    // until the box is edited.
    const Case cases[] = {
        {"not a whole KB", 1500, 2},
        {"below one KB", 10, 1},
        {"beyond the box", 500000000, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog.SetChoice({1, TScaling::Nearest, TOutputType::Jpeg, 90, c.given});
        EXPECT_EQ(dialog.LimitBox->value(), c.shownKb);
        EXPECT_EQ(dialog.Choice().MaxBytes, c.given) << "untouched, it stays as given";
        // Once edited, the box decides: 7 gives 7000. Unchecking gives 0 whatever the box holds.
        dialog.LimitBox->setValue(7);
        EXPECT_EQ(dialog.Choice().MaxBytes, 7000u);
        dialog.LimitCheck->setChecked(false);
        EXPECT_EQ(dialog.Choice().MaxBytes, 0u);
    }
}

TEST(OutputSettings, ValuesOutOfRangeShowAsTheDefaults) {
    TOutputSettingsDialog dialog;
    // Factor 0, type 9 and quality 0 are each out of range and fall back to their own defaults,
    // while the valid Smooth scaling is kept.
    dialog.SetChoice({0, TScaling::Smooth, static_cast<TOutputType>(9), 0, 0});
    const TOutputChoice defaults;
    EXPECT_EQ(dialog.Choice(), (TOutputChoice{defaults.Factor, TScaling::Smooth, defaults.Type, defaults.Quality, 0}));
}

TEST(OutputSettings, EveryTextFitsAFixedDialog) {
    TOutputSettingsDialog dialog;
    // The dialog is shown so that its layout has run and the widths and size hints below are real.
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("出力の設定"));
    // Equal minimum and maximum sizes make the dialog fixed in size.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "not resizable";
    EXPECT_EQ(dialog.font().pixelSize(), 12);
    EXPECT_EQ(dialog.LimitCheck->text(), QString::fromUtf8("ファイルサイズの上限"));
    EXPECT_EQ(dialog.NearestButton->text(), QString::fromUtf8("最近傍 (そのまま)"));
    EXPECT_EQ(dialog.SmoothButton->text(), QString::fromUtf8("なめらか"));
    // Only controls that carry text or a value are checked, and all other children are skipped.
    for (QWidget* control : dialog.findChildren<QWidget*>()) {
        if (qobject_cast<QLabel*>(control) == nullptr && qobject_cast<QAbstractButton*>(control) == nullptr &&
            qobject_cast<QComboBox*>(control) == nullptr && qobject_cast<QSpinBox*>(control) == nullptr)
            continue;
        SCOPED_TRACE(control->metaObject()->className());
        EXPECT_GE(control->width(), control->sizeHint().width()) << "its text would be cut";
        // The control's rectangle, mapped into dialog coordinates, must lie wholly inside the
        // dialog.
        EXPECT_TRUE(dialog.rect().contains(QRect(control->mapTo(&dialog, QPoint()), control->size())));
    }
    EXPECT_EQ(dialog.LimitBox->width(), dialog.QualityBox->width()) << "the number boxes line up";
}

TEST(OutputSettings, EditOutputChoiceGivesTheChoiceOnOkAndNothingOnCancel) {
    const TOutputChoice current{2, TScaling::Smooth, TOutputType::Avif420, 70, 0};
    // Index 2 of the size box is factor 3.
    OnceShown([](TOutputSettingsDialog& dialog) {
        dialog.SizeBox->setCurrentIndex(2);
        dialog.Buttons->button(QDialogButtonBox::Ok)->click();
    });
    TOutputChoice changed = current;
    changed.Factor = 3;
    // Only the factor changes. Every other field is carried over from current.
    EXPECT_EQ(EditOutputChoice(nullptr, current), changed);

    OnceShown([](TOutputSettingsDialog& dialog) {
        // The current factor 2 opens as index 1. The change to index 0 must be thrown away on
        // Cancel.
        EXPECT_EQ(dialog.SizeBox->currentIndex(), 1) << "it opens on the current choice";
        dialog.SizeBox->setCurrentIndex(0);
        dialog.Buttons->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_EQ(EditOutputChoice(nullptr, current), std::nullopt);
}
