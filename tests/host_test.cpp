// The host: run modes, program names, the worker's life against Close, failure boxes, the
// redraw timer, the cursor auto-hide and the window procedure's table.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host_fixture.h"

using namespace vellica;
using HostTest = vellica::testing::HostFixture;

// Each row sets the arguments and whether a config paint hook exists, then checks readRunMode's
// result, the preview and config flags, the parsed parent and whether the help box appears.
// Switches match in either case. A handle that parses to 0 ("0", "-0", "abc") gives result 1 with
// no box. Leading spaces and a sign are accepted, and trailing text ends the number ("-17xyz"
// gives -17). "4294967297" keeps its low 32 bits, giving 1. With the hook, "/p" without a handle
// and "/c" both select config mode.
TEST_F(HostTest, RunModeTable) {
    struct Case {
        std::vector<std::u16string> arguments;
        bool configHook;
        std::int32_t result, preview, config;
        std::intptr_t parent;
        bool helpBox;
    } cases[] = {
        {{u"prog"}, false, 0, 0, 0, 0, false},
        {{u"prog", u"/s"}, false, 0, 0, 0, 0, false},
        {{u"prog", u"/S", u"extra"}, false, 0, 0, 0, 0, false},
        {{u"prog", u"/p", u"0"}, false, 1, 0, 0, 0, false},
        {{u"prog", u"/P", u"-0"}, false, 1, 0, 0, 0, false},
        {{u"prog", u"/p", u"abc"}, false, 1, 0, 0, 0, false},
        {{u"prog", u"/p", u"  +4242"}, false, 0, 1, 0, 4242, false},
        {{u"prog", u"/p", u"-17xyz"}, false, 0, 1, 0, -17, false},
        {{u"prog", u"/p", u"4294967297"}, false, 0, 1, 0, 1, false},  // low 32 bits
        {{u"prog", u"/p"}, false, 1, 0, 0, 0, true},
        {{u"prog", u"/c"}, false, 1, 0, 0, 0, true},
        {{u"prog", u"/x"}, false, 1, 0, 0, 0, true},
        {{u"prog", u"/p"}, true, 0, 0, 1, 0, false},
        {{u"prog", u"/c"}, true, 0, 0, 1, 0, false},
        {{u"prog", u"/ss"}, false, 1, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        // Every row starts from fresh arguments, no boxes and a null parent, so values left by an
        // earlier row cannot satisfy this row's checks.
        backend->arguments = c.arguments;
        backend->boxes.clear();
        configPaintHook = c.configHook ? Routine([] {}) : nullptr;
        hostState.parentWindow = nullptr;
        // Several rows share a label, so the label narrows a failure down to a group of rows
        // rather than a single row.
        std::string label = "argument count " + std::to_string(c.arguments.size()) + " hook " +
                            std::to_string(c.configHook);
        EXPECT_EQ(readRunMode(), c.result) << label;
        EXPECT_EQ(hostState.previewMode, c.preview) << label;
        EXPECT_EQ(hostState.configMode, c.config) << label;
        // The parent is compared only in rows that expect preview mode.
        if (c.preview) {
            EXPECT_EQ(reinterpret_cast<std::intptr_t>(hostState.parentWindow), c.parent);
        }
        ASSERT_EQ(backend->boxes.size(), c.helpBox ? 1u : 0u) << label;
        if (c.helpBox) {
            // The help box carries this fixed title, the configured help text and type 0.
            EXPECT_EQ(backend->boxes[0].title, u"    Tessaloria");
            EXPECT_EQ(backend->boxes[0].text, hostConfig.helpText);
            EXPECT_EQ(backend->boxes[0].type, 0u);
        }
    }
}

// readProgramName keeps the part of the first argument after the last slash of either kind and
// cuts it at its first dot. So "my.app.exe" gives "my", while dots in directory names don't count.
// It stops at 255 units, so 300 'n's plus ".exe" give 255 'n's. An empty argument gives an empty
// name.
TEST_F(HostTest, ProgramNames) {
    std::u16string longName(300, u'n');
    struct Case {
        std::u16string first, expected;
    } cases[] = {
        {u"C:\\games\\my.app.exe", u"my"},
        {u"prog", u"prog"},
        {u"/usr/local/bin/tessaloria-headless", u"tessaloria-headless"},
        {u"C:\\dir.with.dots\\name", u"name"},
        {longName + u".exe", longName.substr(0, 255)},
        {u"", u""},
    };
    for (const Case& c : cases) {
        backend->arguments = {c.first};
        readProgramName();
        EXPECT_EQ(std::u16string(hostState.programName), c.expected);
    }
}

// "/x" is not a known switch, so hostMain shows the help box and returns 0 before any main window
// exists.
TEST_F(HostTest, HelpBoxEndsBeforeAnyWindow) {
    backend->arguments = {u"prog", u"/x"};
    EXPECT_EQ(hostMain(1), 0);
    EXPECT_EQ(hostState.mainWindow, nullptr);
    EXPECT_EQ(backend->boxes.size(), 1u);
}

// A plain MemoryPlatform cannot open windows, so hostMain returns 1 after one error box. The
// fixture's backend is put back before the test ends.
TEST_F(HostTest, BackendWithoutWindowsSaysWhyAndFails) {
    MemoryPlatform windowless;
    windowless.quietBoxes = true;
    setPlatform(&windowless);
    EXPECT_EQ(hostMain(1), 1);
    EXPECT_EQ(hostState.mainWindow, nullptr);
    ASSERT_EQ(windowless.boxes.size(), 1u);
    EXPECT_EQ(windowless.boxes[0].text,
              u"This system backend cannot open windows: there is nothing to run the program in.");
    EXPECT_EQ(windowless.boxes[0].type, std::uint32_t(MessageBoxIconError));
    setPlatform(backend);
}

namespace {
// Records the order of the window steps of the start-up and the show command passed on.
class RecordsWindowSteps : public HeadlessPlatform {
  public:
    // windowProc is handed to the headless base, so messages posted to the created window reach
    // the host's real procedure.
    RecordsWindowSteps() : HeadlessPlatform(windowProc) { quietBoxes = true; }
    // Each platform call appends a step, so the vector records the exact call order of start-up.
    std::vector<std::string> steps;
    // Returned from registerWindowClass; false makes registration fail.
    bool registers = true;
    // When false, clientSize fails, as if the preview parent handle named no window.
    bool parentIsWindow = true;
    bool registerWindowClass(const WindowRequest& request) override {
        // The mode appears in the step: the test rows show 0 for a normal run and 1 for a preview
        // run.
        steps.push_back("register " + std::to_string(int(request.mode)));
        return registers;
    }
    void* createWindow(const WindowRequest& request) override {
        steps.push_back("create " + std::to_string(request.width) + "x" +
                        std::to_string(request.height));
        // The base creates a real headless window, so the posted Close can later be delivered to
        // it.
        return HeadlessPlatform::createWindow(request);
    }
    void* showWindow(void* window, std::int32_t showCommand) override {
        steps.push_back("show " + std::to_string(showCommand));
        return HeadlessPlatform::showWindow(window, showCommand);
    }
    bool clientSize(void* window, std::int32_t& width, std::int32_t& height) override {
        // The short-circuit skips the base call entirely when the parent is not meant to be a
        // window.
        return parentIsWindow && HeadlessPlatform::clientSize(window, width, height);
    }
};
// The captureless onBeforeWindow lambda reaches the current recorder through this pointer.
RecordsWindowSteps* recorder = nullptr;
}  // namespace

// A normal run registers with mode 0, runs the hook, creates the window at the hook's 320x200 and
// shows it with hostMain's argument 7. Failed registration stops right after the register step. A
// preview run creates a 152x112 window and never shows it. A parent that is not a window stops the
// run before registration.
TEST_F(HostTest, WindowStepsInStartUpOrder) {
    struct Case {
        std::vector<std::u16string> arguments;
        bool registers, parentIsWindow;
        std::vector<std::string> steps;
    } cases[] = {
        // The hook runs after registration and may still resize the window it precedes.
        {{u"prog"}, true, true, {"register 0", "hook", "create 320x200", "show 7"}},
        {{u"prog"}, false, true, {"register 0"}},
        {{u"prog", u"/p", u"5"}, true, true, {"register 1", "create 152x112"}},
        {{u"prog", u"/p", u"5"}, true, false, {}},
    };
    for (const Case& c : cases) {
        // SetUp is called again for every row, because TEST_F runs it only once per test.
        SetUp();
        recorder = vellica::testing::keepForever(new RecordsWindowSteps);
        recorder->arguments = c.arguments;
        recorder->registers = c.registers;
        recorder->parentIsWindow = c.parentIsWindow;
        setPlatform(recorder);
        onBeforeWindow = [] {
            recorder->steps.push_back("hook");
            hostConfig.windowWidth = 320;
            hostConfig.windowHeight = 200;
        };
        // The queued Close ends the message loop, so hostMain returns in each row instead of
        // waiting.
        recorder->post(wm::Close);
        EXPECT_EQ(hostMain(7), 0);
        EXPECT_EQ(recorder->steps, c.steps);
    }
}

namespace {
// The counters are atomic because the main function runs on a worker thread while the test thread
// reads them. They are globals so that captureless lambdas can reach them.
std::atomic<int> mainRuns, afterError;
}

// A main function that returns on its own finishes the run: mainFinished and closeAllowed end at
// 1, with no Close posted.
TEST_F(HostTest, MainFunctionThatReturnsClosesTheWindow) {
    mainRuns = 0;
    MainFunction = [] { ++mainRuns; };
    EXPECT_EQ(hostMain(1), 0);
    EXPECT_EQ(mainRuns.load(), 1);
    EXPECT_EQ(hostState.mainFinished.load(), 1);
    EXPECT_EQ(hostState.closeAllowed.load(), 1);
}

// With no main function no worker thread is made, and a posted Close leads straight to
// destruction.
TEST_F(HostTest, WithoutMainFunctionCloseSimplyDestroys) {
    backend->post(wm::Close);
    EXPECT_EQ(hostMain(1), 0);
    EXPECT_EQ(hostState.workerThread, nullptr);
    EXPECT_EQ(hostState.closeAllowed.load(), 1);
}

namespace {
// Set by onDestroy on the window's thread and polled by the worker's sleep.
std::atomic<bool> windowDestroyed;

// A backend whose sleeps last until the window is gone: the worker is still in its first sleep
// when the Close arrives, however slow the machine.
class SleepsUntilDestroyed : public HeadlessPlatform {
  public:
    SleepsUntilDestroyed() : HeadlessPlatform(windowProc) { quietBoxes = true; }
    // Blocks until the window is destroyed, then sleeps normally.
    void sleep(std::uint32_t milliseconds) override {
        while (!windowDestroyed.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        HeadlessPlatform::sleep(milliseconds);
    }
};
}  // namespace

// The worker is held in its first sleep until the window is gone, so the Close is handled before
// the main function could start. The 30 ms wait afterwards gives a worker that wrongly went on the
// time to bump mainRuns.
TEST_F(HostTest, CloseBeforeTheWorkerStartsStopsIt) {
    auto* sleepy = vellica::testing::keepForever(new SleepsUntilDestroyed);
    setPlatform(sleepy);
    mainRuns = 0;
    windowDestroyed = false;
    MainFunction = [] { ++mainRuns; };
    onDestroy = [] { windowDestroyed = true; };
    sleepy->post(wm::Close);
    EXPECT_EQ(hostMain(1), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(mainRuns.load(), 0);
    EXPECT_EQ(hostState.closeAllowed.load(), 1);
}

// A second thread posts Close only once the endless main function has started. hostMain must still
// return within five seconds, with mainFinished left at 0.
TEST_F(HostTest, CloseWhileTheMainFunctionRunsStopsItPromptly) {
    mainRuns = 0;
    MainFunction = [] {
        ++mainRuns;
        for (;;) platform().sleep(1);  // a main function that never returns
    };
    std::thread closer([this] {
        while (mainRuns.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        backend->post(wm::Close);
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(hostMain(1), 0);
    // Joined before the checks run, so the thread object is never destroyed while still joinable.
    closer.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(hostState.mainFinished.load(), 0);
    EXPECT_EQ(hostState.closeAllowed.load(), 1);
}

// reportRuntimeError shows a "Process Runtime Error" box of type 0x10 and never returns to its
// caller. The increment after it must still be 0 once a 20 ms grace period has passed.
TEST_F(HostTest, RuntimeErrorFromTheMainFunctionDoesNotReturn) {
    afterError = 0;
    MainFunction = [] {
        reportRuntimeError(u"BaseSPR : Load : JPG, GIF, PNG or BMP Resource Not Found");
        ++afterError;
    };
    EXPECT_EQ(hostMain(1), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(afterError.load(), 0);
    ASSERT_EQ(backend->boxes.size(), 1u);
    EXPECT_EQ(backend->boxes[0].title, u"Process Runtime Error");
    EXPECT_EQ(backend->boxes[0].type, 0x10u);
}

// In preview mode with parent 777, a Paint runs previewPaintRoutine once and the key release is
// not recorded. Close falls through to the system default, which destroys the window and ends the
// run. parentRect takes 152 from the parent's client size.
TEST_F(HostTest, PreviewModeOnlyPaintsAndQuitsOnDestroy) {
    backend->arguments = {u"prog", u"/p", u"777"};
    // Static so that the captureless paint routine can count into it.
    static int paints;
    paints = 0;
    hostConfig.previewPaintRoutine = [] { ++paints; };
    backend->post(wm::Paint);
    backend->post(wm::KeyUp, 27);  // ignored in preview
    backend->post(wm::Close);      // the system default destroys the window
    EXPECT_EQ(hostMain(1), 0);
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(inputState.keyReleased[27].load(), 0);
    EXPECT_EQ(hostState.parentRect.right, 152);  // the parent's client size
}

// With "/c" and a config hook, the host sets a 240x240 window with a fixed style and replaces
// MainFunction with configMainFunction. These win over the 800x600 canvas size set earlier, and
// the cursor counter stays 0.
TEST_F(HostTest, ConfigModeUsesItsOwnWindowAndIdleWorker) {
    backend->arguments = {u"prog", u"/c"};
    configPaintHook = [] {};
    canvasSetSize(800, 600);
    backend->post(wm::Close);
    EXPECT_EQ(hostMain(1), 0);
    EXPECT_EQ(hostConfig.windowWidth, 240);
    EXPECT_EQ(hostConfig.windowHeight, 240);
    EXPECT_EQ(hostConfig.windowStyle, 0x00C80000u);
    EXPECT_EQ(MainFunction, hostConfig.configMainFunction);
    EXPECT_EQ(backend->cursorCounter(), 0);  // the cursor is not touched
}

// windowProc is driven directly, message by message. Create stores the handle and runs onCreate.
// KeyUp keeps only wparam's low byte. MouseWheel stores wparam whole. MiddleUp sets both the
// generic up flag and the middle flag. GetMinMaxInfo caps the tracking size at the configured
// window size. An unhandled message reports systemDefault.
TEST_F(HostTest, WindowProcedureTable) {
    static int created, keyHooks, wheels, buttons;
    created = keyHooks = wheels = buttons = 0;
    onCreate = [] { ++created; };
    onKeyUp = [] { ++keyHooks; };
    onMouseWheel = [] { ++wheels; };
    onMiddleUp = [] { ++buttons; };
    // The address of created serves only as a distinct non-null handle.
    void* window = &created;
    windowProc(window, wm::Create, 0, 0);
    EXPECT_EQ(hostState.mainWindow, window);
    EXPECT_EQ(created, 1);
    windowProc(window, wm::KeyUp, 0x1B1B, 0);  // only the low byte counts
    EXPECT_EQ(inputState.keyReleased[0x1B].load(), 1);
    EXPECT_EQ(keyHooks, 1);
    windowProc(window, wm::MouseWheel, 0xFF880004u, 0);
    EXPECT_EQ(inputState.mouseWheel.load(), 0xFF880004u);
    windowProc(window, wm::MiddleUp, 0, 0);
    EXPECT_EQ(inputState.mouseButtonUp.load(), 1);
    EXPECT_EQ(inputState.mouseMiddle.load(), 1);
    EXPECT_EQ(buttons, 1);
    // The low 16 bits of lparam give X and the next 16 give Y: here X is 0xFFFF, which reads back
    // as 65535 without sign extension, and Y is 7.
    windowProc(window, wm::MouseMove, 0, (7 << 16) | 0xFFFF);
    EXPECT_EQ(inputState.mouseX.load(), 0xFFFF);
    EXPECT_EQ(inputState.mouseY.load(), 7);
    // Filled in through the pointer passed as lparam.
    MinMaxInfo info;
    hostConfig.windowWidth = 320;
    hostConfig.windowHeight = 200;
    windowProc(window, wm::GetMinMaxInfo, 0, reinterpret_cast<std::intptr_t>(&info));
    EXPECT_EQ(info.maxTrackWidth, 320);
    EXPECT_EQ(info.maxTrackHeight, 200);
    EXPECT_TRUE(windowProc(window, 0x0203, 0, 0).systemDefault);  // double click: default
    // A display change before the canvas has a buffer is ignored.
    windowProc(window, wm::DisplayChange, 0, 0);
    EXPECT_TRUE(backend->boxes.empty());
}

// Once canvasBegin has made a buffer, a display change first shows the hidden cursor (counter 1),
// then shows a box titled with the caption, then asks once for the window to close.
TEST_F(HostTest, DisplayChangeWithABufferShowsTheBoxAndCloses) {
    canvasSetSize(64, 32);
    ASSERT_EQ(canvasBegin(), 1);
    hostConfig.cursorVisible = 0;
    windowProc(&hostState, wm::DisplayChange, 0, 0);
    ASSERT_EQ(backend->boxes.size(), 1u);
    EXPECT_EQ(backend->boxes[0].title, hostConfig.caption);
    EXPECT_EQ(backend->boxes[0].text,
              u"Adequate Desktop Resizing or Rotation on the fly - not support.  \n"
              u"Run this program after these operations, please.");
    EXPECT_EQ(backend->cursorCounter(), 1);  // made visible first
    EXPECT_EQ(backend->closeRequests, 1);
    // Releases the buffer that canvasBegin made.
    canvasEnd();
}

// Two ticks give exactly two runs, so the nested runRedraw inside the routine neither recursed nor
// ran the routine again. defaultRedraw shows a box saying no redraw function is defined.
TEST_F(HostTest, RedrawTimerRunsTheRoutineOnceAtATime) {
    static int runs;
    runs = 0;
    hostConfig.redrawRoutine = [] {
        ++runs;
        runRedraw();  // a tick arriving while the routine runs is dropped
    };
    windowProc(&hostState, wm::Timer, redrawTimerId, 0);
    windowProc(&hostState, wm::Timer, redrawTimerId, 0);
    EXPECT_EQ(runs, 2);
    // With defaultRedraw in place, runRedraw shows the box checked below.
    hostConfig.redrawRoutine = defaultRedraw;
    runRedraw();
    ASSERT_EQ(backend->boxes.size(), 1u);
    EXPECT_EQ(backend->boxes[0].title, u"Process running");
    EXPECT_EQ(backend->boxes[0].text, u"no Redraw function defined");
}

// With cursorVisible 0, the first move shows the cursor and arms a one-shot timer with id
// timerIdBase+254 for 2000 ms. Each tick of that timer rearms it if the mouse has moved, and
// otherwise hides the cursor again.
TEST_F(HostTest, CursorAutoHide) {
    // cursorVisible 1 (the default): mouse movement never touches the cursor.
    windowProc(&hostState, wm::MouseMove, 0, 0x00050005);
    EXPECT_EQ(backend->cursorCounter(), 0);
    // Hidden cursor with a delay: a move shows it and starts the one-shot check.
    hostConfig.cursorVisible = 0;
    windowProc(&hostState, wm::MouseMove, 0, 0x00060006);
    EXPECT_EQ(backend->cursorCounter(), 1);
    EXPECT_EQ(hostState.cursorShown, 1);
    EXPECT_EQ(backend->timers.at(timerIdBase + 254), 2000);
    windowProc(&hostState, wm::MouseMove, 0, 0x00070007);  // already shown: nothing more
    EXPECT_EQ(backend->cursorCounter(), 1);
    // The check finds movement: look again; then no movement: hide.
    windowProc(&hostState, wm::Timer, timerIdBase + 254, 0);
    EXPECT_EQ(backend->cursorCounter(), 1);
    // The timer entry is still present, so the check rearmed itself rather than hiding the cursor.
    EXPECT_EQ(backend->timers.count(timerIdBase + 254), 1u);
    // inputReset clears mouseMoved, so the next check sees a still mouse and hides the cursor.
    inputReset();
    windowProc(&hostState, wm::Timer, timerIdBase + 254, 0);
    EXPECT_EQ(backend->cursorCounter(), 0);
    EXPECT_EQ(hostState.cursorShown, 0);
    // A delay of 0 switches the auto-hide off.
    hostConfig.cursorHideDelay = 0;
    // With the delay at 0, a move no longer shows the hidden cursor, and the counter stays 0.
    windowProc(&hostState, wm::MouseMove, 0, 0x00080008);
    EXPECT_EQ(backend->cursorCounter(), 0);
}
