/*
 * Encodes a 24-bit RGB QImage as an AVIF file held in memory, using libheif. The rows are copied
 * into an interleaved RGB heif image, which is tagged with an nclx colour profile. The AV1 encoder
 * then encodes it at the given quality and chroma subsampling, and the context is written through
 * a callback that appends to a QByteArray. Each libheif object is held by a THeif pointer, so a
 * Check that throws partway still releases every object made so far.
 */
#include "Exceptions.h"
#include "OutputEncoders.h"

#include <cstring>
#include <libheif/heif.h>
#include <memory>

namespace {

// Each libheif object freed by its own function.
struct THeifFree {
    // Overload resolution on the pointer type picks the matching libheif release call, so one
    // deleter type serves every THeif.
    void operator()(heif_context* p) const { heif_context_free(p); }
    void operator()(heif_image* p) const { heif_image_release(p); }
    void operator()(heif_image_handle* p) const { heif_image_handle_release(p); }
    void operator()(heif_encoder* p) const { heif_encoder_release(p); }
    void operator()(heif_encoding_options* p) const { heif_encoding_options_free(p); }
    void operator()(heif_color_profile_nclx* p) const { heif_nclx_color_profile_free(p); }
};
template <typename T> using THeif = std::unique_ptr<T, THeifFree>;

// Any code other than heif_error_Ok throws; a null or empty libheif message is replaced by generic
// text.
void Check(heif_error error) {
    if (error.code != heif_error_Ok)
        throw Exception(std::string("AVIF に書き出せません: ") +
                        (error.message && *error.message ? error.message : "libheif のエラー") +
                        "。");
}

// The writer callback: userdata is the QByteArray given to heif_context_write, and each chunk
// libheif emits is appended in order.
heif_error AppendBytes(heif_context*, const void* data, size_t size, void* userdata) {
    auto* bytes = static_cast<QByteArray*>(userdata);
    try {
        // An allocation failure is returned as a libheif memory error instead of being thrown
        // through libheif's C code.
        bytes->append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    } catch (const std::bad_alloc&) {
        return {heif_error_Memory_allocation_error, heif_suberror_Unspecified,
                "メモリーが足りません"};
    }
    return {heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

} // namespace

QByteArray EncodeAvifOutput(const QImage& rgb, int quality, bool fullChroma) {
    const THeif<heif_context> context(heif_context_alloc());
    if (!context)
        throw EOutOfResources();

    // heif_image_create hands back its image through an out-parameter, so the raw pointer is
    // wrapped right after the Check.
    heif_image* rawImage = nullptr;
    Check(heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB,
                            heif_chroma_interleaved_RGB, &rawImage));
    const THeif<heif_image> image(rawImage);
    Check(
        heif_image_add_plane(image.get(), heif_channel_interleaved, rgb.width(), rgb.height(), 8));
    // The heif plane's stride can differ from the QImage's padded bytesPerLine, so each row is
    // copied on its own.
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    if (!plane)
        throw EOutOfResources();
    // Only width*3 bytes per row are copied, which assumes Format_RGB888; for width 5 that is 15
    // bytes out of a 16-byte QImage line.
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(plane + static_cast<std::ptrdiff_t>(y) * stride, rgb.constScanLine(y),
                    static_cast<std::size_t>(rgb.width()) * 3);

    // sRGB told the way AVIF readers expect: BT.709 primaries with the sRGB
    // transfer, and the BT.601 matrix over full-range values, which is what
    // the encoder's colour conversion uses too.
    const THeif<heif_color_profile_nclx> nclx(heif_nclx_color_profile_alloc());
    if (!nclx)
        throw EOutOfResources();
    nclx->color_primaries = heif_color_primaries_ITU_R_BT_709_5;
    nclx->transfer_characteristics = heif_transfer_characteristic_IEC_61966_2_1;
    nclx->matrix_coefficients = heif_matrix_coefficients_ITU_R_BT_601_6;
    nclx->full_range_flag = 1;
    Check(heif_image_set_nclx_color_profile(image.get(), nclx.get()));

    heif_encoder* rawEncoder = nullptr;
    Check(heif_context_get_encoder_for_format(context.get(), heif_compression_AV1, &rawEncoder));
    const THeif<heif_encoder> encoder(rawEncoder);
    // Lossless mode is switched off so that the lossy quality below takes effect.
    Check(heif_encoder_set_lossless(encoder.get(), 0));
    Check(heif_encoder_set_lossy_quality(encoder.get(), quality));
    // The encoder's "chroma" parameter chooses the subsampling: 444 keeps full-resolution colour
    // and 420 halves it both ways.
    Check(heif_encoder_set_parameter(encoder.get(), "chroma", fullChroma ? "444" : "420"));

    const THeif<heif_encoding_options> options(heif_encoding_options_alloc());
    if (!options)
        throw EOutOfResources();
    options->save_alpha_channel = 0;
    // The options only borrow the profile, so nclx must stay alive until heif_context_encode_image
    // returns; it does, being declared earlier.
    options->output_nclx_profile = nclx.get();
    // With this at 0 the nclx box is written into the file.
    options->macOS_compatibility_workaround_no_nclx_profile = 0;

    heif_image_handle* rawHandle = nullptr;
    Check(heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(),
                                    &rawHandle));
    const THeif<heif_image_handle> handle(rawHandle);

    QByteArray bytes;
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = AppendBytes;
    // The whole file is produced here; bytes grows only through AppendBytes.
    Check(heif_context_write(context.get(), &writer, &bytes));
    return bytes;
}
