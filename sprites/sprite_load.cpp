// Loading a sprite: opening an image from the program's resources or a file, resizing it,
// converting it to the sprite's straight 0xAARRGGBB pixels, tint and alpha mask.
#include <algorithm>
#include <climits>

#include "canvas/canvas.h"
#include "platform/codecs/image_codec.h"
#include "platform/failure.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "sprites/resample_geometry.h"
#include "sprites/sprite.h"

namespace vellica {

namespace {

// The loader's scratch state: the codec library's use count, the current image and its lock.
// Worker thread (or start-up) only; two loads never run at once.
std::int32_t codecUseCount = 0;
CodecImage* currentImage = nullptr;
const Color* lockedPixels = nullptr;

// A resource type searched before BINARYDATA, as a bitmap resource is on Windows.
constexpr char16_t resourceTypeBitmap[] = u"BITMAP";
// The sprite's buffer is counted in 32-bit bytes: at most 2^31 - 1 of them.
constexpr std::uint64_t maxSpritePixels = INT32_MAX / 4;

void AcquireCodecs() {
    if (codecUseCount == 0 && !codecStartup()) {
        reportRuntimeError(u"GDI+ (WindowsXP or later) support not present");
    }
    ++codecUseCount;
}

void ReleaseCodecs() {
    if (codecUseCount != 0 && --codecUseCount == 0) codecShutdown();
}

void UnlockImagePixels() {
    if (lockedPixels != nullptr && currentImage != nullptr) codecUnlockPixels(currentImage);
    lockedPixels = nullptr;
}

void CloseImage() {
    UnlockImagePixels();
    codecClose(currentImage);
    currentImage = nullptr;
}

bool OpenImageResource(const char16_t* name) {
    CloseImage();
    // A system bitmap resource (Windows' RT_BITMAP) comes first, then the resource tables.
    currentImage = codecOpenBitmapResource(name, maxSpritePixels);
    if (currentImage != nullptr) return true;
    ResourceData data;
    if (findResource(name, resourceTypeBitmap, data) ||
        findResource(name, resourceTypeBinaryData, data)) {
        currentImage = codecOpenMemory(data.bytes, data.size, maxSpritePixels);
    }
    return currentImage != nullptr;
}

bool OpenImageFile(const char16_t* path) {
    CloseImage();
    currentImage = codecOpenFile(path, maxSpritePixels);
    return currentImage != nullptr;
}

// kind -1: a resource of that name if there is one, else a file; 1: a resource; else a file.
// An image that exists but cannot be decoded counts as missing.
bool OpenImage(const char16_t* name, std::int32_t kind) {
    CloseImage();
    if (kind == 1) return OpenImageResource(name);
    if (kind != -1) return OpenImageFile(name);
    if (OpenImageResource(name)) return true;
    ResourceData data;
    if (findResource(name, resourceTypeBitmap, data) ||
        findResource(name, resourceTypeBinaryData, data)) {
        return false;  // a resource that cannot be decoded
    }
    return OpenImageFile(name);
}

CodecImage* ResampleImage(const CodecImage* source, std::int32_t w, std::int32_t h) {
    std::int32_t iw = codecWidth(source), ih = codecHeight(source);
    SpriteSettings& settings = spriteSettings;
    ResampleFit fit = resampleFit(iw, ih, w, h, settings.resampleFit);
    if (fit.aspectsAgree) settings.resampleFit = 0;
    Color clear = settings.resampleClear == 1 ? canvas.clearColor : 0u;
    CodecRectF from{float(fit.sourceX), float(fit.sourceY), float(fit.sourceWidth),
                    float(fit.sourceHeight)};
    if (!fit.draws) from.width = 0;  // nothing is drawn: the cleared image alone
    return codecResample(source, w, h, clear, CodecRect{0, 0, w, h}, from,
                         fit.mirroredEdges ? CodecEdge::Mirror : CodecEdge::Transparent);
}

std::int32_t ResizeImage(std::int32_t w, std::int32_t h) {
    if (currentImage == nullptr) return 0;
    std::int32_t iw = codecWidth(currentImage), ih = codecHeight(currentImage);
    if (iw == w && ih == h) return 1;
    SpriteSettings& settings = spriteSettings;
    resizeTarget(iw, ih, settings.resampleScaleX, settings.resampleScaleY, w, h);
    CodecImage* resized = nullptr;
    if (w >= 1 && h >= 1 && std::uint64_t(w) * std::uint64_t(h) <= maxSpritePixels) {
        resized = ResampleImage(currentImage, w, h);
    }
    CloseImage();
    currentImage = resized;  // none when the size is impossible: the load then has no pixels
    settings.resampleScaleX = settings.resampleScaleY = 0.0f;
    return 1;
}

std::int32_t LockImagePixels() {
    if (currentImage == nullptr) return 0;
    lockedPixels = codecLockPixels(currentImage);
    return lockedPixels != nullptr ? 1 : 0;
}

// Opens one image of a Load with the codecs acquired. A name that cannot be opened is reported
// with `notFound` (the codecs released again), or, when reports are off for this load, fails
// silently and turns them back on.
enum class Opening { Opened, Reported, Silent };
Opening OpenForLoad(const char16_t* name, const char16_t* notFound) {
    AcquireCodecs();
    if (OpenImage(name, -1)) return Opening::Opened;
    ReleaseCodecs();
    SpriteSettings& settings = spriteSettings;
    if (settings.reportLoadErrors == 0) {
        settings.reportLoadErrors = 1;
        return Opening::Silent;
    }
    reportRuntimeError(notFound);
    CloseImage();
    return Opening::Reported;
}

// The end of one image of a Load.
void FinishImage() {
    UnlockImagePixels();
    CloseImage();
    ReleaseCodecs();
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

// A new block for the current image's pixels, setting the sprite's size; null if impossible.
Color* allocateFor(BaseSPR& sprite) {
    std::int32_t w = codecWidth(currentImage), h = codecHeight(currentImage);
    auto* block =
        static_cast<Color*>(alignedAlloc(std::uint32_t(w) * std::uint32_t(h) * 4u, 16, 0));
    if (block != nullptr) {
        sprite.width = w;
        sprite.height = h;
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
        Opening opened =
            OpenForLoad(name, u"BaseSPR : Load : JPG, GIF, PNG or BMP Resource Not Found");
        if (opened == Opening::Silent) return 0;
        if (opened == Opening::Opened) {
            if (w != -1) ResizeImage(w, h);
            if (LockImagePixels() != 0) pixels = allocateFor(*this);
            if (pixels != nullptr) {
                std::size_t n = std::size_t(width) * std::size_t(height);
                Color a0 = lockedPixels[0] >> 24;
                bool plain = isWhite(settings.loadTint);
                for (std::size_t i = 0; i < n; ++i) {
                    Color p = lockedPixels[i];
                    pixels[i] = plain ? p : tinted(p, settings.loadTint, p);
                    if ((p >> 24) != a0) alphaVaries = 1;
                }
            }
            FinishImage();
        }
    }

    if (maskName != nullptr) {
        Opening opened = OpenForLoad(maskName, u"JPG, GIF, PNG or BMP Resource Not Found");
        if (opened == Opening::Silent) return 0;
        if (opened == Opening::Opened) {
            alphaVaries = 1;
            if (w != -1) ResizeImage(w, h);
            if (LockImagePixels() != 0) {
                std::size_t n =
                    std::size_t(codecWidth(currentImage)) * std::size_t(codecHeight(currentImage));
                if (pixels != nullptr) {
                    // At most as many alpha bytes as the sprite has pixels.
                    std::size_t count = std::min(n, std::size_t(width) * std::size_t(height));
                    for (std::size_t i = 0; i < count; ++i) {
                        pixels[i] = (pixels[i] & 0x00FFFFFFu) | ((lockedPixels[i] & 0xFFu) << 24);
                    }
                } else if ((pixels = allocateFor(*this)) != nullptr) {
                    bool plain = isWhite(settings.loadTint);
                    for (std::size_t i = 0; i < n; ++i) {
                        Color p = lockedPixels[i];
                        pixels[i] =
                            plain ? (p | 0xFF000000u) : tinted(p, settings.loadTint, 0xFF000000u);
                    }
                }
            }
            FinishImage();
        }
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
