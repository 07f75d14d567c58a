/*
 * Decodes JPEG bytes with libjpeg into 24-bit BGR bitmaps and reports failures as disc::Result.
 * The handlers installed on the error manager turn libjpeg errors and warnings into JpegError
 * exceptions, which decodeJpeg catches: it frees the decompressor and returns a Malformed failure.
 * The picture size is checked after the header is read and before any pixels are stored. CMYK and
 * YCCK pictures are read a row at a time into a four-channel buffer and mixed into BGR; all others
 * are decoded straight into the bitmap's rows.
 */
#include "JpegDecoder.h"

#include "disc/Limits.h"

#include <cstdio>
#include <vector>
#include <jpeglib.h>
#include <stdexcept>

namespace platform {

namespace {

struct JpegError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// libjpeg's default handler ends the process; ours unwinds to the caller.
[[noreturn]] void throwError(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX] = {};
    (*info->err->format_message)(info, text);
    throw JpegError(text);
}

void warningIsError(j_common_ptr info, int level)
{
    // libjpeg passes -1 for warnings such as corrupt data and positive levels for trace messages;
    // only the warnings abort.
    if (level < 0)
        throwError(info);
}

} // namespace

bool pictureSizeAllowed(int64_t width, int64_t height)
{
    // The 64-bit product cannot overflow for any 32-bit side, so a huge picture fails the pixel
    // limit instead of wrapping around.
    return width > 0 && height > 0 && width <= disc::limits::ScreenPictureSide && height <= disc::limits::ScreenPictureSide
        && width * height <= disc::limits::ScreenPicturePixels;
}

bool looksLikeJpeg(std::span<const uint8_t> data)
{
    // Every JPEG starts with the FF D8 start marker, directly followed by the FF of the next
    // marker.
    return data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

disc::Result<gfx::Bitmap> decodeJpeg(std::span<const uint8_t> data, const std::string& name)
{
    if (!looksLikeJpeg(data))
        return disc::Result<gfx::Bitmap>::failure("%1 is not a JPEG picture", disc::ErrorKind::Malformed, name);
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    errors.error_exit = throwError;
    errors.emit_message = warningIsError;
    try {
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
        jpeg_read_header(&info, TRUE);
        if (!pictureSizeAllowed(info.image_width, info.image_height)) {
            jpeg_destroy_decompress(&info);
            return disc::Result<gfx::Bitmap>::failure("%1: picture of " + std::to_string(info.image_width) + "x"
                                                     + std::to_string(info.image_height) + " pixels is too large",
                                                     disc::ErrorKind::TooLarge, name);
        }
        // CMYK pictures (from print work) are turned into RGB here; libjpeg
        // only hands out their four channels.
        const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
        if (!cmyk && info.num_components != 1 && info.num_components != 3) {
            jpeg_destroy_decompress(&info);
            return disc::Result<gfx::Bitmap>::failure("%1: unsupported JPEG colour layout ("
                                                     + std::to_string(info.num_components) + " channels)",
                                                     disc::ErrorKind::Malformed, name);
        }
        // JCS_EXT_BGR has libjpeg write bytes in the bitmap's own B, G, R order, and it expands
        // one-channel grey to three.
        info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
        jpeg_start_decompress(&info);
        if (info.output_components != (cmyk ? 4 : 3))
            throw JpegError("unsupported colour layout");
        gfx::Bitmap bitmap(static_cast<int32_t>(info.output_width),
                           static_cast<int32_t>(info.output_height));
        // Stays empty for non-CMYK pictures, which never touch it.
        std::vector<uint8_t> fourChannels(cmyk ? size_t(info.output_width) * 4 : 0);
        // Adobe's writers store CMYK inverted, and say so with their marker.
        const bool inverted = info.saw_Adobe_marker;
        while (info.output_scanline < info.output_height) {
            const auto y = static_cast<int32_t>(info.output_scanline);
            JSAMPROW row = cmyk ? fourChannels.data() : bitmap.scanLine(y);
            jpeg_read_scanlines(&info, &row, 1);
            if (!cmyk)
                continue;
            uint8_t* out = bitmap.scanLine(y);
            for (size_t x = 0; x < info.output_width; ++x) {
                const uint8_t* p = &fourChannels[4 * x];
                // Yields the light left by each ink, 255 for none. With ink K=200 and Y=100 (not
                // inverted), k=55 and yellow gives 155, so blue = 155*55/255 = 33.
                auto channel = [&](int i) { return inverted ? p[i] : uint8_t(255 - p[i]); };
                const unsigned k = channel(3);
                out[3 * x + 0] = static_cast<uint8_t>(channel(2) * k / 255); // blue from yellow
                out[3 * x + 1] = static_cast<uint8_t>(channel(1) * k / 255); // green from magenta
                out[3 * x + 2] = static_cast<uint8_t>(channel(0) * k / 255); // red from cyan
            }
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        return bitmap;
    } catch (const std::exception& e) {
        // Frees libjpeg's memory on every error path, including errors thrown partway through
        // decompressing.
        jpeg_destroy_decompress(&info);
        return disc::Result<gfx::Bitmap>::failure("%1: damaged JPEG picture (" + std::string(e.what()) + ")", disc::ErrorKind::Malformed, name);
    }
}

} // namespace platform
