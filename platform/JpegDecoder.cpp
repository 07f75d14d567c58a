/*
 * Decodes JPEG bytes into a gfx::Bitmap with libjpeg. Every libjpeg error and corrupt-data warning
 * becomes an exception, which decodeJpeg catches and returns as a failure naming the file.
 */
#include "JpegDecoder.h"

#include <cstdio>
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
    // libjpeg passes -1 for a corrupt-data warning; higher levels are trace messages and are
    // ignored.
    if (level < 0)
        throwError(info);
}

} // namespace

bool looksLikeJpeg(std::span<const uint8_t> data)
{
    // A JPEG begins with the start-of-image marker FF D8, followed by the FF of the next marker.
    return data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

gfx::Result<gfx::Bitmap> decodeJpeg(std::span<const uint8_t> data, const std::string& name)
{
    if (!looksLikeJpeg(data))
        return gfx::Result<gfx::Bitmap>::failure(name + " is not a JPEG picture");
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    errors.error_exit = throwError;
    errors.emit_message = warningIsError;
    try {
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
        jpeg_read_header(&info, TRUE);
        // Checked after the header and before any pixel memory is allocated, so an oversized
        // picture fails before decoding starts.
        if (!gfx::Bitmap::sizeAllowed(info.image_width, info.image_height))
            throw JpegError("picture of " + std::to_string(info.image_width) + "x"
                            + std::to_string(info.image_height) + " pixels is too large");
        // Asks for three bytes per pixel in blue-green-red order, so each decoded row goes
        // straight into a bitmap scan line.
        info.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&info);
        if (info.output_components != 3)
            throw JpegError("unsupported colour layout");
        gfx::Bitmap bitmap(static_cast<int32_t>(info.output_width),
                           static_cast<int32_t>(info.output_height));
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = bitmap.scanLine(static_cast<int32_t>(info.output_scanline));
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        return bitmap;
    } catch (const std::exception& e) {
        // Unwinding skips the destroy call above, so libjpeg's memory is released here on failure
        // too.
        jpeg_destroy_decompress(&info);
        return gfx::Result<gfx::Bitmap>::failure(name + ": damaged JPEG picture (" + e.what() + ")");
    }
}

} // namespace platform
