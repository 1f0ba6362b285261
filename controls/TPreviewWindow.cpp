#include "TPreviewWindow.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <utility>

TPreviewWindow::TPreviewWindow(QWidget* owner, QSize logicalSize) : QWidget(owner, Qt::Tool) {
    setWindowTitle(QStringLiteral("プレビュー"));
    setFixedSize(logicalSize);
    // Closing it never ends the program, even when it is the last window shown.
    setAttribute(Qt::WA_QuitOnClose, false);
    // The picture covers every pixel: no background is painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPreviewWindow::SetPicture(QImage picture) {
    picture_ = std::move(picture);
    update();
}

qreal TPreviewWindow::DevicePixelRatio() const {
    if (const QScreen* on = screen())
        return on->devicePixelRatio();
    return qApp->devicePixelRatio();
}

void TPreviewWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (picture_.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // From all of the picture's device pixels onto the logical area: one to
    // one where the ratios agree, nearest neighbour where they do not.
    painter.drawImage(QRectF(rect()), picture_, QRectF(picture_.rect()));
}

void TPreviewWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (isVisible())
        emit Moved(frameGeometry());
}

void TPreviewWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        emit Hidden();
}

void TPreviewWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!watchingScreen_ && windowHandle()) {
        watchingScreen_ = true;
        connect(windowHandle(), &QWindow::screenChanged, this, &TPreviewWindow::ScreenChanged);
    }
    ratio_ = DevicePixelRatio();
}

void TPreviewWindow::ScreenChanged() {
    const qreal ratio = DevicePixelRatio();
    if (ratio == ratio_)
        return;
    ratio_ = ratio;
    emit RatioChanged(ratio);
}
