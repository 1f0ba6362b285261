#pragma once
#include <QImage>
#include <QRect>
#include <QWidget>

// The small window of the live preview: a tool window of the main window (it
// stays beside it and takes no place on the task bar), of a fixed logical
// size, showing one picture over all of it. A picture made at the screen's
// device pixel ratio (its own ratio set) shows one to one on a dense screen.
// Its close box hides it; the owner shows it again and remembers its place
// from Moved (or saveGeometry/restoreGeometry).
class TPreviewWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize DefaultSize{600, 450};

    explicit TPreviewWindow(QWidget* owner, QSize logicalSize = DefaultSize);

    // Shown scaled over the whole window; a null picture shows black.
    void SetPicture(QImage picture);
    const QImage& Picture() const { return picture_; }

    // Device pixels a logical pixel on the screen the window is on, the ratio
    // to make its pictures at.
    qreal DevicePixelRatio() const;

signals:
    // The frame's geometry after the user or the owner moved the shown
    // window; move(frame.topLeft()) puts it back there.
    void Moved(QRect frame);
    // Closed with the close box or hidden by the owner; not when the desktop
    // hides it with the minimised main window.
    void Hidden();
    // The window went over to a screen of another device pixel ratio.
    void RatioChanged(qreal ratio);

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ScreenChanged();
    QImage picture_;
    qreal ratio_ = 0;
    bool watchingScreen_ = false;
};
