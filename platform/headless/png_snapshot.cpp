// PNG snapshots through libpng's simplified write interface.
#include "platform/headless/png_snapshot.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace vellica {

namespace {

bool writeAll(int fd, const std::vector<unsigned char>& bytes, std::string& error) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            error = std::strerror(wrote < 0 ? errno : EIO);
            return false;
        }
        done += std::size_t(wrote);
    }
    return true;
}

// Something that is not a plain file (a device, a pipe): written in place. Nothing is removed
// or replaced, whatever happens.
bool writeInPlace(const std::string& path, const std::vector<unsigned char>& bytes,
                  std::string& error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = writeAll(fd, bytes, error);
    if (::close(fd) != 0 && ok) {
        error = std::strerror(errno);
        ok = false;
    }
    return ok;
}

// A plain file or a new one: the picture goes to a temporary file beside it, which replaces the
// target only once it is complete. On failure only the temporary file is removed, so an old
// picture stays as it was.
bool writeByRename(const std::string& path, const std::vector<unsigned char>& bytes,
                   std::string& error) {
    std::string target = path;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) target = resolved;  // through symlinks
    std::string temporary = target + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; give it the mode a newly created file would have.
    mode_t mask = ::umask(0);
    ::umask(mask);
    bool ok = ::fchmod(fd, 0666 & ~mask) == 0 || (error = std::strerror(errno), false);
    ok = ok && writeAll(fd, bytes, error);
    if (::close(fd) != 0 && ok) {
        error = std::strerror(errno);
        ok = false;
    }
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        error = std::strerror(errno);
        ok = false;
    }
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

}  // namespace

bool writePngSnapshot(const std::string& path, const std::vector<std::uint32_t>& pixels,
                      std::int32_t width, std::int32_t height, std::string& error) {
    if (width <= 0 || height <= 0 || pixels.size() < std::size_t(width) * std::size_t(height)) {
        error = "no frame was presented";
        return false;
    }
    std::vector<unsigned char> rgb(std::size_t(width) * std::size_t(height) * 3);
    for (std::size_t i = 0; i < std::size_t(width) * std::size_t(height); ++i) {
        rgb[i * 3 + 0] = static_cast<unsigned char>(pixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<unsigned char>(pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<unsigned char>(pixels[i]);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // Encoded in memory first, into room for the largest PNG the picture can make.
    std::vector<unsigned char> png(PNG_IMAGE_PNG_SIZE_MAX(image));
    png_alloc_size_t size = png.size();
    bool encoded =
        png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr) != 0;
    if (!encoded) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    png.resize(size);
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        return writeInPlace(path, png, error);
    }
    return writeByRename(path, png, error);
}

}  // namespace vellica
