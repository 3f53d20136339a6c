// libFuzzer target for the bitmap font: a glyph sheet from the input (either an image file's
// bytes as they are, or a sheet of any width and height built from the input's pixels, markers
// anywhere or nowhere), loaded through a resource table as a plain or dot sheet, then Measure,
// Print and Render of arbitrary text with arbitrary spacings, flags and clip rectangles.
// Checked: Render writes no pixel outside the clip rectangle, and a measured text has one line
// more than it has line feeds.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "host/config.h"
#include "platform/codecs/image_codec.h"
#include "platform/headless/memory_platform.h"
#include "platform/resources.h"
#include "sprites/font.h"
#include "sprites/sprite.h"

namespace {

constexpr std::int32_t canvasWidth = 64;
constexpr std::int32_t canvasHeight = 48;
constexpr char16_t sheetName[] = u"FUZZ_SHEET";
// Sheets are held to this many pixels, so that a header claiming a huge (valid) size does not
// exhaust the fuzzer's memory limit.
constexpr std::uint64_t maxSheetPixels = std::uint64_t{1} << 20;

// A 24-bit BMP of w x h pixels, bottom row first.
std::vector<unsigned char> bmp(std::int32_t w, std::int32_t h,
                               const std::vector<std::uint32_t>& px) {
    const std::uint32_t rowBytes = (std::uint32_t(w) * 3 + 3) & ~3u;
    const std::uint32_t imageBytes = rowBytes * std::uint32_t(h);
    std::vector<unsigned char> out;
    auto put = [&](std::uint32_t v, int size) {
        for (int i = 0; i < size; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    put('B', 1), put('M', 1), put(54 + imageBytes, 4), put(0, 4), put(54, 4);
    put(40, 4), put(std::uint32_t(w), 4), put(std::uint32_t(h), 4), put(1, 2), put(24, 2);
    put(0, 4), put(imageBytes, 4), put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
    for (std::int32_t y = h - 1; y >= 0; --y) {
        for (std::int32_t x = 0; x < w; ++x) put(px[std::size_t(y) * std::size_t(w) + x], 3);
        for (std::uint32_t pad = std::uint32_t(w) * 3; pad < rowBytes; ++pad) put(0, 1);
    }
    return out;
}

// A sheet built from the input: its size, then one byte per pixel choosing a marker, black, or
// a grey level. Bytes that run out read as 0 (markers).
std::vector<unsigned char> builtSheet(FuzzedDataProvider& in) {
    const auto w = in.ConsumeIntegralInRange<std::int32_t>(1, 12);
    const auto kind = in.ConsumeIntegralInRange<int>(0, 7);
    std::int32_t h = 256 * in.ConsumeIntegralInRange<std::int32_t>(1, 3);
    if (kind == 6) h += in.ConsumeIntegralInRange<std::int32_t>(1, 255);  // not whole cells
    if (kind == 7) h = in.ConsumeIntegralInRange<std::int32_t>(1, 255);   // too few rows
    const std::vector<std::uint8_t> choices = in.ConsumeBytes<std::uint8_t>(std::size_t(w) * h);
    std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint8_t c = i < choices.size() ? choices[i] : 0;
        pixels[i] = c < 64 ? 0xFF00FFu : c < 128 ? 0u : 0x010101u * c;
    }
    return bmp(w, h, pixels);
}

// Mostly a value from the small range where the interesting cases are, sometimes any value.
std::int32_t smallOrAny(FuzzedDataProvider& in, std::int32_t lo, std::int32_t hi) {
    return in.ConsumeBool() ? in.ConsumeIntegralInRange(lo, hi)
                            : in.ConsumeIntegral<std::int32_t>();
}

std::vector<std::uint32_t> canvasCopy() {
    const std::size_t count =
        std::size_t(vellica::canvas.bufferWidth) * vellica::canvas.bufferHeight;
    return {vellica::canvas.pixels, vellica::canvas.pixels + count};
}

// Every buffer pixel outside the clip rectangle is as it was.
void checkOutsideClipUnchanged(const std::vector<std::uint32_t>& before) {
    const vellica::Canvas& c = vellica::canvas;
    std::vector<bool> inside(before.size(), false);
    for (std::int32_t y = 0; y < c.clipHeight; ++y) {
        for (std::int32_t x = 0; x < c.clipWidth; ++x) {
            inside[std::size_t(c.rows[y] + x - c.pixels)] = true;
        }
    }
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (!inside[i] && c.pixels[i] != before[i]) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    auto* backend = new vellica::MemoryPlatform;
    backend->quietBoxes = true;
    vellica::setPlatform(backend);
    vellica::canvasSetSize(canvasWidth, canvasHeight);
    return vellica::canvasBegin() == 1 ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    vellica::spriteSettings = vellica::SpriteSettings{};
    vellica::spriteSettings.reportLoadErrors = 0;
    vellica::spriteSettings.loadDotSize = in.ConsumeBool() ? in.ConsumeIntegralInRange(0, 4) : 0;
    vellica::spriteSettings.loadDotSpacing = in.ConsumeIntegralInRange(-2, 3);
    vellica::canvasSetClip(in.ConsumeIntegralInRange(-4, canvasWidth + 4),
                           in.ConsumeIntegralInRange(-4, canvasHeight + 4),
                           in.ConsumeIntegralInRange(-4, canvasWidth + 4),
                           in.ConsumeIntegralInRange(-4, canvasHeight + 4), 0,
                           in.ConsumeBool() ? 1 : 0);

    std::vector<unsigned char> sheet;
    if (in.ConsumeBool()) {
        sheet = builtSheet(in);
    } else {
        // An image file as it is: only the ones a sheet may be made of.
        sheet = in.ConsumeBytes<unsigned char>(in.ConsumeIntegralInRange<std::size_t>(0, 1 << 16));
        vellica::CodecImage* image =
            vellica::codecOpenMemory(sheet.data(), sheet.size(), maxSheetPixels);
        if (image == nullptr) return 0;
        vellica::codecClose(image);
    }
    const vellica::ResourceEntry entries[] = {
        {sheetName, vellica::resourceTypeBinaryData, sheet.data(), sheet.size()}};
    vellica::registerResourceTable(entries, 1);
    {
        vellica::BitmapFont font(sheetName, nullptr);
        vellica::unregisterResourceTable(entries);

        // A few Print and Render calls on texts from the input.
        std::vector<std::string> texts;
        texts.reserve(4);  // the font keeps a pointer to the last text
        while (in.remaining_bytes() > 0 && texts.size() < 4) {
            font.charSpacing = smallOrAny(in, -4, 4);
            font.lineSpacing = smallOrAny(in, -12, 4);
            const auto flags = smallOrAny(in, 0, 0x3FF);
            const auto x = smallOrAny(in, -80, 80);
            const auto y = smallOrAny(in, -80, 80);
            texts.push_back(in.ConsumeRandomLengthString(300));
            const char* text = texts.back().c_str();
            font.Print(x, y, flags, text);
            if (flags > 0) {
                std::int32_t lines = 1;
                for (const char* p = text; *p != 0; ++p) lines += *p == '\n' ? 1 : 0;
                if (font.lineCount != lines) std::abort();
            }
            const std::vector<std::uint32_t> before = canvasCopy();
            font.Render();
            checkOutsideClipUnchanged(before);
        }
    }
    return 0;
}
