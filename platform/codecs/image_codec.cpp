// Opening images from memory or a file, and the image handle's life cycle.
#include "platform/codecs/image_codec.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "platform/codecs/codec_internal.h"
#include "platform/utf.h"

namespace vellica {
namespace codec {

bool sizeAllowed(std::int64_t width, std::int64_t height, std::uint64_t maxPixels) {
    if (width < 1 || height < 1 || width > kCodecMaxDimension || height > kCodecMaxDimension) {
        return false;
    }
    return std::uint64_t(width) * std::uint64_t(height) <= maxPixels;
}

bool allocatePixels(CodecImage& image, std::int32_t width, std::int32_t height) {
    const std::uint64_t count = std::uint64_t(width) * std::uint64_t(height);
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(std::uint32_t)) return false;
    image.pixels.reset(new (std::nothrow) std::uint32_t[std::size_t(count)]);
    if (!image.pixels) return false;
    image.width = width;
    image.height = height;
    return true;
}

}  // namespace codec

namespace {

enum class Format { Unknown, Png, Gif, Jpeg, Bmp };

bool startsWith(const std::uint8_t* data, std::size_t size, const char* magic, std::size_t n) {
    return size >= n && std::memcmp(data, magic, n) == 0;
}

Format sniff(const std::uint8_t* data, std::size_t size) {
    if (startsWith(data, size, "\x89PNG\r\n\x1a\n", 8)) return Format::Png;
    if (startsWith(data, size, "GIF87a", 6) || startsWith(data, size, "GIF89a", 6)) {
        return Format::Gif;
    }
    if (startsWith(data, size, "\xff\xd8\xff", 3)) return Format::Jpeg;
    if (startsWith(data, size, "BM", 2)) return Format::Bmp;
    return Format::Unknown;
}

// Files above this size are refused before reading; no image this framework loads is near it.
constexpr std::size_t kMaxFileBytes = std::size_t{1} << 30;

bool readWholeFile(const char16_t* path, std::vector<std::uint8_t>& out) {
#ifdef _WIN32
    std::FILE* file = _wfopen(reinterpret_cast<const wchar_t*>(path), L"rb");
#else
    const std::string narrow = utf16ToUtf8(path);
    std::FILE* file = std::fopen(narrow.c_str(), "rb");
#endif
    if (file == nullptr) return false;
    bool ok = true;
    std::uint8_t chunk[65536];
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
        if (got > 0) {
            if (out.size() + got > kMaxFileBytes) {
                ok = false;
                break;
            }
            out.insert(out.end(), chunk, chunk + got);
        }
        if (got < sizeof chunk) {
            ok = std::ferror(file) == 0;  // a directory, for one, reads as an error
            break;
        }
    }
    std::fclose(file);
    return ok;
}

}  // namespace

bool codecStartup() {
    return true;
}

void codecShutdown() {}

CodecImage* codecOpenMemory(const void* bytes, std::size_t size, std::uint64_t maxPixels) {
    if (bytes == nullptr || size == 0) return nullptr;
    const auto* data = static_cast<const std::uint8_t*>(bytes);
    try {
        auto image = std::make_unique<CodecImage>();
        bool ok = false;
        switch (sniff(data, size)) {
            case Format::Png:
                ok = codec::decodePng(data, size, maxPixels, *image);
                break;
            case Format::Gif:
                ok = codec::decodeGif(data, size, maxPixels, *image);
                break;
            case Format::Jpeg:
                ok = codec::decodeJpeg(data, size, maxPixels, *image);
                break;
            case Format::Bmp:
                ok = codec::decodeBmp(data, size, maxPixels, *image);
                break;
            case Format::Unknown:
                break;
        }
        if (!ok || !image->pixels) return nullptr;
        return image.release();
    } catch (...) {
        // Only allocation can throw on the way; it is reported like any other failure.
        return nullptr;
    }
}

CodecImage* codecOpenFile(const char16_t* path, std::uint64_t maxPixels) {
    if (path == nullptr || path[0] == 0) return nullptr;
    try {
        std::vector<std::uint8_t> bytes;
        if (!readWholeFile(path, bytes)) return nullptr;
        return codecOpenMemory(bytes.data(), bytes.size(), maxPixels);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace vellica
