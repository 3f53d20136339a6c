// JPEG through libjpeg(-turbo): greyscale, YCbCr/RGB and CMYK/YCCK to opaque ARGB.
//
// The library reports errors through its error manager, which here jumps back with longjmp.
// As for PNG, each step that calls into the library holds its own setjmp and no object with a
// destructor; memory is allocated between the steps.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "platform/codecs/codec_internal.h"

namespace vellica::codec {
namespace {

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void onError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

void onMessage(j_common_ptr info, int level) {
    // Level -1 is a warning about the data. The library goes on over missing or undecodable
    // entropy-coded data by filling in grey; a file that ends early (with or without its end
    // marker) or holds a bad code is refused instead. Harmless oddities (stray bytes between
    // markers, say) pass.
    if (level >= 0) return;
    const int code = info->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE) {
        onError(info);
    }
}

struct JpegState {
    jpeg_decompress_struct info;
    JpegErrors errors;
    bool adobeCmyk = false;
};

bool readHeader(JpegState* state, const std::uint8_t* data, std::size_t size,
                std::uint64_t maxPixels) {
    jpeg_decompress_struct* info = &state->info;
    if (setjmp(state->errors.jump)) return false;
    jpeg_create_decompress(info);
    // Working memory (the coefficient buffers of progressive files, up to 8 bytes a pixel) is
    // bounded along with the pixel count.
    const std::uint64_t budget =
        std::min(maxPixels, kCodecMaxPixels) * 8 + (std::uint64_t{64} << 20);
    info->mem->max_memory_to_use =
        long(std::min<std::uint64_t>(budget, std::uint64_t(std::numeric_limits<long>::max())));
    jpeg_mem_src(info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) return false;
    switch (info->jpeg_color_space) {
        case JCS_GRAYSCALE:
            info->out_color_space = JCS_GRAYSCALE;
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            info->out_color_space = JCS_CMYK;
            break;
        default:
            info->out_color_space = JCS_RGB;
            break;
    }
    state->adobeCmyk = info->saw_Adobe_marker != 0;
    return true;
}

// Reads the rows into `pixels` (width x height values), each row first into `row` as the
// library's samples, then widened to ARGB.
bool readRows(JpegState* state, std::uint32_t* pixels, JSAMPLE* row) {
    jpeg_decompress_struct* info = &state->info;
    if (setjmp(state->errors.jump)) return false;
    jpeg_start_decompress(info);
    const JDIMENSION width = info->output_width;
    const J_COLOR_SPACE space = info->out_color_space;
    const bool inverted = state->adobeCmyk;
    while (info->output_scanline < info->output_height) {
        std::uint32_t* out = pixels + std::size_t(info->output_scanline) * width;
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(info, rows, 1) != 1) return false;
        for (JDIMENSION x = 0; x < width; ++x) {
            if (space == JCS_GRAYSCALE) {
                const std::uint32_t v = row[x];
                out[x] = argb(0xFF, v, v, v);
            } else if (space == JCS_RGB) {
                const JSAMPLE* p = row + x * 3;
                out[x] = argb(0xFF, p[0], p[1], p[2]);
            } else {
                // Adobe writers store CMYK inverted (0 is full ink): the colour is then
                // C * K / 255 directly; otherwise (255 - C) * (255 - K) / 255.
                const JSAMPLE* p = row + x * 4;
                std::uint32_t c = p[0], m = p[1], y = p[2], k = p[3];
                if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
                out[x] = argb(0xFF, (c * k + 127) / 255, (m * k + 127) / 255, (y * k + 127) / 255);
            }
        }
    }
    jpeg_finish_decompress(info);
    return true;
}

bool prepareOutput(JpegState* state) {
    if (setjmp(state->errors.jump)) return false;
    jpeg_calc_output_dimensions(&state->info);
    return true;
}

}  // namespace

bool decodeJpeg(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
                CodecImage& image) {
    JpegState state{};
    state.info.err = jpeg_std_error(&state.errors.manager);
    state.errors.manager.error_exit = onError;
    state.errors.manager.emit_message = onMessage;
    bool ok = readHeader(&state, data, size, maxPixels) && prepareOutput(&state) &&
              sizeAllowed(state.info.output_width, state.info.output_height, maxPixels);
    if (ok) {
        ok = allocatePixels(image, std::int32_t(state.info.output_width),
                            std::int32_t(state.info.output_height));
    }
    if (ok) {
        const std::size_t rowBytes =
            std::size_t(state.info.output_width) * std::size_t(state.info.output_components);
        std::unique_ptr<JSAMPLE[]> row(new (std::nothrow) JSAMPLE[rowBytes]);
        ok = row != nullptr && readRows(&state, image.pixels.get(), row.get());
    }
    // Safe also when the creation failed: the state started zeroed.
    jpeg_destroy_decompress(&state.info);
    return ok;
}

}  // namespace vellica::codec
