// Image decoding (PNG, GIF, JPEG, BMP) and resampling behind one small interface.
//
// The sprite loader is written against these functions only. Each system supplies them: the
// Windows build through its system codecs, other systems through the libraries wrapped in
// platform/codecs/. No library type appears here.
//
// Threading: the functions keep no shared state, so any thread may call them; one image is
// used by one thread at a time. Nothing throws; every failure returns null or false.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vellica {

// A decoded image: width x height pixels, 0xAARRGGBB with straight (not premultiplied) alpha,
// rows from the top down, each row exactly width pixels, rows back to back.
struct CodecImage;

// The largest width or height a decoded or resampled image may have.
inline constexpr std::int32_t kCodecMaxDimension = 32768;
// The default bound on width x height of a decoded image (every size the dimension bound
// allows). Callers that must bound memory more tightly pass their own.
inline constexpr std::uint64_t kCodecMaxPixels =
    std::uint64_t{kCodecMaxDimension} * std::uint64_t{kCodecMaxDimension};

// Brings up and shuts down the system codec library around a batch of images, for the
// systems that have to (the loader calls them when its use count leaves and returns to 0).
// Every image must be closed before the shutdown. codecStartup returns false when the codecs
// cannot be used. With the libraries here there is nothing to start: it always succeeds.
bool codecStartup();
void codecShutdown();

// Decodes a whole image file held in memory. The format is told by the first bytes, never by
// a name: PNG (any colour type and depth, tRNS, interlaced), GIF (the first frame on its
// logical screen, with its transparent index), JPEG (greyscale, colour and CMYK), BMP
// (uncompressed 1, 4, 8, 16, 24 and 32 bits per pixel, bit fields, RLE4, RLE8). Returns null
// for an unknown format, truncated or corrupt data, a width or height above
// kCodecMaxDimension, more than maxPixels pixels, or too little memory. The bytes are not
// kept. BMP pixels are always opaque; 16-bit PNG samples are rounded to 8 bits.
CodecImage* codecOpenMemory(const void* bytes, std::size_t size,
                            std::uint64_t maxPixels = kCodecMaxPixels);

// Reads the file at a UTF-16 path and decodes it as codecOpenMemory does. Null when the path
// is null or empty, the file cannot be read, or the decoding fails.
CodecImage* codecOpenFile(const char16_t* path, std::uint64_t maxPixels = kCodecMaxPixels);

// Decodes the Windows bitmap resource (type RT_BITMAP) `name` of the running executable, with
// the bounds of codecOpenMemory; its pixels are opaque. Null when there is no such resource or
// it cannot be decoded, and always on systems without bitmap resources.
CodecImage* codecOpenBitmapResource(const char16_t* name,
                                    std::uint64_t maxPixels = kCodecMaxPixels);

// The size of an image in pixels; 0 for null.
std::int32_t codecWidth(const CodecImage* image);
std::int32_t codecHeight(const CodecImage* image);

// Gives read access to the pixels (layout as described at CodecImage). The pointer stays
// valid until codecUnlockPixels or codecClose. Null for a null image or one that is already
// locked. codecUnlockPixels on an image that is not locked does nothing.
const std::uint32_t* codecLockPixels(CodecImage* image);
void codecUnlockPixels(CodecImage* image);

// A rectangle by its top-left corner and size, in pixels.
struct CodecRect {
    std::int32_t x, y, width, height;
};
struct CodecRectF {
    float x, y, width, height;
};

// What the resampling filter sees beyond the source image's edges.
enum class CodecEdge : std::int32_t {
    Transparent,  // transparent pixels: the image edge is soft, a source rectangle reaching
                  // outside the image leaves the destination there as cleared
    Mirror,       // the image mirrored at each edge (tiling flipped in x and y)
};

// Makes a new width x height image, fills it with clearColor (straight ARGB; 0 for
// transparent), then draws the part `source` of the image `image` scaled into the rectangle
// `dest` of the new image with a high-quality cubic filter, composited over the fill.
// Coordinates are in pixels with pixel centres at .5: destination pixel (x, y) samples the
// source at (source.x + (x + 0.5 - dest.x) * source.width / dest.width, likewise for y).
// `source` may reach outside the image (what is seen there is set by `edge`); `dest` may
// reach outside the new image (it is clipped). Filtering is done on premultiplied colour, so
// transparent pixels do not darken their neighbours. Reductions of every ratio are drawn:
// strong ones are area-averaged before the cubic filter (codec_image.h). An empty or non-finite
// rectangle draws nothing, and so does a geometry beyond the filter's fixed-point coordinates,
// counted in the pixels the filter sees after that averaging: source positions (widened by the
// filter's reach) beyond +-32767 (a source rectangle reaching that far outside the image, or a
// side of the image's last few pixels below kCodecMaxDimension copied at unit scale or
// enlarged), or a reduction still above 1024 (a band thinner than 1/1024 of a destination
// pixel, which would not show). Returns null when width or height is not in
// 1..kCodecMaxDimension, `image` is null or locked, or memory runs out.
// The source image is not changed.
CodecImage* codecResample(const CodecImage* image, std::int32_t width, std::int32_t height,
                          std::uint32_t clearColor, const CodecRect& dest, const CodecRectF& source,
                          CodecEdge edge);

// Frees an image (its pixels too, locked or not). Nothing happens for null.
void codecClose(CodecImage* image);

}  // namespace vellica
