// PNG through libpng: every colour type and depth expanded to 8-bit straight RGBA.
//
// libpng reports errors by longjmp. Each step that calls into libpng runs in its own small
// function that holds the setjmp and no object with a destructor, so a jump only ever leaves
// C frames; memory is allocated between the steps.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>

#include "platform/codecs/codec_internal.h"

namespace vellica::codec {
namespace {

struct PngSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset;
};

struct PngState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngSource source{};
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::size_t fileRowBytes = 0;  // one row as stored, before the transforms
    std::size_t rowBytes = 0;      // one row after the transforms
};

void onError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void readBytes(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->offset) png_error(png, "truncated");
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

// Reads the header chunks and sets up the expansion to 8-bit RGBA.
bool readHeader(PngState* state) {
    png_structp png = state->png;
    png_infop info = state->info;
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &state->source, readBytes);
    png_set_user_limits(png, kCodecMaxDimension, kCodecMaxDimension);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const int channels = png_get_channels(png, info);

    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_scale_16(png);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);  // no effect when alpha is already there
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    state->width = width;
    state->height = height;
    state->fileRowBytes =
        (std::size_t(width) * std::size_t(channels) * std::size_t(bitDepth) + 7) / 8;
    state->rowBytes = png_get_rowbytes(png, info);
    return true;
}

bool readRows(PngState* state, png_bytepp rows) {
    if (setjmp(png_jmpbuf(state->png))) return false;
    png_read_image(state->png, rows);
    return true;
}

}  // namespace

bool decodePng(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
               CodecImage& image) {
    PngState state;
    state.source = PngSource{data, size, 0};
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (state.png == nullptr) return false;
    state.info = png_create_info_struct(state.png);
    bool ok = state.info != nullptr && readHeader(&state) &&
              sizeAllowed(state.width, state.height, maxPixels) &&
              state.rowBytes == std::size_t(state.width) * 4;
    // Deflate expands at most 1032:1, and every stored row carries a filter byte; a file too
    // short to hold the rows it declares is refused before the pixels are allocated.
    if (ok) {
        const std::uint64_t stored = std::uint64_t(state.height) * (state.fileRowBytes + 1);
        ok = stored / 1032 <= size;
    }
    if (ok) ok = allocatePixels(image, std::int32_t(state.width), std::int32_t(state.height));
    if (ok) {
        auto* bytes = reinterpret_cast<png_bytep>(image.pixels.get());
        std::unique_ptr<png_bytep[]> rows(new (std::nothrow) png_bytep[state.height]);
        ok = rows != nullptr;
        for (png_uint_32 y = 0; ok && y < state.height; ++y) {
            rows[y] = bytes + std::size_t(y) * state.rowBytes;
        }
        ok = ok && readRows(&state, rows.get());
        if (ok) {
            // R, G, B, A bytes become 0xAARRGGBB values in place, whatever the byte order.
            const std::size_t count = std::size_t(state.width) * state.height;
            for (std::size_t i = 0; i < count; ++i) {
                const png_bytep p = bytes + i * 4;
                image.pixels[i] = argb(p[3], p[0], p[1], p[2]);
            }
        }
    }
    png_destroy_read_struct(&state.png, state.info != nullptr ? &state.info : nullptr, nullptr);
    return ok;
}

}  // namespace vellica::codec
