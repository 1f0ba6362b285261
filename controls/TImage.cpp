/*
 * Shows a picture that is either a drawable bitmap or a stored decoration graphic, and on screens
 * with more than one device pixel per logical pixel swaps in a denser copy of it. Each dense copy
 * is tied to the cacheKey of the pixels it was made from, so once the bitmap or graphic changes,
 * paintEvent falls back to the plain pixels. Changes to the picture repaint through the callback
 * set in the constructor, which the destructor clears.
 */
#include "TImage.h"

#include "DensePictures.h"
#include "Exceptions.h"
#include "TCanvas.h"

#include <QMouseEvent>
#include <QPainter>

TImage::TImage(QWidget* parent) : QWidget(parent) {
    // A repaint is scheduled, never performed inside the change.
    picture_.SetOnChange([this] { update(); });
}

TImage::~TImage() { picture_.SetOnChange(nullptr); }

TCanvas* TImage::Canvas() {
    // Only a bitmap can be drawn on: while the picture holds a stored graphic, asking for a canvas
    // throws.
    if (picture_.HasOtherGraphic())
        throw EInvalidOperation("ビットマップを持っている時のみイメージの変更が可能です");
    if (picture_.Empty()) {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetWidth(width());
        bitmap->SetHeight(height());
        picture_.SetBitmap(std::move(bitmap));
    }
    return picture_.Bitmap()->Canvas();
}

void TImage::SetStoredBitmap(const QString& resource) {
    storedBitmap_ = resource;
    QImage image(resource);
    auto bitmap = std::make_unique<TBitmap>();
    // An unreadable resource still replaces the picture, with an empty bitmap.
    if (!image.isNull())
        bitmap->SetImage(image.convertToFormat(QImage::Format_RGB888));
    picture_.SetBitmap(std::move(bitmap));
}

void TImage::SetStoredGraphic(const QString& resource) {
    storedGraphic_ = resource;
    picture_.SetGraphic(QImage(resource));
    denseGraphic_ = DoubleDensityPicture(resource);
    storedGraphicKey_ = picture_.Graphic().cacheKey();
}

void TImage::SetAlignClient(bool on) {
    alignClient_ = on;
    if (on && parentWidget())
        setGeometry(parentWidget()->rect());
}

void TImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (TBitmap* bitmap = picture_.BitmapOrNull()) {
        bitmap->AcknowledgeChange();
        // The dense picture is used only while the bitmap still has the pixels whose key
        // SetDensePicture recorded, and only when the painter maps a logical pixel to more than
        // one device pixel, as at ratio 2.
        if (!densePicture_.isNull() && bitmap->Image().cacheKey() == denseBitmapKey_ &&
            painter.deviceTransform().m11() > 1.0)
            painter.drawImage(0, 0, densePicture_);
        else if (!bitmap->Empty())
            painter.drawImage(0, 0, bitmap->Image());
    } else if (picture_.HasOtherGraphic()) {
        // At one device pixel per logical pixel the stored picture, exactly;
        // on a denser screen the dense one, which stays crisp.
        const bool dense = painter.deviceTransform().m11() > 1.0 && !denseGraphic_.isNull() &&
                           picture_.Graphic().cacheKey() == storedGraphicKey_;
        if (dense) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(0, 0, denseGraphic_);
        } else {
            painter.drawImage(0, 0, picture_.Graphic());
        }
    }
}

void TImage::SetDensePicture(QImage dense) {
    densePicture_ = std::move(dense);
    const TBitmap* bitmap = picture_.BitmapOrNull();
    denseBitmapKey_ = bitmap != nullptr ? bitmap->Image().cacheKey() : 0;
    update();
}

void TImage::mousePressEvent(QMouseEvent* event) {
    // A click needs a left press and then a left release inside the control; pressing any other
    // button in between cancels it.
    pressed_ = event->button() == Qt::LeftButton;
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        emit OnClick();
}
