// The Windows build's own services: resources looked up in the executable, bitmap resources
// decoded through GDI+, and the codec's GDI+ session count.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "canvas_fixture.h"
#include "platform/codecs/image_codec.h"
#include "platform/resources.h"
#include "sprites/sprite.h"
#include "tests/fixtures/codecs/codec_helpers.h"

namespace vellica {
namespace {

using codec_fixtures::ImagePtr;
using codec_fixtures::pixelsOf;

// tests/fixtures/win32/test_resources.rc: VELLICA_TEST_BITMAP, 3 x 2, pixel (x, y) below.
std::uint32_t testBitmapPixel(int x, int y) {
    return 0xFF000000u | std::uint32_t(0x30 + 0x40 * x) << 16 |
           std::uint32_t(0x20 + 0x60 * y) << 8 | std::uint32_t(0x11 * (x + y + 1));
}

std::vector<std::uint32_t> testBitmapPixels() {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) out.push_back(testBitmapPixel(x, y));
    return out;
}

ImagePtr decodeResource(const ResourceData& data) {
    return ImagePtr(codecOpenMemory(data.bytes, data.size));
}

TEST(Win32Resources, FindsTheProgramImagesInTheExecutableInAnyCase) {
    struct Case {
        const char16_t* name;
        const char16_t* type;
        std::int32_t width, height;
    };
    const Case cases[] = {
        {u"SPRITE01", u"BINARYDATA", 64, 64},
        {u"sprite01", u"binarydata", 64, 64},
        {u"Sprite02", u"BinaryData", 64, 64},
        {u"FONT_EN", resourceTypeBinaryData, 8, 2560},
    };
    for (const Case& c : cases) {
        ResourceData found;
        ASSERT_TRUE(findResource(c.name, c.type, found));
        ImagePtr image = decodeResource(found);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(codecWidth(image.get()), c.width);
        EXPECT_EQ(codecHeight(image.get()), c.height);
    }
    // The two sprites are different resources.
    ResourceData one, two;
    ASSERT_TRUE(findResource(u"SPRITE01", resourceTypeBinaryData, one));
    ASSERT_TRUE(findResource(u"SPRITE02", resourceTypeBinaryData, two));
    EXPECT_NE(one.bytes, two.bytes);

    // Misses leave the result as it was: another type, an unknown name, the icon (a group icon
    // resource, not BINARYDATA), a bitmap resource looked up by a type name.
    static const unsigned char sentinel[] = {0};
    const std::pair<const char16_t*, const char16_t*> misses[] = {
        {u"SPRITE01", u"OTHER"},
        {u"NO_SUCH_ASSET", resourceTypeBinaryData},
        {u"ICON_MAIN", resourceTypeBinaryData},
        {u"VELLICA_TEST_BITMAP", u"BITMAP"},
        {u"SPRITE0", resourceTypeBinaryData},
        {u"", resourceTypeBinaryData},
        {u"SPRITE01", u""},
    };
    for (const auto& [name, type] : misses) {
        ResourceData found{sentinel, 7};
        EXPECT_FALSE(findResource(name, type, found));
        EXPECT_EQ(found.bytes, sentinel);
        EXPECT_EQ(found.size, 7u);
    }
}

TEST(Win32Resources, RegisteredTablesComeBeforeTheExecutable) {
    static const unsigned char replacement[] = {1, 2, 3};
    static const ResourceEntry entries[] = {
        {u"sprite01", u"BINARYDATA", replacement, sizeof(replacement)}};
    ResourceData found;
    ASSERT_TRUE(registerResourceTable(entries, 1));
    EXPECT_TRUE(findResource(u"SPRITE01", resourceTypeBinaryData, found));
    EXPECT_EQ(found.bytes, replacement);
    unregisterResourceTable(entries);
    ASSERT_TRUE(findResource(u"SPRITE01", resourceTypeBinaryData, found));
    EXPECT_NE(found.bytes, replacement);
    EXPECT_GT(found.size, 8u);
}

TEST(Win32BitmapResource, DecodesOpaqueTopDownPixels) {
    for (const char16_t* name : {u"VELLICA_TEST_BITMAP", u"vellica_test_bitmap"}) {
        ImagePtr image(codecOpenBitmapResource(name));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(codecWidth(image.get()), 3);
        EXPECT_EQ(codecHeight(image.get()), 2);
        EXPECT_TRUE(codec_fixtures::pixelsNear(pixelsOf(image.get()), testBitmapPixels(), 3));
    }
    // The bound on pixels holds for resources too.
    EXPECT_EQ(codecOpenBitmapResource(u"VELLICA_TEST_BITMAP", 5), nullptr);
    EXPECT_NE(ImagePtr(codecOpenBitmapResource(u"VELLICA_TEST_BITMAP", 6)), nullptr);
    // Only bitmap resources: not the BINARYDATA images, nor names that are none.
    EXPECT_EQ(codecOpenBitmapResource(u"SPRITE01"), nullptr);
    EXPECT_EQ(codecOpenBitmapResource(u"NO_SUCH_BITMAP"), nullptr);
    EXPECT_EQ(codecOpenBitmapResource(u""), nullptr);
    EXPECT_EQ(codecOpenBitmapResource(nullptr), nullptr);
}

// Names of devices are no image files: refused without reading (CON would wait for input).
TEST(Win32CodecFile, DevicesAreRefused) {
    for (const char16_t* name : {u"CON", u"NUL", u"\\\\.\\NUL", u"CONIN$"}) {
        EXPECT_EQ(codecOpenFile(name), nullptr);
    }
}

class Win32SpriteLoad : public testing::CanvasFixture {
  protected:
    void SetUp() override {
        CanvasFixture::SetUp();
        spriteSettings = SpriteSettings{};
    }
};

TEST_F(Win32SpriteLoad, LoadsABitmapResourceByName) {
    BaseSPR sprite(u"Vellica_Test_Bitmap", nullptr, -1, -1);
    ASSERT_NE(sprite.pixels, nullptr);
    ASSERT_EQ(sprite.width, 3);
    ASSERT_EQ(sprite.height, 2);
    EXPECT_EQ(sprite.alphaVaries, 0);
    const std::vector<std::uint32_t> expected = testBitmapPixels();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(sprite.pixels[i], expected[i]) << i;
    }
    EXPECT_TRUE(backend.boxes.empty());
}

// The session is counted: decoding works inside and outside startups, and shutdowns without a
// startup neither fail nor end a session that another startup holds.
TEST(Win32CodecSession, StartupsAndShutdownsAreCounted) {
    auto decodes = [] {
        ImagePtr image(codecOpenBitmapResource(u"VELLICA_TEST_BITMAP"));
        return image != nullptr && pixelsOf(image.get()) == testBitmapPixels();
    };
    EXPECT_TRUE(decodes());
    codecShutdown();  // none open: nothing happens
    EXPECT_TRUE(decodes());
    ASSERT_TRUE(codecStartup());
    ASSERT_TRUE(codecStartup());
    EXPECT_TRUE(decodes());
    codecShutdown();
    EXPECT_TRUE(decodes());
    codecShutdown();
    codecShutdown();
    EXPECT_TRUE(decodes());
    ASSERT_TRUE(codecStartup());
    ImagePtr kept(codecOpenBitmapResource(u"VELLICA_TEST_BITMAP"));
    codecShutdown();
    // Images are plain pixels: they stay readable after the session ends.
    EXPECT_EQ(pixelsOf(kept.get()), testBitmapPixels());
}

}  // namespace
}  // namespace vellica

#endif  // _WIN32
