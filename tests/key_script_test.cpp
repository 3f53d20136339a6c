// The headless runner's key scripts: what each line becomes, and which lines are refused.
#include "host/entry/key_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"

using namespace vellica;

namespace {

struct Parsed {
    bool ok;
    std::vector<KeyScriptEvent> events;
    std::string error;
};

// The name "k.txt" is the file name the parser puts in front of its error messages.
Parsed parse(const std::string& text) {
    Parsed p;
    p.ok = parseKeyScript(text, "k.txt", p.events, p.error);
    return p;
}

}  // namespace

TEST(KeyScript, LinesBecomeMessagesInScriptOrder) {
    // Covers comments, blank lines, CRLF endings, leading spaces and tabs, trailing comments, and
    // a final line without a newline.
    Parsed p = parse(
        "# a comment\n"
        "\n"
        "3 press CL   # cursor left\r\n"
        "  5\tdown 39\n"
        "5 up cr\n"
        "0 move 65535 7\n"
        "8 left down\n"
        "8 middle up\n"
        "9 right down\n"
        "1000000000 close\n"
        "2 press 255");  // no line break at the end
    ASSERT_TRUE(p.ok) << p.error;
    // A press expands into a KeyDown and a KeyUp on the same frame. A move packs X into the low 16
    // bits and Y into the high 16 bits.
    std::vector<KeyScriptEvent> expected = {
        {3, wm::KeyDown, 37, 0},
        {3, wm::KeyUp, 37, 0},
        {5, wm::KeyDown, 39, 0},
        {5, wm::KeyUp, 39, 0},
        {0, wm::MouseMove, 0, 65535 | 7 << 16},
        {8, wm::LeftDown, 0, 0},
        {8, wm::MiddleUp, 0, 0},
        {9, wm::RightDown, 0, 0},
        {1000000000, wm::Close, 0, 0},
        {2, wm::KeyDown, 255, 0},
        {2, wm::KeyUp, 255, 0},
    };
    // Events keep script order even though their frame numbers do not rise, as 0 follows 5.
    EXPECT_EQ(p.events, expected);
}

TEST(KeyScript, BadLinesAreRefusedWithFileAndLine) {
    struct Case {
        std::string line, reason;
    } cases[] = {
        {"x press CL", "not a frame number"},
        {"-1 close", "not a frame number"},
        {"1000000001 close", "not a frame number"},
        {"99999999999999999999999 close", "not a frame number"},
        {"3", "missing event"},
        {"3 wiggle CL", "unknown event 'wiggle'"},
        {"3 press", "missing key"},
        {"3 press 0", "unknown key '0'"},
        {"3 press 256", "unknown key '256'"},
        {"3 press NoSuchKey", "unknown key 'NoSuchKey'"},
        {"3 move 10", "move needs X and Y"},
        {"3 move 10 65536", "from 0 to 65535"},
        {"3 right sideways", "want down or up"},
        {"1 close now", "unexpected 'now'"},
        {"1 press Esc Esc", "unexpected 'Esc'"},
        {"1 move 1 2 3", "unexpected '3'"},
        {"1 left up down", "unexpected 'down'"},
        {std::string("1 close\0", 8), "NUL"},
        {std::string("1 cl\0ose", 8), "NUL"},
        {std::string("1 close # \0", 11), "NUL"},
    };
    for (const Case& c : cases) {
        // The bad line is always third, after a good line and a comment line, so "k.txt:3" shows
        // that comment lines count toward line numbers.
        Parsed p = parse("1 close\n# fine\n" + c.line + "\n2 close\n");
        EXPECT_FALSE(p.ok) << c.line;
        // rfind from position 0 returning 0 checks that the error starts with this prefix.
        EXPECT_EQ(p.error.rfind("k.txt:3: ", 0), 0u) << c.line << " -> " << p.error;
        EXPECT_NE(p.error.find(c.reason), std::string::npos) << c.line << " -> " << p.error;
    }
}

TEST(KeyScript, UnreadableFilesAreErrors) {
    std::string text, error;
    EXPECT_FALSE(readKeyScript("no/such/key/script", text, error));
    EXPECT_NE(error.find("cannot read the key script no/such/key/script"), std::string::npos);
#ifndef _WIN32
    // Reading a directory must fail too; this check is made only outside Windows.
    EXPECT_FALSE(readKeyScript(".", text, error));  // a folder
    EXPECT_NE(error.find("cannot read the key script ."), std::string::npos);
#endif
}
