// The image codec interface over the GDI+ flat API: decoding from memory, a file or a bitmap
// resource, and high-quality bicubic resampling.
//
// An image is a plain buffer of straight 0xAARRGGBB pixels owned by the CodecImage. GDI+
// objects live only inside one call: a decode copies the pixels out of the GDI+ bitmap (locked
// as PixelFormat32bppARGB, or for a GIF as its 8-bit indices, put through its palette) and
// disposes of it; a resample wraps the source and the result buffers in GDI+ bitmaps for the
// one draw. So an image outlives any GDI+ session, locking is bookkeeping, and every call can
// bring GDI+ up for itself when no session is open (the startup count keeps it running
// between codecStartup and codecShutdown).
//
// Files are checked before GDI+ sees them (platform/win32/image_check.h) and every GDI+ status
// is checked after each call; any failure gives null. Where GDI+ implementations are known to
// differ in what they make of a sound file (a GIF frame smaller than its screen, pixels an
// RLE bitmap skips), the result is brought to what the interface promises.
#include <windows.h>
// windows.h first: the GDI+ headers rely on its types.
#include <gdiplus.h>
#include <objidl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "platform/codecs/codec_core.h"
#include "platform/codecs/codec_image.h"
#include "platform/codecs/format_rules.h"
#include "platform/codecs/image_codec.h"
#include "platform/win32/image_check.h"

namespace vellica {

namespace {

namespace flat = Gdiplus::DllExports;
using Gdiplus::GpStatus;

// ---- Start-up -----------------------------------------------------------------------------------

// One GDI+ session for the process, counted in two parts: the open codecStartup calls, and
// the calls in progress (each opens the session for its own length, so that it works outside
// a startup too). GDI+ is shut down when both reach 0; a codecShutdown without its startup
// therefore cannot end the session under another thread's call. The mutex makes the counts
// safe from any thread (GdiplusStartup itself may be called from any thread but DllMain).
std::mutex sessionLock;
std::int32_t startupUses = 0;
std::int32_t callUses = 0;
ULONG_PTR sessionToken = 0;

// Opens a use of the session: a startup, or a call. False when GDI+ cannot start.
bool openSession(std::int32_t& uses) {
    std::lock_guard<std::mutex> hold(sessionLock);
    if (startupUses == 0 && callUses == 0) {
        // Version 1, no debug callback, GDI+'s own background thread, external codecs allowed.
        Gdiplus::GdiplusStartupInput input;
        ULONG_PTR token = 0;
        if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
        sessionToken = token;
    }
    ++uses;
    return true;
}

void closeSession(std::int32_t& uses) {
    std::lock_guard<std::mutex> hold(sessionLock);
    if (uses == 0) return;
    --uses;
    if (startupUses == 0 && callUses == 0) Gdiplus::GdiplusShutdown(sessionToken);
}

// A use of the session for the length of one call.
class Session {
  public:
    Session() : open_(openSession(callUses)) {}
    ~Session() {
        if (open_) closeSession(callUses);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    bool open() const { return open_; }

  private:
    bool open_;
};

// ---- Owners of GDI+ and COM objects -------------------------------------------------------------

struct BitmapOwner {
    Gdiplus::GpBitmap* bitmap = nullptr;
    BitmapOwner() = default;
    BitmapOwner(const BitmapOwner&) = delete;
    BitmapOwner& operator=(const BitmapOwner&) = delete;
    ~BitmapOwner() {
        if (bitmap != nullptr) flat::GdipDisposeImage(bitmap);
    }
};

struct GraphicsOwner {
    Gdiplus::GpGraphics* graphics = nullptr;
    GraphicsOwner() = default;
    GraphicsOwner(const GraphicsOwner&) = delete;
    GraphicsOwner& operator=(const GraphicsOwner&) = delete;
    // Deleting the graphics flushes what was drawn into the bitmap.
    GpStatus release() {
        GpStatus status = Gdiplus::Ok;
        if (graphics != nullptr) status = flat::GdipDeleteGraphics(graphics);
        graphics = nullptr;
        return status;
    }
    ~GraphicsOwner() { release(); }
};

struct AttributesOwner {
    Gdiplus::GpImageAttributes* attributes = nullptr;
    AttributesOwner() = default;
    AttributesOwner(const AttributesOwner&) = delete;
    AttributesOwner& operator=(const AttributesOwner&) = delete;
    ~AttributesOwner() {
        if (attributes != nullptr) flat::GdipDisposeImageAttributes(attributes);
    }
};

struct StreamOwner {
    IStream* stream = nullptr;
    StreamOwner() = default;
    StreamOwner(const StreamOwner&) = delete;
    StreamOwner& operator=(const StreamOwner&) = delete;
    ~StreamOwner() {
        if (stream != nullptr) stream->Release();
    }
};

// ---- Pixels -----------------------------------------------------------------------------------

// How the pixels of a decoded bitmap become straight ARGB.
enum class Conversion {
    Argb,     // as GDI+ converts them to PixelFormat32bppARGB
    Opaque,   // the same with alpha 0xFF: BMP files and bitmap resources carry no alpha,
              // whatever their fourth byte holds
    Palette,  // an 8-bit indexed bitmap through its palette, an index past the palette's end
              // showing opaque black (GIF); other bitmaps as Argb
};

// The palette of an indexed bitmap, at most 256 entries, into `palette`; the other entries
// opaque black. False when GDI+ gives none.
bool readPalette(Gdiplus::GpBitmap* bitmap, std::uint32_t (&palette)[256]) {
    std::fill_n(palette, 256, 0xFF000000u);
    INT bytes = 0;
    if (flat::GdipGetImagePaletteSize(bitmap, &bytes) != Gdiplus::Ok ||
        bytes < INT(sizeof(Gdiplus::ColorPalette))) {
        return false;
    }
    std::vector<std::uint8_t> buffer(std::size_t(bytes), 0);
    auto* colors = reinterpret_cast<Gdiplus::ColorPalette*>(buffer.data());
    if (flat::GdipGetImagePalette(bitmap, colors, bytes) != Gdiplus::Ok) return false;
    // Entries begin after Flags and Count; never more than the buffer holds.
    const std::size_t room = (buffer.size() - offsetof(Gdiplus::ColorPalette, Entries)) / 4;
    const std::size_t count = std::min<std::size_t>({colors->Count, room, 256});
    for (std::size_t i = 0; i < count; ++i) palette[i] = colors->Entries[i];
    return true;
}

// Copies a bitmap's pixels out as straight ARGB, top-down. Null when its size is not allowed,
// a status is not Ok, or memory runs out.
std::unique_ptr<CodecImage> copyPixels(Gdiplus::GpBitmap* bitmap, std::uint64_t maxPixels,
                                       Conversion conversion) {
    UINT width = 0, height = 0;
    if (flat::GdipGetImageWidth(bitmap, &width) != Gdiplus::Ok ||
        flat::GdipGetImageHeight(bitmap, &height) != Gdiplus::Ok ||
        !codec::sizeAllowed(width, height, maxPixels)) {
        return nullptr;
    }
    auto image = codec::newImage(std::int32_t(width), std::int32_t(height));
    if (!image) return nullptr;

    Gdiplus::PixelFormat format = PixelFormat32bppARGB;
    std::uint32_t palette[256];
    if (conversion == Conversion::Palette) {
        Gdiplus::PixelFormat own = 0;
        if (flat::GdipGetImagePixelFormat(bitmap, &own) != Gdiplus::Ok) return nullptr;
        if (own == PixelFormat8bppIndexed) {
            if (!readPalette(bitmap, palette)) return nullptr;
            format = PixelFormat8bppIndexed;
        }
    }
    const std::size_t bytesPerPixel = format == PixelFormat8bppIndexed ? 1 : 4;

    Gdiplus::GpRect all(0, 0, INT(width), INT(height));
    Gdiplus::BitmapData locked{};
    if (flat::GdipBitmapLockBits(bitmap, &all, Gdiplus::ImageLockModeRead, format, &locked) !=
        Gdiplus::Ok) {
        return nullptr;
    }
    const bool sound = locked.Scan0 != nullptr && locked.Width == width &&
                       locked.Height == height && locked.PixelFormat == format &&
                       std::size_t(std::abs(std::int64_t(locked.Stride))) >= width * bytesPerPixel;
    if (sound) {
        // The stride may be negative (rows bottom-up in memory): step by it as given.
        const auto* row = static_cast<const std::uint8_t*>(locked.Scan0);
        for (UINT y = 0; y < height; ++y, row += locked.Stride) {
            std::uint32_t* out = image->pixels.get() + std::size_t(y) * width;
            if (bytesPerPixel == 4) {
                std::memcpy(out, row, std::size_t(width) * 4);
            } else {
                for (UINT x = 0; x < width; ++x) out[x] = palette[row[x]];
            }
        }
    }
    if (flat::GdipBitmapUnlockBits(bitmap, &locked) != Gdiplus::Ok || !sound) return nullptr;
    if (conversion == Conversion::Opaque) {
        std::uint32_t* p = image->pixels.get();
        for (std::size_t i = 0, n = std::size_t(width) * height; i < n; ++i) p[i] |= 0xFF000000u;
    }
    return image;
}

// Brings a decoded image to the size its file declares. GDI+ implementations differ in what
// they make of a GIF whose first frame does not cover the logical screen: the screen, or the
// frame alone (Wine's); the interface wants the frame in its place on the screen (widened to
// hold it), transparent around it. Any other difference in size is refused.
std::unique_ptr<CodecImage> toDeclaredSize(std::unique_ptr<CodecImage> decoded,
                                           const win32::ImageLayout& layout) {
    if (!decoded) return nullptr;
    const std::int32_t w = decoded->width, h = decoded->height;
    if (w == layout.width && h == layout.height) return decoded;
    if (layout.format != codec::ImageFormat::Gif) return nullptr;
    std::int32_t left = 0, top = 0;
    if (w == layout.frameWidth && h == layout.frameHeight) {
        left = layout.frameLeft;
        top = layout.frameTop;
    } else if (w != layout.screenWidth || h != layout.screenHeight) {
        return nullptr;
    }
    // Sizes from the checked layout: the frame, or the screen, lies inside width x height.
    std::unique_ptr<CodecImage> placed = codec::newImage(layout.width, layout.height);
    if (!placed) return nullptr;
    std::fill_n(placed->pixels.get(), std::size_t(layout.width) * std::size_t(layout.height), 0u);
    for (std::int32_t y = 0; y < h; ++y) {
        std::memcpy(placed->pixels.get() + std::size_t(top + y) * std::size_t(layout.width) +
                        std::size_t(left),
                    decoded->pixels.get() + std::size_t(y) * std::size_t(w), std::size_t(w) * 4);
    }
    return placed;
}

// The copy of a checked file handed to the system decoder differs from the file in two cases,
// so that the system decoder shows them as the library decoders do: a GIF whose first frame has
// no colour table at all gets the default table (format_rules.h) as its screen's, 256 entries;
// an OS/2 2.x BMP header becomes the Windows info header its first 40 bytes are, the rest of
// the file moving up by the difference.
constexpr std::size_t kGifDefaultTableBytes = 3 * 256;
constexpr std::size_t kOs2HeaderExtra = 64 - 40;

// The size of the copy.
std::size_t copySize(std::size_t size, const win32::ImageLayout& layout) {
    if (layout.format == codec::ImageFormat::Gif && !layout.gifColourTable) {
        return size + kGifDefaultTableBytes;
    }
    if (layout.format == codec::ImageFormat::Bmp && layout.bmpOs2Header) {
        return size - kOs2HeaderExtra;
    }
    return size;
}

// Writes the copy (copySize bytes) of a checked file: a GIF has its 13-byte header and screen
// descriptor, an OS/2 BMP its pixels after the 64-byte header.
void writeCopy(const std::uint8_t* data, std::size_t size, const win32::ImageLayout& layout,
               std::uint8_t* copy) {
    if (layout.format == codec::ImageFormat::Gif && !layout.gifColourTable) {
        std::memcpy(copy, data, 13);
        copy[10] = std::uint8_t(copy[10] | 0x87);  // a global table of 2^(7 + 1) entries
        for (std::uint32_t i = 0; i < 256; ++i) {
            const std::uint32_t colour = codec::gifDefaultColour(i);
            copy[13 + 3 * i] = std::uint8_t(colour >> 16);
            copy[13 + 3 * i + 1] = std::uint8_t(colour >> 8);
            copy[13 + 3 * i + 2] = std::uint8_t(colour);
        }
        std::memcpy(copy + 13 + kGifDefaultTableBytes, data + 13, size - 13);
    } else if (layout.format == codec::ImageFormat::Bmp && layout.bmpOs2Header) {
        auto put32 = [copy](std::size_t at, std::size_t v) {
            for (int i = 0; i < 4; ++i) copy[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
        };
        std::memcpy(copy, data, 14 + 40);
        put32(2, size - kOs2HeaderExtra);                 // the file size
        put32(10, layout.pixelOffset - kOs2HeaderExtra);  // where the pixels start
        put32(14, 40);                                    // the header size
        std::memcpy(copy + 14 + 40, data + 14 + 64, size - 14 - 64);
    } else {
        std::memcpy(copy, data, size);
    }
}

// Decodes a whole file already checked with checkImageFile, through a stream on a movable
// global block holding a copy of the bytes (the stream frees the block).
CodecImage* decodeChecked(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
                          const win32::ImageLayout& layout) {
    Session session;
    if (!session.open()) return nullptr;
    if (size > SIZE_MAX - kGifDefaultTableBytes) return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, copySize(size, layout));
    if (block == nullptr) return nullptr;
    auto* copy = static_cast<std::uint8_t*>(GlobalLock(block));
    if (copy == nullptr) {
        GlobalFree(block);
        return nullptr;
    }
    writeCopy(data, size, layout, copy);
    GlobalUnlock(block);
    StreamOwner stream;
    if (FAILED(CreateStreamOnHGlobal(block, TRUE, &stream.stream))) {
        GlobalFree(block);
        return nullptr;
    }
    // The bitmap holds its own reference to the stream; ours goes after the bitmap's disposal.
    BitmapOwner bitmap;
    if (flat::GdipCreateBitmapFromStream(stream.stream, &bitmap.bitmap) != Gdiplus::Ok ||
        bitmap.bitmap == nullptr) {
        return nullptr;
    }
    const Conversion conversion = layout.format == codec::ImageFormat::Bmp   ? Conversion::Opaque
                                  : layout.format == codec::ImageFormat::Gif ? Conversion::Palette
                                                                             : Conversion::Argb;
    std::unique_ptr<CodecImage> image =
        toDeclaredSize(copyPixels(bitmap.bitmap, maxPixels, conversion), layout);
    if (image) win32::paintRunLengthGaps(data, size, layout, image->pixels.get());
    return image.release();
}

// ---- Resampling -------------------------------------------------------------------------------

// The geometry the codec interface allows: a source whose coordinates, and reduction factors,
// stay below 32767 (what a 16.16 fixed-point filter represents on every system), measured in
// the pixels the filter sees (averaged ones after a strong reduction).
bool representable(const CodecRectF& s, const CodecRect& d) {
    constexpr double kLimit = 32767.0;
    const double x0 = s.x, y0 = s.y, x1 = double(s.x) + s.width, y1 = double(s.y) + s.height;
    return std::fabs(x0) < kLimit && std::fabs(y0) < kLimit && std::fabs(x1) < kLimit &&
           std::fabs(y1) < kLimit && double(s.width) / d.width < kLimit &&
           double(s.height) / d.height < kLimit;
}

// The straight ARGB pixels a resample draws from: the image itself, or its area average.
struct SourcePixels {
    std::uint32_t* pixels;
    std::int32_t width, height;
};

// Draws `source` of `image` into `dest` of `result` (whose pixels hold the cleared colour).
bool drawResampled(const SourcePixels& image, CodecImage& result, const CodecRect& dest,
                   const CodecRectF& source, CodecEdge edge) {
    Session session;
    if (!session.open()) return false;
    // Both buffers are wrapped, not copied: GDI+ reads the source and draws into the result.
    BitmapOwner from, to;
    if (flat::GdipCreateBitmapFromScan0(image.width, image.height, image.width * 4,
                                        PixelFormat32bppARGB, reinterpret_cast<BYTE*>(image.pixels),
                                        &from.bitmap) != Gdiplus::Ok ||
        flat::GdipCreateBitmapFromScan0(
            result.width, result.height, result.width * 4, PixelFormat32bppARGB,
            reinterpret_cast<BYTE*>(result.pixels.get()), &to.bitmap) != Gdiplus::Ok) {
        return false;
    }
    AttributesOwner attributes;
    GraphicsOwner graphics;
    if (flat::GdipCreateImageAttributes(&attributes.attributes) != Gdiplus::Ok) return false;
    // Mirror: the image is tiled flipped in x and y beyond its edges. Transparent keeps the
    // attributes' default clamp, which shows transparent pixels beyond the edges.
    if (edge == CodecEdge::Mirror &&
        flat::GdipSetImageAttributesWrapMode(attributes.attributes, Gdiplus::WrapModeTileFlipXY,
                                             0xFF000000u, FALSE) != Gdiplus::Ok) {
        return false;
    }
    if (flat::GdipGetImageGraphicsContext(to.bitmap, &graphics.graphics) != Gdiplus::Ok ||
        flat::GdipSetInterpolationMode(
            graphics.graphics, Gdiplus::InterpolationModeHighQualityBicubic) != Gdiplus::Ok ||
        // Pixel centres at .5 on both sides.
        flat::GdipSetPixelOffsetMode(graphics.graphics, Gdiplus::PixelOffsetModeHighQuality) !=
            Gdiplus::Ok ||
        flat::GdipSetSmoothingMode(graphics.graphics, Gdiplus::SmoothingModeHighQuality) !=
            Gdiplus::Ok ||
        flat::GdipSetCompositingMode(graphics.graphics, Gdiplus::CompositingModeSourceOver) !=
            Gdiplus::Ok ||
        flat::GdipDrawImageRectRect(graphics.graphics, from.bitmap, Gdiplus::REAL(dest.x),
                                    Gdiplus::REAL(dest.y), Gdiplus::REAL(dest.width),
                                    Gdiplus::REAL(dest.height), source.x, source.y, source.width,
                                    source.height, Gdiplus::UnitPixel, attributes.attributes,
                                    nullptr, nullptr) != Gdiplus::Ok ||
        graphics.release() != Gdiplus::Ok) {
        return false;
    }
    // The result bitmap draws into our buffer; should a GDI+ keep a copy of its own, the
    // pixels are read back from it.
    Gdiplus::GpRect all(0, 0, result.width, result.height);
    Gdiplus::BitmapData locked{};
    if (flat::GdipBitmapLockBits(to.bitmap, &all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB,
                                 &locked) != Gdiplus::Ok) {
        return false;
    }
    const std::size_t rowBytes = std::size_t(result.width) * 4;
    const bool sound = locked.Scan0 != nullptr && locked.PixelFormat == PixelFormat32bppARGB &&
                       std::size_t(std::abs(std::int64_t(locked.Stride))) >= rowBytes;
    if (sound && locked.Scan0 != result.pixels.get()) {
        const auto* row = static_cast<const std::uint8_t*>(locked.Scan0);
        for (std::int32_t y = 0; y < result.height; ++y, row += locked.Stride) {
            std::memcpy(result.pixels.get() + std::size_t(y) * result.width, row, rowBytes);
        }
    }
    return flat::GdipBitmapUnlockBits(to.bitmap, &locked) == Gdiplus::Ok && sound;
}

// Destination coordinates up to this size are exact as GDI+'s single-precision floats, with
// room for the filter; a rectangle reaching further is first clipped to the result.
constexpr std::int64_t kExactCoordinate = std::int64_t{1} << 22;

}  // namespace

bool codecStartup() {
    return openSession(startupUses);
}

void codecShutdown() {
    closeSession(startupUses);
}

CodecImage* codecOpenMemory(const void* bytes, std::size_t size, std::uint64_t maxPixels) {
    if (bytes == nullptr || size == 0) return nullptr;
    const auto* data = static_cast<const std::uint8_t*>(bytes);
    win32::ImageLayout layout;
    if (!win32::checkImageFile(data, size, maxPixels, layout)) return nullptr;
    return decodeChecked(data, size, maxPixels, layout);
}

CodecImage* codecOpenBitmapResource(const char16_t* name, std::uint64_t maxPixels) {
    if (name == nullptr || name[0] == 0) return nullptr;
    // The executable's own module; its resources live as long as the process.
    static const HMODULE module = GetModuleHandleW(nullptr);
    const auto* wideName = reinterpret_cast<const wchar_t*>(name);
    HRSRC found = FindResourceW(module, wideName, MAKEINTRESOURCEW(2));  // RT_BITMAP
    if (found == nullptr) return nullptr;
    HGLOBAL loaded = LoadResource(module, found);
    const void* dib = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (dib == nullptr || !win32::checkDibResource(static_cast<const std::uint8_t*>(dib),
                                                   SizeofResource(module, found), maxPixels)) {
        return nullptr;
    }
    Session session;
    if (!session.open()) return nullptr;
    BitmapOwner bitmap;
    if (flat::GdipCreateBitmapFromResource(module, wideName, &bitmap.bitmap) != Gdiplus::Ok ||
        bitmap.bitmap == nullptr) {
        return nullptr;
    }
    return copyPixels(bitmap.bitmap, maxPixels, Conversion::Opaque).release();
}

CodecImage* codecResample(const CodecImage* image, std::int32_t width, std::int32_t height,
                          std::uint32_t clearColor, const CodecRect& dest, const CodecRectF& source,
                          CodecEdge edge) {
    if (image == nullptr || image->locked || !image->pixels) return nullptr;
    codec::ResampleTarget target = codec::startResample(width, height, clearColor, dest, source);
    if (!target.image) return nullptr;
    std::unique_ptr<CodecImage> result = std::move(target.image);
    if (!target.draws) return result.release();

    CodecRect to = dest;
    CodecRectF from = source;
    const bool exact = dest.x > -kExactCoordinate && dest.y > -kExactCoordinate &&
                       std::int64_t{dest.x} + dest.width < kExactCoordinate &&
                       std::int64_t{dest.y} + dest.height < kExactCoordinate;
    if (!exact) {
        // Only the clipped part is drawn, from the matching part of the source.
        const CodecRect& c = target.clipped;
        const double scaleX = double(source.width) / dest.width;
        const double scaleY = double(source.height) / dest.height;
        from.x = float(source.x + double(std::int64_t{c.x} - dest.x) * scaleX);
        from.y = float(source.y + double(std::int64_t{c.y} - dest.y) * scaleY);
        from.width = float(double(c.width) * scaleX);
        from.height = float(double(c.height) * scaleY);
        to = c;
    }
    // A strong reduction is area-averaged first (codec_image.h): GDI+ then never filters more
    // than a few dozen source pixels into one, whatever the ratio, and the source rectangle is
    // measured in averaged pixels.
    const codec::AxisPlan planX = codec::planAxis(image->width, double(from.width) / to.width);
    const codec::AxisPlan planY = codec::planAxis(image->height, double(from.height) / to.height);
    if (!planX.draws || !planY.draws) return result.release();
    SourcePixels pixels{image->pixels.get(), image->width, image->height};
    std::unique_ptr<std::uint32_t[]> averaged;
    if (planX.length != image->width || planY.length != image->height) {
        // Straight colour, rounded from the exact sums: GDI+'s own conversion from premultiplied
        // colour truncates.
        averaged = codec::areaAverage(*image, planX.length, planY.length, false);
        if (!averaged) return nullptr;
        pixels = {averaged.get(), planX.length, planY.length};
        from = {float(from.x / planX.factor), float(from.y / planY.factor),
                float(from.width / planX.factor), float(from.height / planY.factor)};
    }
    if (!representable(from, to)) return result.release();
    if (!drawResampled(pixels, *result, to, from, edge)) return nullptr;
    return result.release();
}

}  // namespace vellica
