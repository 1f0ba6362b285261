/*
 * Runs the main window of a photo-layout program. Buttons, menu entries, keys, drops and clicks on
 * the output image all go through Run: it refuses commands held while a tone pass runs, executes
 * the command inside TApplication::Guard, then writes a recovery record if the composition changed
 * and queues a refresh of the optional preview window. The form's widgets reach the free functions
 * that do the work through the TWindowControls bundle from Controls, and edits go through history_
 * so they can be undone. Settings is read at creation and saved whenever folders, output choice or
 * preview placement change.
 */
#include "TForm1.h"

#include "CellEdits.h"
#include "CellRecords.h"
#include "CompositionDocument.h"
#include "CompositionState.h"
#include "DocumentOpener.h"
#include "FitToImage.h"
#include "FontHeight.h"
#include "FrameFitting.h"
#include "FrameReadout.h"
#include "InputPanel.h"
#include "LayoutChoice.h"
#include "OpenPhoto.h"
#include "OutputSettingsDialog.h"
#include "CellRender.h"
#include "Recovery.h"
#include "Rotation.h"
#include "SavePhoto.h"
#include "Settings.h"
#include "TApplication.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "Tone.h"
#include "TImage.h"
#include "TPreviewWindow.h"
#include "Trimming.h"
#include "ViewSwitch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDropEvent>
#include <QHelpEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QToolTip>
#include <QUrl>

// Set once the constructor has finished setting up; the destructor clears it only while it still
// points at this form, so another form's pointer is not wiped.
TForm1* Form1 = nullptr;

namespace {

// The local files among the dropped items; anything else is not ours.
QStringList LocalFiles(const QMimeData* data) {
    QStringList files;
    // A null MIME payload gives an empty list, which the drag and drop handlers treat as nothing
    // to open.
    if (data != nullptr)
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                files.append(url.toLocalFile());
    return files;
}

// The least move that puts the rectangle inside the available area of the
// screen it lies on (its top-left corner first, where it is larger).
QPoint InsideScreen(const QRect& designed) {
    // The screen under the rectangle's centre decides; with none there the primary screen is used,
    // and with no screen at all the place is left as designed.
    const QScreen* screen = QGuiApplication::screenAt(designed.center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return designed.topLeft();
    const QRect free = screen->availableGeometry();
    // Clamped to the right edge first, then to the left, so the left edge wins: with a free area
    // 0..1919 and a 400-wide window at 1800, x = max(min(1800, 1520), 0) = 1520; a 2000-wide
    // window gives max(-80, 0) = 0.
    const int x = std::max(std::min(designed.left(), free.right() + 1 - designed.width()), free.left());
    const int y = std::max(std::min(designed.top(), free.bottom() + 1 - designed.height()), free.top());
    return {x, y};
}

// How far the pointer may move between press and release for a click.
constexpr int ClickSlack = 4;

} // namespace

// The window is placed after setupUi and ApplyFontHeights, using the width and height the form has
// at that point.
TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    ApplyFontHeights(*this);
    if (auto* app = TApplication::Instance())
        app->SetMainForm(this);
    // Placed as designed, not centred by the window manager, moved only as
    // far as keeps it inside the screen's free area.
    move(InsideScreen(QRect(property("Left").toInt(), property("Top").toInt(), width(), height())));
    AddShortcuts();
    // The frame tells its readout, the command buttons their keys and undo hints.
    SelShape1->installEventFilter(this);
    // The output picture takes clicks and drags on its cells.
    Image1->installEventFilter(this);
    // Several files may be chosen at once; BitBtn2Click sends more than one photo to FillCells.
    OpenDialog1->SetMultiple(true);
    // Each command's control, found by its object name, gets this form's filter, which gives it a
    // tool tip with keys and undo hints.
    for (const TCommand& command : Commands())
        if (command.Control != nullptr)
            findChild<QWidget*>(QLatin1String(command.Control))->installEventFilter(this);
    // Set after all setup, so any OnCreate handler finds the form complete through Form1.
    Form1 = this;
    emit OnCreate();
}

TForm1::~TForm1() {
    // OnDestroy goes out while Form1 still points here, so its handlers can still reach the form.
    emit OnDestroy();
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::closeEvent(QCloseEvent* event) {
    // caHide is the default; only an OnClose handler that sets caNone keeps the window open, as
    // FormClose does while a tone pass holds the close.
    TCloseAction action = caHide;
    emit OnClose(this, action);
    if (action == caNone)
        event->ignore();
    else
        event->accept();
}

void TForm1::FormCreate() {
    TApplication::Guard([this] {
        // Loaded first so the scaling below comes from the file, or from the defaults when the
        // file cannot be read.
        LoadSettings();
        Composition.Scaling = Settings.Output.Scaling;
        Composition.LayoutKind = 0;
        Composition.PositionStep = 0;

        // The first layout's thumbnail: a 120 by 90 outline with its number, then
        // DrawDenseThumbnail on the same image.
        TCanvas* canvas = gbImage->Canvas();
        canvas->Pen.Color = clBlack;
        canvas->Rectangle(0, 0, 120, 90);
        canvas->TextOut(55, 35, "1");
        DrawDenseThumbnail(*gbImage, 0, 1);

        Label4->SetCaption(QStringLiteral("６００×４５０"));
        SpeedButton2->setVisible(false);
        InitCellRects();
        Composition.Source = {};
        Composition.Cells.clear();
        // Cells are counted from 1 in this file; 0 means no cell, as pressedCell_ and FilledCellAt
        // use it.
        Composition.CurrentCell = 1;
        Composition.PositionStep = 0;
        RequestView(Controls(), TView::Input);

        // The working bitmap is made last, 3200 by 3200; UpdatePreview returns early while it does
        // not exist.
        Composition.WorkBitmap = std::make_unique<TBitmap>();
        Composition.WorkBitmap->SetWidth(3200);
        Composition.WorkBitmap->SetHeight(3200);
    });
}

// The recovery record is removed only when this form keeps recovery records at all; the working
// bitmap is released last.
void TForm1::FormDestroy() {
    // A clean quit leaves nothing to offer back.
    if (keepsRecovery_)
        RemoveRecovery();
    Composition.WorkBitmap.reset();
}

void TForm1::FormClose(QObject*, TCloseAction& Action) {
    // A tone pass that is still running holds the close; closeEvent then ignores the event.
    if (tonePass_.HoldClose())
        Action = caNone;
}

void TForm1::inputimgClick() { RequestView(Controls(), TView::Input); }

void TForm1::outputimgClick() { RequestView(Controls(), TView::Output); }

void TForm1::Image8Click() { ShowRequestedView(Controls()); }

// The help page is looked up in help/ beside the executable, not in the working folder.
void TForm1::Image10Click() {
    const QString folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    OpenDocument(folder + QStringLiteral("help/frame.htm"));
}

// A fresh bundle of the form's widget pointers on each call; the free functions that do the work
// receive it instead of the form.
TWindowControls TForm1::Controls() {
    TWindowControls c;
    c.Panel1 = Panel1;
    c.Panel2 = Panel2;
    c.Image1 = Image1;
    c.Image2 = Image2;
    c.Img1 = Img1;
    c.gbImage = gbImage;
    c.Image5 = Image5;
    c.Image6 = Image6;
    c.SelShape1 = SelShape1;
    c.SpeedButton2 = SpeedButton2;
    c.Label4 = Label4;
    c.ProgressBar1 = ProgressBar1;
    c.ScrollBar1 = ScrollBar1;
    c.CheckBox1 = CheckBox1;
    c.OpenDialog1 = OpenDialog1;
    c.SaveDialog1 = SaveDialog1;
    return c;
}

bool TForm1::HeldOff(TCommandId id) const {
    // Only commands marked HeldDuringPass are refused, and only while tonePass_ runs; every other
    // command goes ahead during a pass.
    return Command(id).HeldDuringPass && tonePass_.Running();
}

// A refused command does nothing and writes no recovery; otherwise the recovery record and the
// preview come after the command, so both reflect its result.
void TForm1::Run(TCommandId id, const std::function<void()>& command) {
    if (HeldOff(id))
        return;
    TApplication::Guard(command);
    KeepRecovery();
    SchedulePreview();
}

void TForm1::KeepRecovery() {
    if (!keepsRecovery_)
        return;
    // Compared with the last written record, so a command that changed nothing costs no write;
    // kept_ moves on only after a write succeeds.
    const TCompositionRecord now = CurrentComposition();
    if (now == kept_)
        return;
    try {
        WriteRecovery(now);
        kept_ = now;
    } catch (const std::exception&) {
        // Tried again at the next change; the work itself is not at stake.
    }
}

namespace {
TForm1::TRecoveryAnswerer& RecoveryAnswerer() {
    // Empty unless a replacement is set through SetRecoveryAnswerer; then it answers the question
    // in place of the message box.
    static TForm1::TRecoveryAnswerer answerer;
    return answerer;
}
} // namespace

void TForm1::SetRecoveryAnswerer(TRecoveryAnswerer answerer) { RecoveryAnswerer() = std::move(answerer); }

void TForm1::OfferRecovery() {
    std::optional<TCompositionRecord> left = ReadRecovery();
    // No record, or one without cells, asks nothing and leaves the file as it is.
    if (!left || left->Cells.empty())
        return;
    const QString question = QStringLiteral("前回、保存されないまま終わった構成があります。元に戻しますか？");
    // Yes is the default button, so Enter restores.
    const bool restore = RecoveryAnswerer()
                             ? RecoveryAnswerer()(question)
                             : QMessageBox::question(this, TApplication::Instance() ? TApplication::Instance()->Title() : QString(),
                                                     question, QMessageBox::Yes | QMessageBox::No,
                                                     QMessageBox::Yes) == QMessageBox::Yes;
    if (!restore) {
        // Declining deletes the record, so the same composition is not offered again.
        RemoveRecovery();
        return;
    }
    // Restored as an Open command, so it is refused during a tone pass when Open is held, and is
    // followed by a recovery write and a preview refresh.
    Run(TCommandId::Open, [this, &left] { history_.Restore(Controls(), *left); });
}

void TForm1::BitBtn2Click() {
    Run(TCommandId::Open, [this] {
        // The remembered folder and SaveSettings go with the dialog; the chooser sends a
        // composition document to OpenComposition, one photo to OpenOnePhoto and several to
        // FillCells, and only the first name decides whether it is a document.
        OpenPhoto(Controls(), {Settings.LastOpenFolder, SaveSettings}, [this](const QStringList& files) {
            if (IsDocumentName(files.constFirst()))
                return OpenComposition(files.constFirst());
            return files.size() == 1 ? OpenOnePhoto(files.constFirst()) : FillCells(files);
        });
    });
}

void TForm1::BitBtn1Click() {
    Run(TCommandId::Save, [this] {
        // Render stays empty at factor 1; above that it rebuilds the picture at the factor, and
        // the first cell whose photo cannot be used stops the save with ESourceFault naming that
        // photo.
        TSaveRequest request{Settings.Output, {}};
        // Larger sizes are made again from the cells' photos.
        if (request.Choice.Factor > 1)
            request.Render = [this, factor = request.Choice.Factor] {
                TRenderedComposition made =
                    RenderComposition({Composition.LayoutKind, Composition.Cells}, factor, *ProgressBar1);
                if (!made.FaultyCells.empty()) {
                    const TPhotoSource& source =
                        Composition.Cells[static_cast<size_t>(made.FaultyCells.front())].Source;
                    throw ESourceFault(CheckSource(source), source.Path);
                }
                return std::move(made.Picture);
            };
        // TellSaved runs only when SavePhoto returns a saved file; a cancelled dialog gives no
        // value.
        if (const std::optional<TSaved> saved = SavePhoto(Controls(), {Settings.LastSaveFolder, SaveSettings}, request))
            TellSaved(*saved);
    });
}

void TForm1::TellSaved(const TSaved& saved) {
    // In the title bar for a few seconds: the size is what a size limit is about.
    const QString title = windowTitle();
    // Size in KB of 1000 bytes, rounded up: 1501 bytes show as 2 KB, 1000 as 1 KB.
    setWindowTitle(QStringLiteral("%1 — %2 を保存しました (%3 KB)")
                       .arg(title, QFileInfo(saved.Name).fileName())
                       .arg((saved.Bytes + 999) / 1000));
    // Puts back the title captured above; the timer is tied to this form, so it does nothing once
    // the form is gone.
    QTimer::singleShot(5000, this, [this, title] { setWindowTitle(title); });
}

// Thin wrappers that hand the form's scroll bar, check box and progress bar to the tone functions.
int TForm1::ClampToByte(double x) { return ::ClampToByte(x); }

void TForm1::EnhanceContrast(TBitmap& bitmap) { ::EnhanceContrast(bitmap, *ScrollBar1, *ProgressBar1); }

void TForm1::AdjustBrightness(TBitmap& bitmap) {
    ::AdjustBrightness(bitmap, *CheckBox1, *ProgressBar1);
}

void TForm1::TonePass(TCommandId id, TPhotoStepRecord record, const std::function<void(TBitmap&)>& pass) {
    // The step goes into history_ under the command's name, with the record giving its kind and
    // value.
    tonePass_.Run([this, id, record, &pass] { history_.TonePass(Controls(), pass, Command(id).Name, record); });
}

void TForm1::BitBtn5Click() {
    // The contrast step records the scroll bar's value at the time of the click.
    TonePass(TCommandId::Contrast, {TPhotoStepKind::Contrast, ScrollBar1->value()},
             [this](TBitmap& photo) { EnhanceContrast(photo); });
}

void TForm1::BitBtn4Click() {
    TonePass(TCommandId::Brighten, {TPhotoStepKind::Brighten, 0}, [this](TBitmap& photo) {
        // AdjustBrightness reads CheckBox1 for the direction: cleared here to brighten, set in
        // BitBtn6Click to darken.
        CheckBox1->setChecked(false);
        AdjustBrightness(photo);
    });
}

void TForm1::BitBtn6Click() {
    TonePass(TCommandId::Darken, {TPhotoStepKind::Darken, 0}, [this](TBitmap& photo) {
        CheckBox1->setChecked(true);
        AdjustBrightness(photo);
    });
}

// A turn services no messages; it only has to wait for a tone pass that
// dispatched its click.
void TForm1::BitBtn7Click() {
    Run(TCommandId::TurnRight, [this] { history_.Turn(Controls(), TTurnDirection::Right); });
}

void TForm1::BitBtn8Click() {
    Run(TCommandId::TurnLeft, [this] { history_.Turn(Controls(), TTurnDirection::Left); });
}

void TForm1::SpeedButton1Click() {
    Run(TCommandId::NextLayout, [this] { ChooseNextLayout(Controls()); });
}

void TForm1::SpeedButton2Click() {
    Run(TCommandId::NextPosition, [this] { ChooseNextPosition(Controls()); });
}

void TForm1::BitBtn3Click() {
    Run(TCommandId::Trim, [this] { history_.Trim(Controls()); });
}

void TForm1::Undo() {
    // Undo and Redo go through Run like any other command, so they too are refused during a pass
    // when marked HeldDuringPass.
    Run(TCommandId::Undo, [this] { history_.Undo(Controls()); });
}

void TForm1::Redo() {
    Run(TCommandId::Redo, [this] { history_.Redo(Controls()); });
}

void TForm1::EditCurrentCell() {
    // Outside the input view the current cell is edited; in it, with no focused button, the key
    // does nothing.
    if (InputViewShown(Controls())) {
        // Enter keeps pressing the focused button.
        if (auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget()))
            button->click();
        return;
    }
    Run(TCommandId::EditCell, [this] {
        // OpenOnePhoto is passed so the cell's photo is loaded the same way as an opened file.
        EditCell(Controls(), Composition.CurrentCell, [this](const QString& photo) { return OpenOnePhoto(photo); });
    });
}

void TForm1::SaveComposition() {
    Run(TCommandId::SaveComposition, [this] {
        TSaveDialog dialog(this);
        dialog.SetFilter(QStringLiteral("Tolvane 構成|*.tolvane"));
        // The folder last used for saving pictures is also the starting folder for compositions.
        if (!Settings.LastSaveFolder.isEmpty())
            dialog.SetInitialDir(QFile::decodeName(Settings.LastSaveFolder));
        if (!dialog.Execute())
            return;
        QString name = dialog.FileName();
        // A name typed without the document suffix gets .tolvane appended.
        if (!IsDocumentName(name))
            name += QStringLiteral(".tolvane");
        SaveDocument(name, CurrentComposition());
    });
}

void TForm1::MakePreviewWindow() {
    // Made once, on the first toggle, as a child of this form; placement changes and hiding are
    // written to the settings file at once.
    preview_ = new TPreviewWindow(this);
    const auto remember = [] {
        try {
            SaveSettings();
        } catch (const std::exception&) {
            // Kept for this run.
        }
    };
    // Each Moved signal stores its frame and writes the settings file.
    connect(preview_, &TPreviewWindow::Moved, this, [remember](QRect frame) {
        Settings.PreviewGeometry = frame;
        remember();
    });
    connect(preview_, &TPreviewWindow::Hidden, this, [this, remember] {
        // Not when the window itself goes: the next start shows it again.
        if (isVisible()) {
            Settings.PreviewShown = false;
            remember();
        }
    });
    // A change of pixel ratio makes the picture again at the new density.
    connect(preview_, &TPreviewWindow::RatioChanged, this, [this](qreal) { SchedulePreview(); });
}

void TForm1::TogglePreview() {
    Run(TCommandId::Preview, [this] {
        if (preview_ == nullptr)
            MakePreviewWindow();
        if (preview_->isVisible()) {
            preview_->hide();
            return;
        }
        // Where it was last, else beside the window.
        const QRect placed = Settings.PreviewGeometry;
        // The default, empty PreviewGeometry is invalid, so a first show lands 8 pixels right of
        // the main window's top-right corner; either place is then pulled inside the screen.
        const QPoint at = placed.isValid() ? placed.topLeft() : frameGeometry().topRight() + QPoint(8, 0);
        preview_->move(InsideScreen(QRect(at, preview_->frameGeometry().size())));
        preview_->show();
        // Shown is saved here; hiding saves it through the Hidden handler.
        Settings.PreviewShown = true;
        try {
            SaveSettings();
        } catch (const std::exception&) {
            // Kept for this run.
        }
        // Drawn at once rather than queued, since the window has just appeared.
        UpdatePreview();
    });
}

bool TForm1::PreviewShown() const { return preview_ != nullptr && preview_->isVisible(); }

void TForm1::SchedulePreview() {
    // Many changes before the event loop runs give one update: the flag stops further queueing
    // until UpdatePreview clears it.
    if (!PreviewShown() || previewQueued_)
        return;
    previewQueued_ = true;
    QMetaObject::invokeMethod(this, [this] { UpdatePreview(); }, Qt::QueuedConnection);
}

void TForm1::UpdatePreview() {
    // Cleared first, so a change made during the update can queue the next one.
    previewQueued_ = false;
    if (!PreviewShown() || !Composition.WorkBitmap)
        return;
    const TBitmap& photo = *Composition.WorkBitmap;
    // proxy_ is remade from the photo only when the bitmap's image has a new cache key or proxy_
    // is empty.
    if (photo.Image().cacheKey() != proxyKey_ || proxy_.Empty()) {
        proxy_.Make(photo);
        proxyKey_ = photo.Image().cacheKey();
    }
    // Layout 0 previews its first cell whatever is current; other layouts preview the current
    // cell.
    const int cell = Composition.LayoutKind == 0 ? LayoutCells(0).front().Cell : Composition.CurrentCell;
    preview_->SetPicture(previewMaker_.Make(Image1->PictureBitmap()->Image(), CellEntry(cell).Output, proxy_,
                                            TrimmingCrop(Controls()), preview_->DevicePixelRatio()));
}

void TForm1::EditOutputSettings() {
    Run(TCommandId::OutputSettings, [this] {
        const std::optional<TOutputChoice> chosen = EditOutputChoice(this, Settings.Output);
        if (!chosen)
            return;
        Settings.Output = *chosen;
        // The composition's scaling follows the chosen output, as FormCreate set it from the file.
        Composition.Scaling = chosen->Scaling;
        try {
            SaveSettings();
        } catch (const std::exception&) {
            // Kept for this run; the file could not be written.
        }
    });
}

void TForm1::contextMenuEvent(QContextMenuEvent* event) { ShowContextMenu(event->globalPos()); }

void TForm1::ShowContextMenu(const QPoint& globalPos) {
    QMenu menu(this);
    // Each entry is disabled while its command is held and shows the first of its keys.
    const auto add = [this, &menu](TCommandId id, const QString& text, bool enabled, auto slot) {
        QAction* action = menu.addAction(text, this, slot);
        action->setEnabled(enabled && !HeldOff(id));
        if (!Command(id).Keys.isEmpty())
            action->setShortcut(QKeySequence(Command(id).Keys.constFirst(), QKeySequence::PortableText));
        return action;
    };
    const QString undo = Command(TCommandId::Undo).Name;
    const QString redo = Command(TCommandId::Redo).Name;
    // Taking a step back from here shows the view the step changes.
    add(TCommandId::Undo, history_.CanUndo() ? undo + QStringLiteral(": ") + history_.UndoName() : undo,
        history_.CanUndo(), [this] {
            // Which view to show is read before undoing, while history_ still describes the step
            // being undone.
            const bool photo = history_.UndoOnPhoto();
            Undo();
            RequestView(Controls(), photo ? TView::Input : TView::Output);
        });
    add(TCommandId::Redo, history_.CanRedo() ? redo + QStringLiteral(": ") + history_.RedoName() : redo,
        history_.CanRedo(), [this] {
            const bool photo = history_.RedoOnPhoto();
            Redo();
            RequestView(Controls(), photo ? TView::Input : TView::Output);
        });
    menu.addSeparator();
    QAction* preview = add(TCommandId::Preview, Command(TCommandId::Preview).Name, true, [this] { TogglePreview(); });
    preview->setCheckable(true);
    preview->setChecked(PreviewShown());
    // Saving a composition is offered only when there are cells.
    add(TCommandId::SaveComposition, Command(TCommandId::SaveComposition).Name + QStringLiteral("..."),
        !Composition.Cells.empty(), [this] { SaveComposition(); });
    add(TCommandId::OutputSettings, Command(TCommandId::OutputSettings).Name + QStringLiteral("..."), true,
        [this] { EditOutputSettings(); });
    menu.exec(globalPos);
}

bool TForm1::OutputMouse(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->type() == QEvent::MouseButtonPress && event->button() == Qt::LeftButton) {
        // A press only records its cell, 0 outside filled cells, and its point; returning false
        // lets Image1 handle it as well.
        pressedCell_ = FilledCellAt(at.x(), at.y());
        pressedAt_ = at;
        return false;
    }
    // Releases count only after a left press on a filled cell.
    if (event->type() != QEvent::MouseButtonRelease || event->button() != Qt::LeftButton || pressedCell_ == 0)
        return false;
    // Cleared at once, so a later release without a new press does nothing.
    const int from = std::exchange(pressedCell_, 0);
    // Within ClickSlack of the press, measured as Manhattan length, it is a click: moving 3 right
    // and 1 down (4) still edits the pressed cell.
    if ((at - pressedAt_).manhattanLength() <= ClickSlack) {
        Run(TCommandId::EditCell, [this, from] {
            EditCell(Controls(), from, [this](const QString& photo) { return OpenOnePhoto(photo); });
        });
        return true;
    }
    const int to = FilledCellAt(at.x(), at.y());
    // Releasing on another filled cell swaps the two under the Trim command's id, so the swap is
    // held whenever trimming is; any other release is swallowed.
    if (to != 0 && to != from)
        Run(TCommandId::Trim, [this, from, to] { history_.Swap(Controls(), from, to); });
    return true;
}

void TForm1::SelShape1MouseMove(QObject*, Qt::KeyboardModifiers, int, int) {
    // Keeps the frame's proportion within Panel2 while it moves.
    TApplication::Guard([this] { KeepFrameProportion(*SelShape1, *Panel2); });
}

// Additions beside the window's commands: drop, keys and tool tips, each
// through the command's own handler.

void TForm1::AddShortcuts() {
    const auto add = [this](const QKeySequence& key, auto action) {
        // Window-wide shortcuts with auto-repeat, so holding a key repeats the command or the
        // nudge.
        auto* shortcut = new QShortcut(key, this, action, Qt::WindowShortcut);
        shortcut->setAutoRepeat(true);
    };
    for (const TCommand& command : Commands())
        for (const QString& key : command.Keys)
            add(QKeySequence(key, QKeySequence::PortableText), [this, handler = command.Handler] {
                // The command's handler is invoked directly on this form, not queued.
                QMetaObject::invokeMethod(this, handler, Qt::DirectConnection);
            });
    // The frame's nudges: a pixel, or ten with Shift.
    struct Arrow {
        Qt::Key key;
        int dx;
        int dy;
    };
    for (const Arrow a : {Arrow{Qt::Key_Left, -1, 0}, Arrow{Qt::Key_Right, 1, 0},
                          Arrow{Qt::Key_Up, 0, -1}, Arrow{Qt::Key_Down, 0, 1}}) {
        add(QKeySequence(a.key), [this, a] { MoveFrameByKey(a.dx, a.dy, Qt::NoModifier); });
        add(QKeySequence(Qt::SHIFT | a.key),
            [this, a] { MoveFrameByKey(10 * a.dx, 10 * a.dy, Qt::ShiftModifier); });
    }
}

QList<QWidget*> TForm1::HeldControls() const {
    // Only the controls of commands held during a pass; commands without a control are left out.
    QList<QWidget*> controls;
    for (const TCommand& command : Commands())
        if (command.HeldDuringPass && command.Control != nullptr)
            controls.append(findChild<QWidget*>(QLatin1String(command.Control)));
    return controls;
}

void TForm1::MoveFrameByKey(int dx, int dy, Qt::KeyboardModifiers shift) {
    // A hidden frame is not moved: the user would not see what trimming takes.
    if (!SelShape1->isVisible())
        return;
    // The proportion is applied at the pointer's current place first, as a mouse move would, and
    // only then is the frame shifted.
    const QPoint pointer = SelShape1->mapFromGlobal(QCursor::pos());
    SelShape1MouseMove(SelShape1, shift, pointer.x(), pointer.y());
    SelShape1->MoveBy(dx, dy);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    // Accepted only when Open is not held and the data carry at least one local file; otherwise
    // the drag is refused.
    if (!HeldOff(TCommandId::Open) && !LocalFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TForm1::dropEvent(QDropEvent* event) {
    const QStringList files = LocalFiles(event->mimeData());
    // Checked again at the drop, since a tone pass may have started during the drag.
    if (HeldOff(TCommandId::Open) || files.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Opened once the drop has been answered, so the drag's source is not kept
    // waiting on the decoding.
    QMetaObject::invokeMethod(
        this, [this, files] { OpenNamedFiles(files); }, Qt::QueuedConnection);
}

bool TForm1::OpenNamedFile(const QString& fileName) { return OpenNamedFiles({fileName}); }

bool TForm1::OpenOnePhoto(const QString& fileName) {
    // Uses the same remembered open folder and save callback as the open dialog.
    return OpenPhotoFile(Controls(), {Settings.LastOpenFolder, SaveSettings}, fileName);
}

bool TForm1::FillCells(const QStringList& photos) {
    const QStringList left =
        history_.Fill(Controls(), photos, [this](const QString& photo) { return OpenOnePhoto(photo); });
    if (!left.isEmpty()) {
        KeepRecovery(); // before the message, which waits for the user
        QStringList names;
        for (const QString& photo : left)
            names.append(QFileInfo(photo).fileName());
        ReportException(Exception(
            QStringLiteral("空いているセルが足りないため、次の写真は入れていません: %1。").arg(names.join(QStringLiteral("、"))).toStdString()));
    }
    // True when at least one photo went in: five photos and three empty cells leave two, which are
    // named in the message, and give true.
    return left.size() < photos.size();
}

bool TForm1::OpenNamedFiles(const QStringList& fileNames) {
    if (fileNames.isEmpty())
        return false;
    bool opened = false;
    // opened is captured by reference and set inside Run; when Run refuses the command it stays
    // false.
    Run(TCommandId::Open, [this, &fileNames, &opened] {
        if (IsDocumentName(fileNames.constFirst()))
            opened = OpenComposition(fileNames.constFirst());
        else if (fileNames.size() == 1)
            opened = OpenOnePhoto(fileNames.constFirst());
        else
            opened = FillCells(fileNames);
    });
    return opened;
}

bool TForm1::OpenComposition(const QString& fileName) {
    TCompositionRecord record;
    try {
        // An unreadable or foreign file is reported and leaves the current composition untouched.
        record = ReadDocument(fileName);
    } catch (const Exception& refused) { // not a document, or not readable
        ReportException(refused);
        return false;
    }
    // Cells whose photo is missing or changed stay white; the composition still counts as opened,
    // so true is returned.
    const std::vector<int> faulty = history_.Restore(Controls(), record);
    if (!faulty.empty()) {
        KeepRecovery();
        QStringList names;
        for (const int i : faulty)
            names.append(record.Cells[static_cast<size_t>(i)].Source.Path);
        ReportException(Exception(
            QStringLiteral("次の写真が見つからないか変更されているため、そのセルは白のままです: %1。")
                .arg(names.join(QStringLiteral("、")))
                .toStdString()));
    }
    return true;
}

void TForm1::OpenStartPhoto(const QString& fileName) {
    // The frame's place is saved first and put back when the file does not open, so a failed start
    // keeps the designed frame.
    const QRect frame = SelShape1->geometry();
    if (!OpenNamedFile(fileName))
        SelShape1->setGeometry(frame);
}

QString TForm1::ShownToolTip(const QWidget* control) const {
    if (control == SelShape1) {
        // The frame's tool tip reads its size against the working bitmap's width, Image2's width
        // and the current cell's rectangle.
        const TFrameReadout readout =
            ReadFrame(SelShape1->geometry(), Composition.WorkBitmap->Width(), Image2->width(),
                      Composition.CellRects[static_cast<size_t>(Composition.CurrentCell)]);
        return FrameReadoutText(readout);
    }
    const TCommand* command = CommandOfControl(control->objectName());
    if (command == nullptr)
        return {};
    // A command with neither keys nor an undo hint returns no text, leaving its control to Qt's
    // own tool tip.
    const QString hint = UndoHint(*command);
    if (command->Keys.isEmpty() && hint.isEmpty())
        return {};
    QString tip = control->toolTip();
    // Only the first key is shown.
    if (!command->Keys.isEmpty())
        tip += QStringLiteral(" (%1)").arg(command->Keys.first());
    // A button without a hint of its own (the turns) shows the undo lines alone.
    return tip.isEmpty() ? hint.mid(1) : tip + hint;
}

QString TForm1::UndoHint(const TCommand& command) const {
    // Commands that cannot be undone get no hint; Step commands always can, while tone passes
    // depend on whether history_ can keep the photo for the next pass.
    if (command.Undoing == TUndoing::None)
        return {};
    const TCommand& undo = Command(TCommandId::Undo);
    const TCommand& redo = Command(TCommandId::Redo);
    const QString keys = QStringLiteral("\n%1: %2　%3: %4")
                             .arg(undo.Name, undo.Keys.join(QStringLiteral(" / ")), redo.Name,
                                  redo.Keys.join(QStringLiteral(" / ")));
    if (command.Undoing == TUndoing::Step)
        return keys;
    // NotKept falls out of the switch to the warning that this pass cannot be undone.
    switch (history_.NextTonePass(*Composition.WorkBitmap)) {
    case TToneKeeping::Kept:
        return keys;
    case TToneKeeping::DropsOldest:
        return keys + QStringLiteral("\nメモリの都合で、いちばん古い手順は元に戻せなくなります");
    case TToneKeeping::NotKept:
        break;
    }
    return QStringLiteral("\nメモリが足りないため、この操作は元に戻せません");
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // Frame moves and resizes only queue a preview and then pass on.
    if (watched == SelShape1 && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        SchedulePreview();
    // Presses and releases on Image1 go to OutputMouse, whose answer decides whether Image1 still
    // sees them.
    if (watched == Image1 && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease))
        return OutputMouse(static_cast<QMouseEvent*>(event));
    if (event->type() == QEvent::ToolTip && watched->isWidgetType()) {
        auto* control = static_cast<QWidget*>(watched);
        const QString text = ShownToolTip(control);
        // An empty text leaves the tool tip to Qt's default handling.
        if (!text.isEmpty()) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text, control);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
