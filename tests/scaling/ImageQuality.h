#pragma once
#include <QImage>

// Likeness of two pictures of the same size, over their R, G and B levels.

// Peak signal-to-noise ratio in dB (infinite for equal pictures).
double Psnr(const QImage& a, const QImage& b);

// Mean structural similarity (Wang et al. 2004: 11 x 11 Gaussian window of
// sigma 1.5, K1 0.01, K2 0.03, windows wholly inside), averaged over channels.
double Ssim(const QImage& a, const QImage& b);
