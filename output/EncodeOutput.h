#pragma once
#include "OutputChoice.h"
#include "TBitmap.h"

#include <QByteArray>

// The complete file of the picture in the type, at `quality` (1..100, clamped;
// the lossless type ignores it):
// - Jpeg: the bytes TJPEGImage writes of the picture (baseline, 4:2:0,
//   untagged sRGB);
// - JpegProgressive: the same coefficients in progressive scans with
//   optimised Huffman tables, so the same decoded pixels in fewer bytes;
// - WebpLossy / WebpLossless: libwebp's simple encoding, without an ICC
//   chunk, which WebP reads as sRGB;
// - Avif420 / Avif444: libheif's AV1 encoder, 8 bits, tagged sRGB by an nclx
//   colour box (BT.709 primaries, sRGB transfer, BT.601 matrix, full range).
// An empty picture or an encoder failure raises Exception with the reason.
QByteArray EncodeOutput(const TBitmap& picture, TOutputType type, int quality = 90);
