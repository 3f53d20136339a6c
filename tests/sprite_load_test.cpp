// The sprite loader: resources and files, failures and their boxes, the per-load settings,
// resizing, tint and alpha masks.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "canvas_fixture.h"
#include "platform/resources.h"
#include "sprites/sprite.h"

using namespace vellica;

namespace {

// A bottom-up 24-bit BMP of w x h whose pixel (x, y) is colourAt(x, y) (alpha ignored).
std::vector<unsigned char> bmp24(int w, int h, std::uint32_t (*colourAt)(int, int)) {
    // Each BMP row is padded up to a multiple of four bytes: 64 pixels give 192 bytes, 16 give 48,
    // and a single pixel gives 3 rounded up to 4.
    int rowBytes = (w * 3 + 3) & ~3;
    // The 54 bytes are the 14-byte file header plus the 40-byte info header, followed by the rows;
    // a 64 x 48 image is 54 + 192 * 48 = 9270 bytes.
    std::uint32_t size = std::uint32_t(54 + rowBytes * h);
    std::vector<unsigned char> out(size, 0);
    // Stores v little-endian, low byte first. The vector is zero-filled, so every header field not
    // written here, such as compression, stays 0.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + std::size_t(i)] = static_cast<unsigned char>(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    // Offset 2 holds the file size, 10 the start of the pixel data, 14 the info header size, 18
    // and 22 the width and height, 26 the plane count and 28 the bits per pixel. A positive height
    // means rows are stored bottom-up.
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, std::uint32_t(w));
    put32(22, std::uint32_t(h));
    out[26] = 1;
    out[28] = 24;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint32_t c = colourAt(x, y);
            // Because rows are stored bottom-up, image row y is written at file row h - 1 - y.
            std::size_t at = 54 + std::size_t((h - 1 - y) * rowBytes + x * 3);
            // Bytes go in blue, green, red order, and the top byte of the colour is dropped.
            out[at] = static_cast<unsigned char>(c);
            out[at + 1] = static_cast<unsigned char>(c >> 8);
            out[at + 2] = static_cast<unsigned char>(c >> 16);
        }
    }
    return out;
}

// Red is 3x, green 5y and blue a fixed 0x40. Over 64 x 48 the largest values are red 189 and green
// 235, so each fits its byte.
std::uint32_t gradient(int x, int y) {
    return std::uint32_t(x * 3) << 16 | std::uint32_t(y * 5) << 8 | 0x40;
}
// A grey whose three channels are all x * 16, so columns 0 to 15 give 0 to 240.
std::uint32_t greyByColumn(int x, int) {
    return 0x010101u * std::uint32_t(x * 16);
}

class SpriteLoadTest : public vellica::testing::CanvasFixture {
  protected:
    // Three images: a 64 x 48 gradient, a 16 x 4 grey ramp used as a mask, and five bytes holding
    // only the signature, which cannot be decoded.
    std::vector<unsigned char> opaque = bmp24(64, 48, gradient);
    std::vector<unsigned char> mask = bmp24(16, 4, greyByColumn);
    std::vector<unsigned char> broken = {'B', 'M', 0, 0, 0};
    // The entries point into the vectors above; those members are declared first, so they are
    // built before the table takes their data pointers.
    ResourceEntry entries[3] = {
        {u"OPAQUE", u"BINARYDATA", opaque.data(), opaque.size()},
        {u"MASK", u"BINARYDATA", mask.data(), mask.size()},
        {u"BROKEN", u"BINARYDATA", broken.data(), broken.size()},
    };
    // The settings are reset before registering, so no test inherits load settings from another; a
    // failed registration stops the test here.
    void SetUp() override {
        CanvasFixture::SetUp();
        spriteSettings = SpriteSettings{};
        ASSERT_TRUE(registerResourceTable(entries, 3));
    }
    // The table is unregistered before the base fixture tears down.
    void TearDown() override {
        unregisterResourceTable(entries);
        CanvasFixture::TearDown();
    }
};

}  // namespace

// SPRITE01 is not in this fixture's table. Its 64 x 64 image has a transparent corner, so
// alphaVaries is 1 and no error box appears.
TEST_F(SpriteLoadTest, BenchmarkSpriteFromItsResource) {
    BaseSPR sprite(u"SPRITE01", nullptr, -1, -1);
    ASSERT_NE(sprite.pixels, nullptr);
    EXPECT_EQ(sprite.width, 64);
    EXPECT_EQ(sprite.height, 64);
    EXPECT_EQ(sprite.blendMode, 1);
    EXPECT_EQ(sprite.alphaVaries, 1);
    EXPECT_EQ(sprite.dotSize, 0);
    EXPECT_EQ(sprite.dotSpacing, 1);
    EXPECT_EQ(sprite.rowShift, 0);
    EXPECT_EQ(sprite.pixels[0] >> 24, 0u);  // a transparent corner
    EXPECT_TRUE(backend.boxes.empty());
}

// The lower-case name still finds OPAQUE. A 24-bit image is fully opaque, so alphaVaries is 0 and
// every sampled pixel (each 7th row, each 5th column) is the gradient with alpha 0xFF.
TEST_F(SpriteLoadTest, UniformAlphaAndExactPixels) {
    BaseSPR sprite(u"opaque", nullptr, -1, -1);  // resource names ignore case
    ASSERT_EQ(sprite.width, 64);
    ASSERT_EQ(sprite.height, 48);
    EXPECT_EQ(sprite.alphaVaries, 0);
    for (int y = 0; y < 48; y += 7)
        for (int x = 0; x < 64; x += 5)
            ASSERT_EQ(sprite.pixels[y * 64 + x], 0xFF000000u | gradient(x, y)) << x << "," << y;
}

// Even with no names, the constructor takes the per-load settings and then puts them back to
// defaults (0, 1, 0, white). A size of 4 becomes 5, while a size of 5 is kept as is.
TEST_F(SpriteLoadTest, NothingToLoadStillResetsTheSettings) {
    spriteSettings.loadDotSize = 4;
    spriteSettings.loadDotSpacing = 3;
    spriteSettings.loadRowShift = 2;
    spriteSettings.loadTint = 0xFF808080;
    BaseSPR sprite(nullptr, nullptr, -1, -1);
    EXPECT_EQ(sprite.pixels, nullptr);
    EXPECT_EQ(sprite.dotSize, 5);  // an even size becomes odd
    EXPECT_EQ(sprite.dotSpacing, 3);
    EXPECT_EQ(sprite.rowShift, 2);
    EXPECT_EQ(spriteSettings.loadDotSize, 0);
    EXPECT_EQ(spriteSettings.loadDotSpacing, 1);
    EXPECT_EQ(spriteSettings.loadRowShift, 0);
    EXPECT_EQ(spriteSettings.loadTint, 0xFFFFFFFFu);
    EXPECT_EQ(sprite.Load(nullptr, nullptr, -1, -1), 0);
    spriteSettings.loadDotSize = 5;
    sprite.Load(nullptr, nullptr, -1, -1);
    EXPECT_EQ(sprite.dotSize, 5);
}

// A missing name and the undecodable five-byte image give the same single box. A failing mask
// gives a box without the "BaseSPR : Load : " prefix and keeps the colour pixels.
TEST_F(SpriteLoadTest, MissingAndUndecodableNamesAreReported) {
    for (const char16_t* name : {u"NO_SUCH_IMAGE", u"BROKEN"}) {
        backend.boxes.clear();
        BaseSPR sprite(name, nullptr, -1, -1);
        EXPECT_EQ(sprite.pixels, nullptr);
        ASSERT_EQ(backend.boxes.size(), 1u);
        EXPECT_EQ(backend.boxes[0].title, u"Process Runtime Error");
        EXPECT_EQ(backend.boxes[0].text,
                  u"BaseSPR : Load : JPG, GIF, PNG or BMP Resource Not Found");
    }
    backend.boxes.clear();
    BaseSPR masked(u"OPAQUE", u"NO_SUCH_MASK", -1, -1);
    ASSERT_EQ(backend.boxes.size(), 1u);
    EXPECT_EQ(backend.boxes[0].text, u"JPG, GIF, PNG or BMP Resource Not Found");
    EXPECT_NE(masked.pixels, nullptr);  // the colour image stays
}

// With reporting off, a failed load shows no box and turns reporting back on. The pixels become
// null, but the width is kept and the dot settings are left pending, unlike the load with no names
// above.
TEST_F(SpriteLoadTest, SilentFailureSkipsEverythingElse) {
    BaseSPR sprite(u"OPAQUE", nullptr, -1, -1);
    spriteSettings.reportLoadErrors = 0;
    spriteSettings.loadDotSize = 3;
    EXPECT_EQ(sprite.Load(u"NO_SUCH_IMAGE", u"MASK", -1, -1), 0);
    EXPECT_TRUE(backend.boxes.empty());
    EXPECT_EQ(spriteSettings.reportLoadErrors, 1);
    EXPECT_EQ(sprite.pixels, nullptr);
    EXPECT_EQ(sprite.width, 64);               // the previous size is kept
    EXPECT_EQ(sprite.dotSize, 0);              // dot settings neither applied...
    EXPECT_EQ(spriteSettings.loadDotSize, 3);  // ...nor reset
}

TEST_F(SpriteLoadTest, FilesByPath) {
    // The BMP is written to the temporary directory and loaded by path. The path is widened to
    // UTF-16 one char at a time.
    std::string path = ::testing::TempDir() + "vellica_sprite_load.bmp";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(opaque.data(), 1, opaque.size(), file);
    std::fclose(file);
    std::u16string widePath(path.begin(), path.end());
    BaseSPR sprite(widePath.c_str(), nullptr, -1, -1);
    EXPECT_EQ(sprite.width, 64);
    EXPECT_EQ(sprite.height, 48);
    std::remove(path.c_str());
}

// A path that names no regular file fails at once as a missing image does: a FIFO or pipe is
// not waited on for a writer, a device is not read (an endless one would fill memory).
TEST_F(SpriteLoadTest, WhatIsNoRegularFileIsAMissingImage) {
    namespace fs = std::filesystem;
    // The directory itself is the first path that names no regular file.
    const fs::path dir = fs::path(::testing::TempDir()) / "vellica_sprite_special";
    fs::create_directories(dir);
    std::vector<std::u16string> paths = {dir.u16string()};
#ifdef _WIN32
    // On Windows the cases are a named pipe whose server end is open but has no client, and the
    // NUL and CON devices.
    const wchar_t pipeName[] = L"\\\\.\\pipe\\vellica_sprite_load";
    HANDLE pipe = CreateNamedPipeW(pipeName, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                   4096, 4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    paths.push_back(reinterpret_cast<const char16_t*>(pipeName));
    paths.push_back(u"NUL");
    paths.push_back(u"CON");
#else
    // On POSIX the cases are a FIFO with no writer, the empty /dev/null and the endless /dev/zero.
    const fs::path fifo = dir / "fifo.bmp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    paths.push_back(fifo.u16string());
    paths.push_back(u"/dev/null");
    paths.push_back(u"/dev/zero");
#endif
    for (const std::u16string& path : paths) {
        SCOPED_TRACE(fs::path(path).string());
        backend.boxes.clear();
        // The load runs on its own thread, so a load that blocks shows up as a ten-second timeout
        // rather than a hung run.
        std::future<bool> loaded = std::async(std::launch::async, [&path] {
            BaseSPR sprite(path.c_str(), nullptr, -1, -1);
            return sprite.pixels != nullptr;
        });
        if (loaded.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the load still waits";
#ifndef _WIN32
            // Lets a reader blocked on the FIFO go: a writer comes and leaves.
            const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) close(writer);
#endif
        }
        // get() waits for the thread to finish. Each path must give no pixels and exactly one box.
        EXPECT_FALSE(loaded.get());
        ASSERT_EQ(backend.boxes.size(), 1u);
        EXPECT_EQ(backend.boxes[0].text,
                  u"BaseSPR : Load : JPG, GIF, PNG or BMP Resource Not Found");
    }
#ifdef _WIN32
    // The pipe is closed only after every path has been tried, and remove_all also deletes the
    // FIFO.
    CloseHandle(pipe);
#endif
    fs::remove_all(dir);
}

TEST_F(SpriteLoadTest, ResizeRequestsAndScaleSettings) {
    // Traced cases: 32 x -1 keeps the aspect, so 48 * 32 / 64 = 24. Asking for 10 x 10 with scale
    // 0.5 gives 64 * 0.5 = 32 by 48 * 0.5 = 24, and the scale is then reset to 0. When no resample
    // happens the scale stays set.
    struct Case {
        std::int32_t w, h;
        float scaleX;
        std::int32_t expectW, expectH;
        float scaleAfter;
    } cases[] = {
        {32, -1, 0, 32, 24, 0},        // aspect-preserving height
        {64, 48, 0.5f, 64, 48, 0.5f},  // the image's own size: no resample, the scale stays set
        {-1, -1, 0.5f, 64, 48, 0.5f},  // no resize requested
        {10, 10, 0.5f, 32, 24, 0},     // the scale wins, then is reset
        {20, 20, 0, 20, 20, 0},
    };
    for (const Case& c : cases) {
        spriteSettings.resampleScaleX = c.scaleX;
        BaseSPR sprite(u"OPAQUE", nullptr, c.w, c.h);
        EXPECT_EQ(sprite.width, c.expectW) << c.w << "x" << c.h;
        EXPECT_EQ(sprite.height, c.expectH) << c.w << "x" << c.h;
        EXPECT_EQ(spriteSettings.resampleScaleX, c.scaleAfter) << c.w << "x" << c.h;
    }
    // Not resampled at its own size: the pixels are the file's.
    spriteSettings = SpriteSettings{};
    // With the settings reset, asking for the image's own size takes the path without resampling.
    BaseSPR same(u"OPAQUE", nullptr, 64, 48);
    EXPECT_EQ(same.pixels[5 * 64 + 9], 0xFF000000u | gradient(9, 5));
}

// An alpha byte of 0x80 does not tint, because the colour channels are white. With 0xFF808080 each
// channel becomes (c * 0x80) >> 8, so 0xC8 turns into 0x64, and the alpha byte is kept.
TEST_F(SpriteLoadTest, TintMultipliesColoursAndKeepsAlpha) {
    spriteSettings.loadTint = 0x80FFFFFF;  // white colour channels: no tint
    BaseSPR plain(u"SPRITE02", nullptr, -1, -1);
    spriteSettings.loadTint = 0xFF808080;
    BaseSPR tinted(u"SPRITE02", nullptr, -1, -1);
    ASSERT_NE(plain.pixels, nullptr);
    for (int i = 0; i < 64 * 64; ++i) {
        Color p = plain.pixels[i], expected = p & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8)
            expected |= ((((p >> shift) & 0xFF) * 0x80) >> 8) << shift;
        ASSERT_EQ(tinted.pixels[i], expected) << i;
    }
}

TEST_F(SpriteLoadTest, AlphaMasks) {
    // A mask alone gives its own colours, opaque, and counts as varying alpha.
    BaseSPR alone(nullptr, u"MASK", -1, -1);
    // The mask alone keeps its 16 x 4 size.
    ASSERT_EQ(alone.width, 16);
    EXPECT_EQ(alone.alphaVaries, 1);
    EXPECT_EQ(alone.pixels[3], 0xFF000000u | greyByColumn(3, 0));
    // A grey mask over a colour image puts its blue byte into the alpha byte; the mask has fewer
    // pixels than the image, and only that many alpha bytes change.
    BaseSPR masked(u"OPAQUE", u"MASK", -1, -1);
    // The mask's 64 pixels fill only image row 0. Pixel i takes the alpha of mask column i % 16,
    // so pixel 20 gets 4 * 16 = 64, while the last image pixel keeps 0xFF.
    ASSERT_EQ(masked.width, 64);
    EXPECT_EQ(masked.alphaVaries, 1);
    for (int i = 0; i < 64; ++i) {
        std::uint32_t expectedAlpha = std::uint32_t((i % 16) * 16);
        EXPECT_EQ(masked.pixels[i] >> 24, expectedAlpha) << i;
        EXPECT_EQ(masked.pixels[i] & 0xFFFFFF, gradient(i % 64, 0)) << i;
    }
    EXPECT_EQ(masked.pixels[64 * 48 - 1] >> 24, 0xFFu);
    // A mask with more pixels than the sprite writes no more than the sprite holds.
    BaseSPR small(u"MASK", u"OPAQUE", -1, -1);
    // Here MASK is the 64-pixel colour image and OPAQUE's 3072 pixels are the mask. Only the width
    // is checked.
    EXPECT_EQ(small.width, 16);
}

// Bands as wide or tall as 32768 pixels are shrunk to 1 to 3 pixels each way. The flat 0xC8 grey
// must come out exact, with full alpha and no box.
TEST_F(SpriteLoadTest, StrongShrinkingKeepsAFlatColour) {
    struct Case {
        int iw, ih, w, h;
    } cases[] = {{12000, 1, 1, 1}, {1, 12000, 1, 1}, {20000, 1, 3, 3},
                 {1, 20000, 3, 3}, {10000, 1, 1, 1}, {32768, 2, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.iw) + "x" + std::to_string(c.ih) + " to " +
                     std::to_string(c.w) + "x" + std::to_string(c.h));
        std::vector<unsigned char> band = bmp24(c.iw, c.ih, [](int, int) { return 0xC8C8C8u; });
        // The entry points into band, which lives until the end of this loop pass.
        ResourceEntry entry[1] = {{u"BAND", u"BINARYDATA", band.data(), band.size()}};
        ASSERT_TRUE(registerResourceTable(entry, 1));
        BaseSPR sprite(u"BAND", nullptr, c.w, c.h);
        unregisterResourceTable(entry);
        ASSERT_NE(sprite.pixels, nullptr);
        ASSERT_EQ(sprite.width, c.w);
        ASSERT_EQ(sprite.height, c.h);
        for (int i = 0; i < c.w * c.h; ++i) EXPECT_EQ(sprite.pixels[i], 0xFFC8C8C8u) << i;
        EXPECT_TRUE(backend.boxes.empty());
    }
}
