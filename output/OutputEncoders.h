#pragma once
#include <QByteArray>
#include <QImage>

// The encoders behind EncodeOutput, each given a non-empty picture and a
// quality within 1..100. They raise Exception on failure.

// `pixels` as TBitmap holds them (RGB888, RGB32 or Indexed8).
QByteArray EncodeJpegOutput(const QImage& pixels, int quality, bool progressive);
// `rgb` in Format_RGB888.
QByteArray EncodeWebpOutput(const QImage& rgb, int quality, bool lossless);
QByteArray EncodeAvifOutput(const QImage& rgb, int quality, bool fullChroma);
