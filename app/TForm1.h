#pragma once
#include "CellRecord.h"
#include "CommandTable.h"
#include "EditHistory.h"
#include "PassGuard.h"
#include "PhotoProxy.h"
#include "PreviewPicture.h"
#include "SavePhoto.h"
#include "WindowControls.h"
#include "ui_form1.h"

#include <QWidget>

class TPreviewWindow;

enum TCloseAction { caNone, caHide, caFree, caMinimize };

// The main window. Its controls and the binding of its handlers come from its
// stored description (form1.ui); the handlers delegate to the operations.
class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls the operations act on.
    TWindowControls Controls();

    // Opens a file named without the open dialog (dropped on the window, or
    // given on the command line) by the dialog's road; true when it opened.
    bool OpenNamedFile(const QString& fileName);
    // The photo of the command line: opened as a dropped one; one that does
    // not open leaves the window as it started, frame included.
    void OpenStartPhoto(const QString& fileName);
    // Files named together (chosen in the dialog, dropped, on the command
    // line): one photo opens as ever, several fill the layout's empty cells,
    // a composition document is restored. True when anything opened.
    bool OpenNamedFiles(const QStringList& fileNames);
    // Restores a saved composition; a document that is not one is refused
    // with a message and changes nothing.
    bool OpenComposition(const QString& fileName);

    // The composition in progress is kept on the disk after every change,
    // to be offered back after a crash, and removed by a clean quit. Only
    // the program's own window keeps it, not the tests' windows.
    void SetKeepsRecovery(bool keeps) { keepsRecovery_ = keeps; }
    // At start: offers a composition an earlier run left behind, in a
    // message box; tests answer instead (an empty answerer restores it).
    void OfferRecovery();
    using TRecoveryAnswerer = std::function<bool(const QString& question)>;
    static void SetRecoveryAnswerer(TRecoveryAnswerer answerer);

    // The tone passes, reading their parameters from the window's controls.
    int ClampToByte(double x);
    void EnhanceContrast(TBitmap& bitmap);
    void AdjustBrightness(TBitmap& bitmap);

signals:
    void OnCreate();
    void OnDestroy();
    void OnClose(QObject* Sender, TCloseAction& Action);

public slots:
    void FormCreate();
    void FormDestroy();
    void FormClose(QObject* Sender, TCloseAction& Action);

    void inputimgClick();
    void outputimgClick();
    void Image8Click();
    void Image10Click();

    void BitBtn2Click();
    void BitBtn1Click();
    void BitBtn5Click();
    void BitBtn4Click();
    void BitBtn6Click();
    void BitBtn7Click();
    void BitBtn8Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void BitBtn3Click();
    void SelShape1MouseMove(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y);

    // Takes back the last tone pass, turn or trimming (Ctrl+Z), or does the
    // last one taken back again (Ctrl+Shift+Z, Ctrl+Y); held off during a pass.
    void Undo();
    void Redo();

    // Takes up the current cell again (Enter in the output view); in the
    // input view Enter presses the focused button as ever.
    void EditCurrentCell();
    // Saves the composition as a document (Ctrl+Shift+S).
    void SaveComposition();
    // Shows or hides the live preview (Ctrl+Shift+P).
    void TogglePreview();
    // The output settings (Ctrl+,).
    void EditOutputSettings();
    // The views' menu: undo and redo with the steps' names, the preview,
    // saving the composition, the output settings.
    void ShowContextMenu(const QPoint& globalPos);

    // The tool tip the window shows for a control: the frame's readout of
    // what a trimming would take, a button's hint with its shortcut; empty
    // for the others, which show their own.
    QString ShownToolTip(const QWidget* control) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    // A local file dropped on the window opens as if chosen in the open dialog.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool HeldOff(TCommandId id) const;
    // Runs a command through the error report, unless a tone pass holds it off.
    void Run(TCommandId id, const std::function<void()>& command);
    void TonePass(TCommandId id, TPhotoStepRecord record, const std::function<void(TBitmap&)>& pass);
    void AddShortcuts();
    // The buttons of the commands a tone pass holds off.
    QList<QWidget*> HeldControls() const;
    // The lines a command's tool tip ends with, each after a line break: how
    // the command is taken back, or that it cannot be.
    QString UndoHint(const TCommand& command) const;
    // The arrow keys' step: the proportion kept first, as on a mouse move.
    void MoveFrameByKey(int dx, int dy, Qt::KeyboardModifiers shift);
    // A click on a filled cell of the output picture takes it up again, a
    // drag from one onto another swaps their photos.
    bool OutputMouse(QMouseEvent* event);
    // Keeps the composition in progress on the disk when it changed.
    void KeepRecovery();
    // Opens one photo by the dialog's road.
    bool OpenOnePhoto(const QString& fileName);
    bool FillCells(const QStringList& photos);
    bool PreviewShown() const;
    // The live preview: made again from the reduced photo once the events
    // in hand are done, so a drag's moves never queue up behind it.
    void SchedulePreview();
    void UpdatePreview();
    void MakePreviewWindow();
    // Tells the saved file's name and size for a while.
    void TellSaved(const TSaved& saved);

    // Holds off opening, turning, tone passes and trimming, and closing the
    // window, while a tone pass services messages.
    TPassGuard tonePass_{[this] { return HeldControls(); }, [this] { close(); }};
    // The steps that can be taken back: the photo's since it was opened, and
    // the output picture's.
    TEditHistory history_;

    bool keepsRecovery_ = false;
    TCompositionRecord kept_; // the composition the disk holds
    int pressedCell_ = 0;     // the filled cell a press on the output picture hit
    QPoint pressedAt_;

    TPreviewWindow* preview_ = nullptr; // made when first shown
    TPhotoProxy proxy_;
    qint64 proxyKey_ = 0; // the photo's pixels the proxy was made from
    TPreviewMaker previewMaker_;
    bool previewQueued_ = false;
};

// The one main window, while it exists.
extern TForm1* Form1;
