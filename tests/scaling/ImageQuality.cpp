/*
 * Measures how alike two pictures of the same size are, as PSNR and as SSIM over their red, green
 * and blue levels. Channel turns one colour of a picture into a packed plane of doubles. Ssim
 * passes the planes through Product and Filter to get local means, mean squares and mean cross
 * products, then combines them per window. Psnr adds the squared errors of all three channels
 * together before taking a single ratio.
 */
#include "ImageQuality.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Plane = std::vector<double>;

// Converting to Format_RGB888 gives every input three bytes per pixel, so byte 3 * x + channel is
// that pixel's red, green or blue level (channel 0, 1 or 2). The plane drops scan-line padding and
// is indexed y * width + x.
Plane Channel(const QImage& image, int channel) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    Plane plane(static_cast<size_t>(rgb.width()) * static_cast<size_t>(rgb.height()));
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            plane[static_cast<size_t>(y) * static_cast<size_t>(rgb.width()) + static_cast<size_t>(x)] =
                rgb.constScanLine(y)[3 * x + channel];
    return plane;
}

// The Gaussian-weighted mean of each full 11 x 11 window; (w - 10) x (h - 10).
Plane Filter(const Plane& p, int w, int h) {
    constexpr int n = 11;
    double kernel[n];
    double sum = 0;
    // The weights are exp(-(i - 5)² / (2 · 1.5²)), peaking at the centre index 5. Dividing by
    // their sum makes them add up to 1, so a uniform plane keeps its level.
    for (int i = 0; i < n; ++i)
        sum += kernel[i] = std::exp(-(i - 5) * (i - 5) / (2 * 1.5 * 1.5));
    for (double& k : kernel)
        k /= sum;
    // Only windows wholly inside are kept: w = 300 gives ow = 290. Callers must pass w and h of at
    // least 11, or the sizes are not positive.
    const int ow = w - n + 1, oh = h - n + 1;
    // The filter is separable: a horizontal pass runs over all h rows, then a vertical pass runs
    // over that result. This costs 2 · 11 multiplications per output value instead of 121.
    Plane across(static_cast<size_t>(ow) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < ow; ++x) {
            double v = 0;
            for (int i = 0; i < n; ++i)
                v += kernel[i] * p[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x + i)];
            across[static_cast<size_t>(y) * static_cast<size_t>(ow) + static_cast<size_t>(x)] = v;
        }
    Plane out(static_cast<size_t>(ow) * static_cast<size_t>(oh));
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x) {
            double v = 0;
            for (int i = 0; i < n; ++i)
                v += kernel[i] * across[static_cast<size_t>(y + i) * static_cast<size_t>(ow) + static_cast<size_t>(x)];
            out[static_cast<size_t>(y) * static_cast<size_t>(ow) + static_cast<size_t>(x)] = v;
        }
    return out;
}

Plane Product(const Plane& a, const Plane& b) {
    Plane p(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        p[i] = a[i] * b[i];
    return p;
}

} // namespace

double Psnr(const QImage& a, const QImage& b) {
    double squares = 0;
    size_t count = 0;
    for (int c = 0; c < 3; ++c) {
        const Plane pa = Channel(a, c), pb = Channel(b, c);
        for (size_t i = 0; i < pa.size(); ++i)
            squares += (pa[i] - pb[i]) * (pa[i] - pb[i]);
        count += pa.size();
    }
    // Identical pictures would divide by a zero mean squared error, so they return infinity
    // instead.
    if (squares == 0)
        return std::numeric_limits<double>::infinity();
    // The mean is taken over 3 · width · height samples. A mean squared error of 1 gives 10 ·
    // log10(65025) ≈ 48.13 dB.
    return 10 * std::log10(255.0 * 255.0 / (squares / static_cast<double>(count)));
}

double Ssim(const QImage& a, const QImage& b) {
    const int w = a.width(), h = a.height();
    // Below 11 pixels in either axis no window fits, so the result is NaN rather than a mean of
    // nothing.
    if (w < 11 || h < 11)
        return std::numeric_limits<double>::quiet_NaN();
    // c1 = 2.55² = 6.5025 and c2 = 7.65² = 58.5225. They keep the ratio finite where the means or
    // variances are near zero.
    const double c1 = (0.01 * 255) * (0.01 * 255), c2 = (0.03 * 255) * (0.03 * 255);
    double total = 0;
    for (int c = 0; c < 3; ++c) {
        const Plane x = Channel(a, c), y = Channel(b, c);
        const Plane mx = Filter(x, w, h), my = Filter(y, w, h);
        const Plane xx = Filter(Product(x, x), w, h), yy = Filter(Product(y, y), w, h);
        const Plane xy = Filter(Product(x, y), w, h);
        double sum = 0;
        for (size_t i = 0; i < mx.size(); ++i) {
            // Variances and covariance come from E[x²] − E[x]² and E[xy] − E[x]E[y], all weighted
            // by the same window.
            const double vx = xx[i] - mx[i] * mx[i], vy = yy[i] - my[i] * my[i], cxy = xy[i] - mx[i] * my[i];
            sum += (2 * mx[i] * my[i] + c1) * (2 * cxy + c2) /
                   ((mx[i] * mx[i] + my[i] * my[i] + c1) * (vx + vy + c2));
        }
        // Each channel's score is the mean over its (w − 10) × (h − 10) windows, and the three
        // scores weigh equally.
        total += sum / static_cast<double>(mx.size());
    }
    return total / 3;
}
