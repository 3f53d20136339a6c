// libFuzzer target for the image codecs: decodes the input as an image file, reads every
// pixel, and resamples the result with a geometry taken from the input's last bytes.
#include <cstddef>
#include <cstdint>

#include "platform/codecs/image_codec.h"

namespace {

// Decoded images are held to 4 Mi pixels, so that a header claiming a huge (valid) size does
// not exhaust the fuzzer's memory limit.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 22;

volatile std::uint32_t sink;

void readAll(vellica::CodecImage* image) {
    const std::uint32_t* pixels = vellica::codecLockPixels(image);
    if (pixels == nullptr) return;
    std::uint32_t sum = 0;
    const std::size_t count =
        std::size_t(vellica::codecWidth(image)) * std::size_t(vellica::codecHeight(image));
    for (std::size_t i = 0; i < count; ++i) sum += pixels[i];
    sink = sum;
    vellica::codecUnlockPixels(image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vellica::CodecImage* image = vellica::codecOpenMemory(data, size, kMaxPixels);
    if (image == nullptr) return 0;
    readAll(image);

    // Four bytes from the end choose the result size (1..48 each), the source rectangle (whole,
    // reaching outside as with fitting inside, or cropped) and the edge.
    const std::uint8_t a = size > 1 ? data[size - 1] : 0;
    const std::uint8_t b = size > 2 ? data[size - 2] : 0;
    const std::uint8_t c = size > 3 ? data[size - 3] : 0;
    const std::int32_t width = 1 + a % 48;
    const std::int32_t height = 1 + b % 48;
    const float iw = float(vellica::codecWidth(image));
    const float ih = float(vellica::codecHeight(image));
    vellica::CodecRectF source{0, 0, iw, ih};
    if (c % 3 == 1) source = {0, -ih / 2, iw, ih * 2};
    if (c % 3 == 2) source = {iw / 4, ih / 4, iw / 2, ih / 2};
    const vellica::CodecEdge edge =
        (c & 0x80) != 0 ? vellica::CodecEdge::Mirror : vellica::CodecEdge::Transparent;
    const vellica::CodecRect dest{(c >> 3) % 3 - 1, 0, width, height};
    vellica::CodecImage* scaled =
        vellica::codecResample(image, width, height, 0xFF808080u, dest, source, edge);
    if (scaled != nullptr) readAll(scaled);
    vellica::codecClose(scaled);
    vellica::codecClose(image);
    return 0;
}
