// Loading a sprite: opening an image from the program's resources or a file, resizing it,
// converting it to the sprite's straight 0xAARRGGBB pixels, tint and alpha mask.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <memory>
#include <utility>

#include "canvas/canvas.h"
#include "platform/codecs/image_codec.h"
#include "platform/failure.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "sprites/resample_geometry.h"
#include "sprites/sprite.h"

namespace vellica {

namespace {

// A resource type searched before BINARYDATA, as a bitmap resource is on Windows.
constexpr char16_t resourceTypeBitmap[] = u"BITMAP";
// The sprite's buffer is counted in 32-bit bytes: at most 2^31 - 1 of them.
constexpr std::uint64_t maxSpritePixels = INT32_MAX / 4;

// The codec library, brought up for one image of a Load and shut down after it (or earlier,
// with end()). A library that cannot start is reported; the load goes on and finds no image.
class CodecUse {
  public:
    CodecUse() {
        if (!codecStartup()) reportRuntimeError(u"GDI+ (WindowsXP or later) support not present");
    }
    ~CodecUse() { end(); }
    CodecUse(const CodecUse&) = delete;
    CodecUse& operator=(const CodecUse&) = delete;
    void end() {
        if (active_) codecShutdown();
        active_ = false;
    }

  private:
    bool active_ = true;
};

struct ImageCloser {
    void operator()(CodecImage* image) const { codecClose(image); }
};
// An opened image; closed (its pixels unlocked with it) when it goes.
using Image = std::unique_ptr<CodecImage, ImageCloser>;

// A resource of that name: a system bitmap resource (Windows' RT_BITMAP) first, then the
// resource tables. `found` tells whether a table has the name, decodable or not.
Image openResource(const char16_t* name, bool& found) {
    Image image(codecOpenBitmapResource(name, maxSpritePixels));
    found = image != nullptr;
    if (image) return image;
    ResourceData data;
    found = findResource(name, resourceTypeBitmap, data) ||
            findResource(name, resourceTypeBinaryData, data);
    if (found) image.reset(codecOpenMemory(data.bytes, data.size, maxSpritePixels));
    return image;
}

// A resource of that name if there is one, else the file of that path. An image that exists
// but cannot be decoded counts as missing: none is returned.
Image openImage(const char16_t* name) {
    bool found = false;
    Image image = openResource(name, found);
    if (image || found) return image;
    return Image(codecOpenFile(name, maxSpritePixels));
}

// The image resized for a Load's request (w, h) under the scale and fit settings, which the
// resize then uses up: the scale goes back to none, and a fit whose aspects agree with the
// request's goes back to stretch. An image already of the requested size is kept, the settings
// untouched. None when the size asked for is impossible: the load then has no pixels.
Image resizeForLoad(Image image, std::int32_t w, std::int32_t h, SpriteSettings& settings,
                    Color canvasClear) {
    const std::int32_t iw = codecWidth(image.get()), ih = codecHeight(image.get());
    if (iw == w && ih == h) return image;
    const ResizeSize size =
        resizeTarget(iw, ih, settings.resampleScaleX, settings.resampleScaleY, w, h);
    settings.resampleScaleX = settings.resampleScaleY = 0.0f;
    if (size.width < 1 || size.height < 1 ||
        std::uint64_t(size.width) * std::uint64_t(size.height) > maxSpritePixels) {
        return nullptr;
    }
    const ResampleFit fit = resampleFit(iw, ih, size.width, size.height, settings.resampleFit);
    if (fit.aspectsAgree) settings.resampleFit = 0;
    const Color clear = settings.resampleClear == 1 ? canvasClear : 0u;
    CodecRectF from{float(fit.sourceX), float(fit.sourceY), float(fit.sourceWidth),
                    float(fit.sourceHeight)};
    if (!fit.draws) from.width = 0;  // nothing is drawn: the cleared image alone
    return Image(codecResample(image.get(), size.width, size.height, clear,
                               CodecRect{0, 0, size.width, size.height}, from,
                               fit.mirroredEdges ? CodecEdge::Mirror : CodecEdge::Transparent));
}

// The locked pixels of one image of a Load, rows back to back.
struct ImagePixels {
    const Color* pixels;
    std::int32_t width, height;
    std::size_t count() const { return std::size_t(width) * std::size_t(height); }
};

enum class Opening { Opened, Reported, Silent };

// Opens one image of a Load, resizes it when w is not -1, and hands its locked pixels to `use`
// (not called when the resize or the lock fails). A name that cannot be opened is reported
// with `notFound`, or, when reports are off for this load, fails silently and turns them back
// on.
template <class Use>
Opening withImage(const char16_t* name, const char16_t* notFound, std::int32_t w, std::int32_t h,
                  SpriteSettings& settings, Use use) {
    CodecUse codecs;
    Image image = openImage(name);
    if (!image) {
        codecs.end();
        if (settings.reportLoadErrors == 0) {
            settings.reportLoadErrors = 1;
            return Opening::Silent;
        }
        reportRuntimeError(notFound);
        return Opening::Reported;
    }
    if (w != -1) image = resizeForLoad(std::move(image), w, h, settings, canvas.clearColor);
    const Color* pixels = codecLockPixels(image.get());
    if (pixels != nullptr) {
        use(ImagePixels{pixels, codecWidth(image.get()), codecHeight(image.get())});
        codecUnlockPixels(image.get());
    }
    return Opening::Opened;
}

bool isWhite(Color tint) {
    return (tint & 0x00FFFFFFu) == 0x00FFFFFFu;
}

// Blue, green and red times the tint's bytes, >> 8; alpha as given.
Color tinted(Color p, Color tint, Color alpha) {
    Color out = alpha & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        out |= ((((p >> shift) & 0xFFu) * ((tint >> shift) & 0xFFu)) >> 8) << shift;
    }
    return out;
}

// A new block for an image's pixels, tinted (a white tint leaves them as they are), with their
// own alpha or, with `opaque`, 255; the sprite takes the image's size. Null if impossible.
Color* convertedPixels(const ImagePixels& image, Color tint, bool opaque, BaseSPR& sprite) {
    auto* block = static_cast<Color*>(
        alignedAlloc(std::uint32_t(image.width) * std::uint32_t(image.height) * 4u, 16, 0));
    if (block == nullptr) return nullptr;
    sprite.width = image.width;
    sprite.height = image.height;
    const Color alpha = opaque ? 0xFF000000u : 0u;
    const bool plain = isWhite(tint);
    for (std::size_t i = 0, n = image.count(); i < n; ++i) {
        const Color p = image.pixels[i] | alpha;
        block[i] = plain ? p : tinted(p, tint, p);
    }
    return block;
}

}  // namespace

BaseSPR::BaseSPR(const char16_t* name, const char16_t* maskName, std::int32_t w, std::int32_t h) {
    Load(name, maskName, w, h);
}

BaseSPR::~BaseSPR() {
    alignedFree(pixels);
}

std::int32_t BaseSPR::Load(const char16_t* name, const char16_t* maskName, std::int32_t w,
                           std::int32_t h) {
    SpriteSettings& settings = spriteSettings;
    alignedFree(pixels);
    pixels = nullptr;
    alphaVaries = 0;

    if (name != nullptr) {
        const Opening opened =
            withImage(name, u"BaseSPR : Load : JPG, GIF, PNG or BMP Resource Not Found", w, h,
                      settings, [&](const ImagePixels& image) {
                          pixels = convertedPixels(image, settings.loadTint, false, *this);
                          if (pixels == nullptr) return;
                          const Color a0 = image.pixels[0] >> 24;
                          for (std::size_t i = 0, n = image.count(); i < n; ++i) {
                              if ((image.pixels[i] >> 24) != a0) alphaVaries = 1;
                          }
                      });
        if (opened == Opening::Silent) return 0;
    }

    if (maskName != nullptr) {
        const Opening opened = withImage(
            maskName, u"JPG, GIF, PNG or BMP Resource Not Found", w, h, settings,
            [&](const ImagePixels& mask) {
                if (pixels == nullptr) {
                    pixels = convertedPixels(mask, settings.loadTint, true, *this);
                    return;
                }
                // The mask's blue channel becomes the alpha, for at most as many pixels as the
                // sprite has.
                const std::size_t count =
                    std::min(mask.count(), std::size_t(width) * std::size_t(height));
                for (std::size_t i = 0; i < count; ++i) {
                    pixels[i] = (pixels[i] & 0x00FFFFFFu) | ((mask.pixels[i] & 0xFFu) << 24);
                }
            });
        if (opened == Opening::Silent) return 0;
        if (opened == Opening::Opened) alphaVaries = 1;
    }

    dotSize = (settings.loadDotSize == 0 || (settings.loadDotSize & 1) != 0)
                  ? settings.loadDotSize
                  : settings.loadDotSize + 1;
    dotSpacing = settings.loadDotSpacing;
    rowShift = settings.loadRowShift;
    settings.loadDotSpacing = 1;
    settings.reportLoadErrors = 1;
    settings.loadRowShift = 0;
    settings.loadDotSize = 0;
    settings.loadTint = 0xFFFFFFFFu;
    return pixels != nullptr ? 1 : 0;
}

}  // namespace vellica
