// The system-independent steps of the codec interface (see codec_core.h), and opening a file,
// which is reading it whole and decoding the bytes as any others.
#include "platform/codecs/codec_core.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/utf.h"
#endif

namespace vellica {
namespace codec {
namespace {

bool startsWith(const std::uint8_t* data, std::size_t size, const char* magic, std::size_t n) {
    return size >= n && std::memcmp(data, magic, n) == 0;
}

// A regular file opened for reading through the system's own calls. Opening refuses every
// other kind of file before anything is read, so that no name can block waiting for input.
class RegularFile {
  public:
#ifdef _WIN32
    // A directory does not open (no backup semantics); a device (CON, NUL) or a pipe is not a
    // disk file.
    explicit RegularFile(const char16_t* path)
        : handle_(CreateFileW(reinterpret_cast<const wchar_t*>(path), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {
        LARGE_INTEGER size{};
        if (handle_ != INVALID_HANDLE_VALUE && GetFileType(handle_) == FILE_TYPE_DISK &&
            GetFileSizeEx(handle_, &size) != 0 && size.QuadPart >= 0) {
            size_ = std::uint64_t(size.QuadPart);
            open_ = true;
        }
    }
    ~RegularFile() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    // Bytes read into `to` (at most n), 0 at the end of the file, -1 for an error.
    std::int64_t read(std::uint8_t* to, std::size_t n) {
        DWORD got = 0;
        const DWORD want = DWORD(std::min<std::size_t>(n, std::size_t{1} << 20));
        return ReadFile(handle_, to, want, &got, nullptr) != 0 ? std::int64_t(got) : -1;
    }
#else
    // Opened without blocking, so that a FIFO without a writer does not hold the open; then
    // anything but a regular file (a directory, a FIFO, a device) is closed unread.
    explicit RegularFile(const char16_t* path)
        : fd_(::open(utf16ToUtf8(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        struct stat info {};
        if (fd_ >= 0 && ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0) {
            size_ = std::uint64_t(info.st_size);
            open_ = true;
        }
    }
    ~RegularFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    std::int64_t read(std::uint8_t* to, std::size_t n) {
        for (;;) {
            const ssize_t got = ::read(fd_, to, std::min<std::size_t>(n, std::size_t{1} << 20));
            if (got >= 0 || errno != EINTR) return got;
        }
    }
#endif
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool open() const {
        return open_;
    }
    std::uint64_t size() const {
        return size_;
    }

  private:
#ifdef _WIN32
    HANDLE handle_;
#else
    int fd_;
#endif
    bool open_ = false;
    std::uint64_t size_ = 0;
};

bool finite(const CodecRectF& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
           std::isfinite(r.height);
}

}  // namespace

ImageFormat sniffFormat(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr) return ImageFormat::Unknown;
    if (startsWith(data, size, "\x89PNG\r\n\x1a\n", 8)) return ImageFormat::Png;
    if (startsWith(data, size, "GIF87a", 6) || startsWith(data, size, "GIF89a", 6)) {
        return ImageFormat::Gif;
    }
    if (startsWith(data, size, "\xff\xd8\xff", 3)) return ImageFormat::Jpeg;
    if (startsWith(data, size, "BM", 2)) return ImageFormat::Bmp;
    return ImageFormat::Unknown;
}

bool sizeAllowed(std::int64_t width, std::int64_t height, std::uint64_t maxPixels) {
    if (width < 1 || height < 1 || width > kCodecMaxDimension || height > kCodecMaxDimension) {
        return false;
    }
    return std::uint64_t(width) * std::uint64_t(height) <= maxPixels;
}

bool allocatePixels(CodecImage& image, std::int32_t width, std::int32_t height) {
    const std::uint64_t count = std::uint64_t(width) * std::uint64_t(height);
    // Beyond what a 32-bit process can address.
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(std::uint32_t)) return false;
    image.pixels.reset(new (std::nothrow) std::uint32_t[std::size_t(count)]);
    if (!image.pixels) return false;
    image.width = width;
    image.height = height;
    return true;
}

std::unique_ptr<CodecImage> newImage(std::int32_t width, std::int32_t height) {
    std::unique_ptr<CodecImage> image(new (std::nothrow) CodecImage);
    if (!image || !allocatePixels(*image, width, height)) return nullptr;
    return image;
}

bool readWholeFile(const char16_t* path, std::vector<std::uint8_t>& out) {
    RegularFile file(path);
    if (!file.open() || file.size() > kMaxFileBytes) return false;
    out.resize(std::size_t(file.size()));
    std::size_t done = 0;
    while (done < out.size()) {
        const std::int64_t got = file.read(out.data() + done, out.size() - done);
        if (got < 0) return false;
        if (got == 0) break;  // the file shrank since it was measured
        done += std::size_t(got);
    }
    out.resize(done);
    return true;
}

bool readBmpHeader(const std::uint8_t* info, std::size_t available, std::size_t base,
                   BmpHeader& h) {
    if (available < 4) return false;
    h.headerSize = readLe32(info);
    if (h.headerSize == 12) {
        if (available < 12) return false;
        h.width = readLe16(info + 4);
        h.height = readLe16(info + 6);
        h.bitCount = readLe16(info + 10);
        h.paletteEntryBytes = 3;
        h.headerEnd = base + 12;
        return true;
    }
    if (h.headerSize != 40 && h.headerSize != 52 && h.headerSize != 56 && h.headerSize != 64 &&
        h.headerSize != 108 && h.headerSize != 124) {
        return false;
    }
    if (available < h.headerSize) return false;
    h.width = std::int32_t(readLe32(info + 4));
    h.height = std::int32_t(readLe32(info + 8));
    h.bitCount = readLe16(info + 14);
    h.compression = readLe32(info + 16);
    h.colorsUsed = readLe32(info + 32);
    // The OS/2 2.x header begins as the 40-byte one; its compressions 3 and 4 are Huffman and
    // RLE24 codes, refused.
    if (h.headerSize == 64 && h.compression > kBiRle4) return false;
    h.headerEnd = base + h.headerSize;
    if (h.compression == kBiBitfields || h.compression == kBiAlphaBitfields) {
        if (h.headerSize == 40) {
            // The masks follow a 40-byte header (a fourth, for alpha, with alpha bit fields).
            const std::size_t maskBytes = h.compression == kBiAlphaBitfields ? 16 : 12;
            if (available - h.headerSize < maskBytes) return false;
            h.headerEnd += maskBytes;
        }
        for (int i = 0; i < 3; ++i) h.masks[i] = readLe32(info + 40 + 4 * i);
    }
    return true;
}

bool bmpLayoutValid(const BmpHeader& h) {
    const std::uint32_t bits = h.bitCount;
    const std::uint32_t c = h.compression;
    const bool topDown = h.height < 0;
    return (c == kBiRgb &&
            (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
           ((c == kBiBitfields || c == kBiAlphaBitfields) && (bits == 16 || bits == 32)) ||
           (c == kBiRle8 && bits == 8 && !topDown) || (c == kBiRle4 && bits == 4 && !topDown);
}

bool bmpRowsPresent(std::size_t size, std::size_t pixelOffset, const BmpHeader& h) {
    const std::uint64_t height = std::uint64_t(h.height < 0 ? -h.height : h.height);
    const std::uint64_t rowBits = std::uint64_t(h.width) * h.bitCount;
    const std::uint64_t needed = (rowBits + 31) / 32 * 4 * (height - 1) + (rowBits + 7) / 8;
    return pixelOffset <= size && needed <= size - pixelOffset;
}

ResampleTarget startResample(std::int32_t width, std::int32_t height, std::uint32_t clearColor,
                             const CodecRect& dest, const CodecRectF& source) {
    ResampleTarget target;
    if (!sizeAllowed(width, height, kCodecMaxPixels)) return target;
    target.image = newImage(width, height);
    if (!target.image) return target;
    // The clear colour is written directly: exact for every alpha, where a clear through a
    // filter may round a translucent colour through premultiplication.
    std::fill_n(target.image->pixels.get(), std::size_t(width) * std::size_t(height), clearColor);

    const std::int64_t x0 = std::max<std::int64_t>(dest.x, 0);
    const std::int64_t y0 = std::max<std::int64_t>(dest.y, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{dest.x} + dest.width, width);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{dest.y} + dest.height, height);
    target.draws = dest.width > 0 && dest.height > 0 && x0 < x1 && y0 < y1 && finite(source) &&
                   source.width > 0 && source.height > 0;
    if (target.draws) {
        target.clipped = {std::int32_t(x0), std::int32_t(y0), std::int32_t(x1 - x0),
                          std::int32_t(y1 - y0)};
    }
    return target;
}

}  // namespace codec

CodecImage* codecOpenFile(const char16_t* path, std::uint64_t maxPixels) {
    if (path == nullptr || path[0] == 0) return nullptr;
    try {
        // Read whole and decoded from memory, so a file passes the same checks as any bytes.
        std::vector<std::uint8_t> bytes;
        if (!codec::readWholeFile(path, bytes)) return nullptr;
        return codecOpenMemory(bytes.data(), bytes.size(), maxPixels);
    } catch (...) {
        return nullptr;  // the buffer could not grow
    }
}

}  // namespace vellica
