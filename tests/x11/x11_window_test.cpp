// The windowed program end to end under a private Xvfb: what a user sees and does.
// GoogleTest before Xlib: Xlib's macros (None, Bool) would rename GoogleTest's own names.
// clang-format off
#include <gtest/gtest.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
// clang-format on

#include <thread>

#include "platform/utf.h"
#include "platform/x11/x11_platform.h"
#include "tests/x11/x_test_client.h"

using namespace std::chrono_literals;
using xtest::Program;

namespace {

const std::string program = TESSALORIA_PROGRAM;

// The program's window is centred on the 1024 x 768 screen of the test server.
constexpr int screenWidth = 1024, screenHeight = 768;

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!server.start(why)) GTEST_SKIP() << "no X server for the window tests: " << why;
        display = server.display();
    }
    std::vector<std::string> environment(const std::string& trace = "") const {
        std::vector<std::string> env{"DISPLAY=" + server.name(), "-XSCREENSAVER_WINDOW"};
        if (!trace.empty()) env.push_back("TESSALORIA_TRACE=" + trace);
        return env;
    }
    // A window of the test's own, mapped, for the program to live in.
    Window makeWindow(int width, int height) {
        Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10,
                                            unsigned(width), unsigned(height), 0, 0, 0);
        XSelectInput(display, window, StructureNotifyMask);
        XMapWindow(display, window);
        XSync(display, False);
        return window;
    }
    // A key pressed and released, as the program's window receives it.
    void press(Window window, unsigned long keysym) {
        xtest::sendKey(display, window, keysym, true, ++time);
        xtest::sendKey(display, window, keysym, false, ++time);
    }

    xtest::XServer server;
    Display* display = nullptr;
    Time time = 1000;
};

struct Colours {
    int white = 0, blue = 0, orange = 0;
};

// Counts the background and the two sprite images (a dark blue one and a yellow-orange one).
Colours countColours(const xtest::Picture& picture) {
    Colours c;
    for (std::uint32_t p : picture.pixels) {
        int r = int(p >> 16) & 0xFF, g = int(p >> 8) & 0xFF, b = int(p) & 0xFF;
        if (p == 0xFFFFFF) ++c.white;
        if (b > r + 30 && b > g + 10 && b < 200) ++c.blue;
        if (r > 180 && g > 80 && r > b + 100) ++c.orange;
    }
    return c;
}

// Status-text pixels over a white background: the glyphs subtract 0x70 from white. No sprite
// image has this neutral grey.
int textOnWhite(const xtest::Picture& picture, int top, int bottom, int left, int right) {
    int count = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x < right; ++x) count += picture.at(x, y) == 0x8F8F8F ? 1 : 0;
    }
    return count;
}

struct PresentCase {
    const char* name;
    const char* shmSetting;  // VELLICA_X11_SHM
};

void PrintTo(const PresentCase& c, std::ostream* out) {
    *out << c.name;
}

class NormalRun : public WindowTest, public ::testing::WithParamInterface<PresentCase> {};

// The window: centred, the canvas's size, the benchmark in it; the cursor keys move the count
// through 100, 1000 and 10000; Esc ends it with exit code 0.
TEST_P(NormalRun, ShowsTheBenchmarkAndFollowsTheKeys) {
    std::string trace = xtest::temporaryFile("trace");
    auto env = environment(trace);
    env.push_back(std::string("VELLICA_X11_SHM=") + GetParam().shmSetting);
    Program run(program, {}, env);
    Window window = xtest::findWindow(display, "Tessaloria", 10s);
    ASSERT_NE(window, 0u) << run.errors();
    xtest::Geometry g = xtest::geometry(display, window);
    EXPECT_EQ(g.width, 800);
    EXPECT_EQ(g.height, 600);
    EXPECT_EQ(g.x, screenWidth / 2 - 400);
    EXPECT_EQ(g.y, screenHeight / 2 - 300);
    ASSERT_TRUE(xtest::waitForSprites(trace, 1000, 10s));

    press(window, XK_Left);
    ASSERT_TRUE(xtest::waitForSprites(trace, 100, 5s));
    std::this_thread::sleep_for(200ms);  // a few frames at 100 sprites
    xtest::Picture picture = xtest::screenshot(display, window);
    ASSERT_EQ(picture.width, 800);
    Colours colours = countColours(picture);
    EXPECT_GT(colours.white, 800 * 600 / 5) << "white background";
    EXPECT_GT(colours.blue, 2000) << "SPRITE01";
    EXPECT_GT(colours.orange, 2000) << "SPRITE02";
    // The status bar (468, 292)-(799, 306): lightened above and below the text, whatever lay
    // beneath; the text itself darker than the bar.
    for (int y : {292, 293, 305, 306}) {
        for (int x = 468; x <= 799; ++x) {
            std::uint32_t p = picture.at(x, y);
            ASSERT_GE((p >> 16) & 0xFF, 0x64u) << x << "," << y;
            ASSERT_GE((p >> 8) & 0xFF, 0x64u) << x << "," << y;
            ASSERT_GE(p & 0xFF, 0x64u) << x << "," << y;
        }
    }
    EXPECT_GT(textOnWhite(picture, 294, 304, 468, 800), 30) << "text darker than the bar";

    press(window, XK_Right);
    ASSERT_TRUE(xtest::waitForSprites(trace, 1000, 5s));
    press(window, XK_Up);
    ASSERT_TRUE(xtest::waitForSprites(trace, 10000, 5s));
    press(window, XK_Down);
    ASSERT_TRUE(xtest::waitForSprites(trace, 1000, 5s));
    press(window, XK_Escape);
    EXPECT_EQ(run.wait(10s), std::optional<int>(0)) << run.errors();
}

INSTANTIATE_TEST_SUITE_P(Presenting, NormalRun,
                         ::testing::Values(PresentCase{"SharedMemory", "1"},
                                           PresentCase{"PutImage", "0"}),
                         [](const auto& test) { return std::string(test.param.name); });

// The window manager's close while the main function runs: exit code 0, every time.
TEST_F(WindowTest, WindowManagerCloseEndsTheRunEveryTime) {
    for (int round = 0; round < 20; ++round) {
        std::string trace = xtest::temporaryFile("trace");
        Program run(program, {}, environment(trace));
        Window window = xtest::findWindow(display, "Tessaloria", 10s);
        ASSERT_NE(window, 0u) << "round " << round << run.errors();
        ASSERT_TRUE(xtest::waitForSprites(trace, 1000, 10s)) << "round " << round;
        xtest::sendClose(display, window);
        ASSERT_EQ(run.wait(10s), std::optional<int>(0)) << "round " << round << run.errors();
        std::remove(trace.c_str());
    }
}

struct HeldKeyCase {
    const char* name;
    bool releasePressPairs;  // repeats as release/press pairs (else presses alone)
};

void PrintTo(const HeldKeyCase& c, std::ostream* out) {
    *out << c.name;
}

class HeldKey : public WindowTest, public ::testing::WithParamInterface<HeldKeyCase> {};

// Holding Right at 100 sprites: nothing until the release, then 1000 once (not 10000).
TEST_P(HeldKey, ChangesTheCountOnceOnRelease) {
    std::string trace = xtest::temporaryFile("trace");
    Program run(program, {}, environment(trace));
    Window window = xtest::findWindow(display, "Tessaloria", 10s);
    ASSERT_NE(window, 0u) << run.errors();
    ASSERT_TRUE(xtest::waitForSprites(trace, 1000, 10s));
    press(window, XK_Left);
    ASSERT_TRUE(xtest::waitForSprites(trace, 100, 5s));

    xtest::sendKey(display, window, XK_Right, true, ++time);
    for (int repeat = 0; repeat < 8; ++repeat) {
        std::this_thread::sleep_for(30ms);
        ++time;
        // A server's repeat comes in one piece: the pair is flushed together.
        if (GetParam().releasePressPairs) {
            xtest::sendKey(display, window, XK_Right, false, time, false);
        }
        xtest::sendKey(display, window, XK_Right, true, time);
    }
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(xtest::tracedSpriteCount(trace), 100) << "changed while held";
    xtest::sendKey(display, window, XK_Right, false, ++time);
    ASSERT_TRUE(xtest::waitForSprites(trace, 1000, 5s));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(xtest::tracedSpriteCount(trace), 1000) << "changed more than once";
    press(window, XK_Escape);
    EXPECT_EQ(run.wait(10s), std::optional<int>(0)) << run.errors();
}

INSTANTIATE_TEST_SUITE_P(Repeats, HeldKey,
                         ::testing::Values(HeldKeyCase{"PressesAlone", false},
                                           HeldKeyCase{"ReleasePressPairs", true}),
                         [](const auto& test) { return std::string(test.param.name); });

// The screen's size changes under a running benchmark (RandR resizes and rotations reach the
// root window as a configure): the refusal box titled with the caption, then the end.
TEST_F(WindowTest, ScreenSizeChangeIsRefusedWithABox) {
    std::string trace = xtest::temporaryFile("trace");
    Program run(program, {}, environment(trace));
    ASSERT_NE(xtest::findWindow(display, "Tessaloria", 10s), 0u) << run.errors();
    ASSERT_TRUE(xtest::waitForSprites(trace, 1000, 10s));
    Window root = DefaultRootWindow(display);
    XEvent event{};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.event = event.xconfigure.window = root;
    event.xconfigure.width = 768;
    event.xconfigure.height = 1024;
    XSendEvent(display, root, False, StructureNotifyMask, &event);
    XFlush(display);
    Window box = 0;
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (box == 0 && std::chrono::steady_clock::now() < deadline) {
        // The program's window has the same title: the box is the other one.
        for (Window w : xtest::children(display, root)) {
            if (xtest::windowTitle(display, w) == "Tessaloria" &&
                xtest::geometry(display, w).width != 800) {
                box = w;
            }
        }
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_NE(box, 0u) << run.errors();
    xtest::sendKey(display, box, XK_Return, true, ++time);
    EXPECT_EQ(run.wait(10s), std::optional<int>(0)) << run.errors();
    EXPECT_NE(run.errors().find("Adequate Desktop Resizing or Rotation on the fly"),
              std::string::npos);
}

struct DismissCase {
    const char* name;
    KeySym key;  // 0: a click on OK
};

void PrintTo(const DismissCase& c, std::ostream* out) {
    *out << c.name;
}

class HelpBox : public WindowTest, public ::testing::WithParamInterface<DismissCase> {};

// An unknown switch: the help box, a dialog with the help title and the help text (also on
// stderr); Enter, Esc, Space or a click on OK closes it and the program ends with exit code 0.
TEST_P(HelpBox, ShowsTheHelpAndCloses) {
    Program run(program, {"/x"}, environment());
    Window box = xtest::findWindow(display, "    Tessaloria", 10s);
    ASSERT_NE(box, 0u) << run.errors();
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(run.running());
    if (GetParam().key != 0) {
        xtest::sendKey(display, box, GetParam().key, true, ++time);
    } else {
        // OK sits centred at the bottom of the box.
        xtest::Geometry g = xtest::geometry(display, box);
        for (int type : {ButtonPress, ButtonRelease}) {
            XEvent event{};
            event.xbutton.type = type;
            event.xbutton.window = box;
            event.xbutton.root = DefaultRootWindow(display);
            event.xbutton.button = Button1;
            event.xbutton.x = g.width / 2;
            event.xbutton.y = g.height - 20;
            event.xbutton.same_screen = True;
            XSendEvent(display, box, True,
                       type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
        }
        XFlush(display);
    }
    EXPECT_EQ(run.wait(10s), std::optional<int>(0));
    EXPECT_NE(run.errors().find("Выход - клавиша Esc"), std::string::npos) << run.errors();
}

INSTANTIATE_TEST_SUITE_P(Dismissing, HelpBox,
                         ::testing::Values(DismissCase{"Enter", XK_Return},
                                           DismissCase{"Esc", XK_Escape},
                                           DismissCase{"Space", XK_space},
                                           DismissCase{"ClickOnOk", 0}),
                         [](const auto& test) { return std::string(test.param.name); });

// "/p" with no window: the process ends at once with exit code 0 and never makes a window.
TEST_F(WindowTest, PreviewWithoutAWindowEndsAtOnce) {
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    for (const char* handle : {"0", "abc", "-0", "133169136"}) {
        Program run(program, {"/p", handle}, environment());
        EXPECT_EQ(run.wait(10s), std::optional<int>(0)) << handle << run.errors();
    }
    XSync(display, False);
    XEvent event;
    EXPECT_FALSE(XCheckTypedEvent(display, CreateNotify, &event)) << "a window was made";
}

// "/p ID": a child of that window with its size, painted with the preview, ended with it.
TEST_F(WindowTest, PreviewPaintsInsideTheParent) {
    Window parent = makeWindow(152, 112);
    Program run(program, {"/p", std::to_string(parent)}, environment());
    std::vector<Window> inside;
    for (int i = 0; i < 500 && inside.empty(); ++i) {
        std::this_thread::sleep_for(10ms);
        inside = xtest::children(display, parent);
    }
    ASSERT_EQ(inside.size(), 1u) << run.errors();
    xtest::Geometry g = xtest::geometry(display, inside[0]);
    EXPECT_EQ(g.width, 152);
    EXPECT_EQ(g.height, 112);

    xtest::Picture picture;
    for (int i = 0; i < 200; ++i) {  // until the first paint is in
        picture = xtest::screenshot(display, parent);
        if (picture.width == 152 && picture.at(2, 2) == 0x404040) break;
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(picture.width, 152);
    EXPECT_EQ(picture.at(2, 2), 0x404040u);      // dark grey frame
    EXPECT_EQ(picture.at(150, 110), 0x404040u);  // right and bottom edges too
    EXPECT_EQ(picture.at(5, 5), 0x808080u);      // the grey box (5, 5)-(147, 107)
    EXPECT_EQ(picture.at(146, 106), 0x808080u);
    EXPECT_EQ(picture.at(147, 107), 0x404040u);
    // The text: white on 0x7F7F7F, its top at 47, centred on x = 76.
    int white = 0, leftmost = 152, rightmost = -1, background = 0;
    for (int y = 47; y < 47 + 16; ++y) {
        for (int x = 0; x < 152; ++x) {
            std::uint32_t p = picture.at(x, y);
            if (p == 0xFFFFFF) {
                ++white;
                leftmost = std::min(leftmost, x);
                rightmost = std::max(rightmost, x);
            }
            if (p == 0x7F7F7F) ++background;
        }
    }
    for (int x = 0; x < 152; ++x) EXPECT_NE(picture.at(x, 46), 0xFFFFFFu) << "text above its top";
    EXPECT_GT(white, 40);
    EXPECT_GT(background, 100);
    EXPECT_NEAR((leftmost + rightmost) / 2.0, 76.0, 3.0);

    XDestroyWindow(display, parent);
    XSync(display, False);
    EXPECT_EQ(run.wait(10s), std::optional<int>(0)) << run.errors();
}

struct ForeignCase {
    const char* name;
    bool root;          // -root
    bool fromVariable;  // XSCREENSAVER_WINDOW instead of -window-id
};

void PrintTo(const ForeignCase& c, std::ostream* out) {
    *out << c.name;
}

class ForeignWindow : public WindowTest, public ::testing::WithParamInterface<ForeignCase> {};

// The screen-saver daemons' conventions: the benchmark fills the given window (or the root),
// sized to it: the status text is centred on the window's middle row, at its right edge.
TEST_P(ForeignWindow, RunsTheBenchmarkInsideIt) {
    const ForeignCase& c = GetParam();
    Window target = c.root ? DefaultRootWindow(display) : makeWindow(640, 480);
    std::string trace = xtest::temporaryFile("trace");
    auto env = environment(trace);
    std::vector<std::string> arguments;
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", target);
    if (c.root) {
        arguments = {"-root"};
    } else if (c.fromVariable) {
        env.push_back(std::string("XSCREENSAVER_WINDOW=") + id);
    } else {
        arguments = {"-window-id", id};
    }
    Program run(program, arguments, env);
    ASSERT_TRUE(xtest::waitForSprites(trace, 1000, 10s)) << run.errors();
    press(target, XK_Left);  // keys reach it there too; fewer sprites leave the text on white
    ASSERT_TRUE(xtest::waitForSprites(trace, 100, 5s));
    std::this_thread::sleep_for(200ms);
    xtest::Picture picture = xtest::screenshot(display, target);
    int width = c.root ? screenWidth : 640, height = c.root ? screenHeight : 480;
    ASSERT_EQ(picture.width, width);
    int middle = height / 2;
    EXPECT_GT(textOnWhite(picture, middle - 6, middle + 6, width - 340, width - 8), 30);
    EXPECT_GT(countColours(picture).white, 1000);
    press(target, XK_Escape);
    EXPECT_EQ(run.wait(10s), std::optional<int>(0)) << run.errors();
}

INSTANTIATE_TEST_SUITE_P(Conventions, ForeignWindow,
                         ::testing::Values(ForeignCase{"WindowIdFlag", false, false},
                                           ForeignCase{"EnvironmentVariable", false, true},
                                           ForeignCase{"Root", true, false}),
                         [](const auto& test) { return std::string(test.param.name); });

// A window id that names no window: nothing to draw in, the end at once.
TEST_F(WindowTest, ForeignIdThatIsNoWindowEndsAtOnce) {
    for (std::vector<std::string> arguments :
         {std::vector<std::string>{"-window-id", "0x7fffff0"}, {"-window-id", "junk"}}) {
        Program run(program, arguments, environment());
        EXPECT_EQ(run.wait(10s), std::optional<int>(0)) << arguments[1] << run.errors();
    }
}

// Without a display: a clear message naming the headless program, and a failure code.
TEST(NoDisplay, SaysSoAndFails) {
    for (std::vector<std::string> env :
         {std::vector<std::string>{"-DISPLAY"}, {"DISPLAY=:987654"}}) {
        Program run(program, {}, env);
        std::optional<int> code = run.wait(10s);
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(*code, 1);
        EXPECT_EQ(run.errors().rfind("tessaloria: ", 0), 0u) << run.errors();
        EXPECT_NE(run.errors().find("VELLICA_BACKEND=headless"), std::string::npos) << run.errors();
    }
}

// Every key the key-name table names has a key on an X keyboard that gives its code.
TEST(KeyMapping, KeysymsGiveTheVirtualKeyCodes) {
    struct Case {
        KeySym keysym;
        std::uint32_t code;
    };
    const Case cases[] = {
        {XK_BackSpace, 8},
        {XK_Tab, 9},
        {XK_Return, 13},
        {XK_KP_Enter, 13},
        {XK_Shift_L, 16},
        {XK_Shift_R, 16},
        {XK_Control_R, 17},
        {XK_Alt_L, 18},
        {XK_Pause, 19},
        {XK_Escape, 27},
        {XK_space, 32},
        {XK_Prior, 33},
        {XK_Next, 34},
        {XK_End, 35},
        {XK_Home, 36},
        {XK_Left, 37},
        {XK_Up, 38},
        {XK_Right, 39},
        {XK_Down, 40},
        {XK_Insert, 45},
        {XK_Delete, 46},
        {XK_0, 48},
        {XK_9, 57},
        {XK_a, 65},
        {XK_z, 90},
        {XK_Q, 81},
        {XK_KP_Add, 107},
        {XK_KP_Subtract, 109},
        {XK_KP_0, 96},
        {XK_KP_9, 105},
        {XK_KP_Left, 37},
        {XK_KP_Home, 36},
        {XK_F1, 112},
        {XK_F12, 123},
        {XK_semicolon, 186},
        {XK_equal, 187},
        {XK_comma, 188},
        {XK_minus, 189},
        {XK_period, 190},
        {XK_slash, 191},
        {XK_bracketleft, 219},
        {XK_backslash, 220},
        {XK_bracketright, 221},
        {XK_apostrophe, 222},
        {XK_grave, 192},
        {XK_Multi_key, 0},
        {XK_dead_acute, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vellica::virtualKeyFromKeysym(c.keysym), c.code) << XKeysymToString(c.keysym);
    }
}

TEST(Utf8, DecodesArgumentsToUtf16) {
    EXPECT_EQ(vellica::utf8ToUtf16("/p 12"), u"/p 12");
    EXPECT_EQ(vellica::utf8ToUtf16("Выход"), u"Выход");
    EXPECT_EQ(vellica::utf8ToUtf16("\xF0\x9F\x98\x80"), u"\U0001F600");
    EXPECT_EQ(vellica::utf8ToUtf16("a\xFF"
                                   "b\xC3"),
              u"a\xFFFD"
              u"b\xFFFD");
    EXPECT_EQ(vellica::utf8ToUtf16("\xC0\xAF\xED\xA0\x80"), u"\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD");
}

}  // namespace
