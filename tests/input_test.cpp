// Keyboard and mouse state, key names, the deferral stack and the key-stroke log.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "input/input_events.h"

using namespace vellica;

namespace {

// Every access in these tests comes from the test's own thread, so relaxed ordering is enough.
constexpr auto relaxed = std::memory_order_relaxed;

// 16 and 19 serve as modifier codes in the reset rules. 91 has no entry in keyNames, as the
// key-name test checks.
enum : std::int32_t {
    keyShift = 16,
    keyBreak = 19,
    keyEsc = 27,
    keyLeft = 37,
    keyA = 65,
    keyB = 66,
    keyC = 67,
    keyUnnamed = 91
};

// Every event the two log callbacks saw, in order: {'k' or 'l', key, isRelease}.
struct CallbackEvent {
    // 'k' marks the key callback and 'l' the logged-key callback.
    char which;
    std::int32_t key, isRelease;
    bool operator==(const CallbackEvent&) const = default;
};
// The callbacks are stored as plain function pointers, so they report through this global.
std::vector<CallbackEvent> callbackEvents;
void onKey(std::int32_t key, std::int32_t isRelease) {
    callbackEvents.push_back({'k', key, isRelease});
}
void onLogged(std::int32_t key, std::int32_t isRelease) {
    callbackEvents.push_back({'l', key, isRelease});
}

int failedAllocations = 0;
// Installed as keyLogHeap.allocate to make every allocation fail while counting the attempts.
void* failingAllocate(std::size_t) {
    ++failedAllocations;
    return nullptr;
}

// Puts the process-wide record back to its state after start-up, with an empty log.
void restoreStartState() {
    // The test-only reset runs first, so the two initialisers start from cleared fields.
    resetInputForTests();
    inputInitialise();
    keyLogInitialise();
    callbackEvents.clear();
    failedAllocations = 0;
}

class InputTest : public ::testing::Test {
  protected:
    // Shorthand for the process-wide inputState that every input function works on.
    InputState& in = inputState;
    void SetUp() override { restoreStartState(); }
    // Also restored after each test, so state a test leaves behind does not reach the next test.
    void TearDown() override { restoreStartState(); }

    std::int32_t held(std::int32_t key) const { return in.keyHeld[key].load(relaxed); }
    std::int32_t released(std::int32_t key) const { return in.keyReleased[key].load(relaxed); }
    std::int32_t get(const std::atomic<std::int32_t>& field) const { return field.load(relaxed); }
    // The per-frame clearing the benchmark does itself.
    void clearFrameFlags() {
        for (auto& flag : in.keyReleased) flag.store(0, relaxed);
        in.keyReleasedEvent.store(0, relaxed);
        in.keyEvent.store(0, relaxed);
    }
};

class KeyLogTest : public InputTest {
  protected:
    void SetUp() override {
        InputTest::SetUp();
        // Every KeyLogTest starts with logging switched on.
        in.keyLogEnabled.store(1, relaxed);
    }
    // The log's text without its terminator; also checks that the terminator is where the
    // length says.
    std::string text() const {
        // The length counts the terminator, so "abc" is stored with length 4. A length of 0 means
        // nothing has been written yet.
        if (in.keyLogLength == 0) return {};
        EXPECT_EQ(in.keyLogText[in.keyLogLength - 1], '\0');
        return std::string(in.keyLogText, static_cast<std::size_t>(in.keyLogLength - 1));
    }
    void logBoth(std::int32_t key) {
        in.keyLogOnPress[key].store(1, relaxed);
        in.keyLogOnRelease[key].store(1, relaxed);
    }
    // A full press: key down, then key up.
    void press(std::int32_t key) {
        inputKeyDown(static_cast<std::uint32_t>(key));
        inputKeyUp(static_cast<std::uint32_t>(key));
    }
};

}  // namespace

// ---- Keys

TEST_F(InputTest, KeyCodesAreReducedToTheirLowByteAndZeroIsNeverStored) {
    // The key is wparam's low byte: 0x141 and 0xFFFFFF41 both give 0x41. A low byte of 0, as in
    // 0x100 or 0xFF00, ignores the message entirely: no event is raised, lastKey stays 0 and slot
    // 0 is never set.
    struct Case {
        std::uintptr_t wparam;
        std::int32_t key;  // 0: the message is ignored
    } cases[] = {{0x41, 0x41}, {0x141, 0x41}, {0xFFFFFF41u, 0x41}, {0x1FF, 0xFF},
                 {0x100, 0},   {0, 0},        {0xFF00u, 0}};
    for (const Case& c : cases) {
        restoreStartState();
        inputKeyDown(c.wparam);
        EXPECT_EQ(get(in.keyEvent), c.key != 0 ? 1 : 0) << std::hex << c.wparam;
        EXPECT_EQ(get(in.lastKey), c.key) << std::hex << c.wparam;
        if (c.key != 0) {
            EXPECT_EQ(held(c.key), 1) << std::hex << c.wparam;
        }
        inputKeyUp(c.wparam);
        EXPECT_EQ(get(in.keyReleasedEvent), c.key != 0 ? 1 : 0) << std::hex << c.wparam;
        if (c.key != 0) {
            EXPECT_EQ(released(c.key), 1) << std::hex << c.wparam;
            EXPECT_EQ(held(c.key), 0) << std::hex << c.wparam;
        }
        EXPECT_EQ(held(0), 0);
        EXPECT_EQ(released(0), 0);
    }
}

// A second down while the key is held counts as auto-repeat: it raises no event and leaves lastKey
// at B. inputReset releases a plain held key, so the next down counts as a fresh press.
TEST_F(InputTest, RepeatPressOfAHeldKeyIsIgnoredUntilAResetReleasesIt) {
    inputKeyDown(keyA);
    inputKeyDown(keyB);
    clearFrameFlags();
    inputKeyDown(keyA);  // auto-repeat
    EXPECT_EQ(get(in.keyEvent), 0);
    EXPECT_EQ(get(in.lastKey), keyB);

    inputReset();
    EXPECT_EQ(held(keyA), 0);
    inputKeyDown(keyA);  // the key is still down, but counts as a new press
    EXPECT_EQ(get(in.keyEvent), 1);
    EXPECT_EQ(get(in.lastKey), keyA);
    EXPECT_EQ(held(keyA), 1);
}

// A release with no press still sets the key's released flag, the release and key events, and
// lastKey. It does not set keyPressedEvent. Reset then clears the released flags and both events,
// but not keyPressedEvent or lastKey.
TEST_F(InputTest, ReleaseWithoutPressIsAppliedAndPressedEventSurvivesReset) {
    inputKeyUp(keyEsc);
    EXPECT_EQ(released(keyEsc), 1);
    EXPECT_EQ(get(in.keyReleasedEvent), 1);
    EXPECT_EQ(get(in.keyEvent), 1);
    EXPECT_EQ(get(in.lastKey), keyEsc);
    EXPECT_EQ(get(in.keyPressedEvent), 0);

    inputKeyDown(keyLeft);
    EXPECT_EQ(get(in.keyPressedEvent), 1);
    inputReset();
    EXPECT_EQ(released(keyEsc), 0);
    EXPECT_EQ(get(in.keyReleasedEvent), 0);
    EXPECT_EQ(get(in.keyEvent), 0);
    EXPECT_EQ(get(in.keyPressedEvent), 1);  // nothing clears it
    EXPECT_EQ(get(in.lastKey), keyLeft);
}

// Held modifiers survive a reset unless resetModifiers is 1, and then even a locked modifier is
// released. A held plain key is released unless it is locked. 16 and 19 are kept, while 15 and 20
// are released like ordinary keys.
TEST_F(InputTest, ResetReleasesHeldKeysByLockAndModifierRule) {
    struct Case {
        std::int32_t key, resetModifiers, locked, heldAfter;
    } cases[] = {
        {keyShift, 0, 0, 1}, {keyShift, 0, 1, 1}, {keyShift, 1, 0, 0}, {keyShift, 1, 1, 0},
        {keyBreak, 0, 0, 1}, {keyBreak, 1, 1, 0}, {keyA, 0, 0, 0},     {keyA, 1, 0, 0},
        {keyA, 0, 1, 1},     {keyA, 1, 1, 1},     {15, 0, 0, 0},       {20, 0, 0, 0},
    };
    for (const Case& c : cases) {
        restoreStartState();
        inputKeyDown(static_cast<std::uint32_t>(c.key));
        ASSERT_EQ(held(c.key), 1);
        in.keyLocked[c.key].store(c.locked, relaxed);
        in.resetModifiers.store(c.resetModifiers, relaxed);
        inputReset();
        EXPECT_EQ(held(c.key), c.heldAfter)
            << "key " << c.key << " resetModifiers " << c.resetModifiers << " locked " << c.locked;
    }
}

// inputInitialise applies resetModifiers once and clears it, so later resets keep Shift held.
TEST_F(InputTest, StartUpResetReleasesModifiersOnceThenKeepsThem) {
    inputKeyDown(keyShift);
    in.resetModifiers.store(1, relaxed);
    inputInitialise();
    EXPECT_EQ(held(keyShift), 0);
    EXPECT_EQ(get(in.resetModifiers), 0);
    inputKeyDown(keyShift);
    inputReset();
    EXPECT_EQ(held(keyShift), 1);
}

// Both the press and the release of a locked key are ignored entirely, and no flag, event or
// lastKey changes.
TEST_F(InputTest, LockedKeyIgnoresPressAndRelease) {
    in.keyLocked[keyA].store(1, relaxed);
    inputKeyDown(keyA);
    inputKeyUp(keyA);
    EXPECT_EQ(held(keyA), 0);
    EXPECT_EQ(released(keyA), 0);
    EXPECT_EQ(get(in.keyEvent), 0);
    EXPECT_EQ(get(in.keyPressedEvent), 0);
    EXPECT_EQ(get(in.lastKey), 0);

    // A key locked while held stays held through its release.
    in.keyLocked[keyA].store(0, relaxed);
    inputKeyDown(keyA);
    in.keyLocked[keyA].store(1, relaxed);
    inputKeyUp(keyA);
    EXPECT_EQ(held(keyA), 1);
    EXPECT_EQ(released(keyA), 0);
}

// ---- Mouse

TEST_F(InputTest, MouseMoveDeltasArePreviousMinusNewPosition) {
    // Each delta is the old position minus the new one: moving from (10,10) to (15,8) gives -5 and
    // 2. mouseMoved is set only when the position changes. Rows are not reset, so each row's first
    // move starts from where the previous row ended, and only the second move's delta is checked.
    struct Case {
        std::int32_t fromX, fromY, toX, toY, deltaX, deltaY, moved;
    } cases[] = {
        {10, 10, 15, 8, -5, 2, 1},     {10, 10, 10, 10, 0, 0, 0},
        {10, 10, 10, 11, 0, -1, 1},    {0, 0, 65535, 65535, -65535, -65535, 1},
        {65535, 0, 0, 0, 65535, 0, 1},
    };
    for (const Case& c : cases) {
        inputMouseMove(c.fromX, c.fromY);
        inputMouseMove(c.toX, c.toY);
        EXPECT_EQ(get(in.mouseDeltaX), c.deltaX) << c.fromX << "," << c.fromY;
        EXPECT_EQ(get(in.mouseDeltaY), c.deltaY) << c.fromX << "," << c.fromY;
        EXPECT_EQ(get(in.mouseMoved), c.moved) << c.fromX << "," << c.fromY;
        EXPECT_EQ(get(in.mouseX), c.toX);
        EXPECT_EQ(get(in.mouseY), c.toY);
    }
}

// A known button sets either the down or the up flag, plus its own flag in both directions. Code 7
// sets nothing. Reset then clears the button flags, mouseMoved and the wheel, but keeps the
// position and the last deltas.
TEST_F(InputTest, ButtonsMarkActivityAndResetClearsMouseEventsButNotPosition) {
    struct Case {
        MouseButton button;
        std::int32_t isDown, down, up, left, middle, right;
    } cases[] = {
        {MouseButton::Left, 1, 1, 0, 1, 0, 0},           {MouseButton::Left, 0, 0, 1, 1, 0, 0},
        {MouseButton::Middle, 1, 1, 0, 0, 1, 0},         {MouseButton::Middle, 0, 0, 1, 0, 1, 0},
        {MouseButton::Right, 1, 1, 0, 0, 0, 1},          {MouseButton::Right, 0, 0, 1, 0, 0, 1},
        {static_cast<MouseButton>(7), 1, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        restoreStartState();
        inputMouseButton(c.button, c.isDown);
        const auto button = static_cast<int>(c.button);
        EXPECT_EQ(get(in.mouseButtonDown), c.down) << button << " " << c.isDown;
        EXPECT_EQ(get(in.mouseButtonUp), c.up) << button << " " << c.isDown;
        EXPECT_EQ(get(in.mouseLeft), c.left) << button << " " << c.isDown;
        EXPECT_EQ(get(in.mouseMiddle), c.middle) << button << " " << c.isDown;
        EXPECT_EQ(get(in.mouseRight), c.right) << button << " " << c.isDown;
    }

    inputMouseMove(10, 10);
    inputMouseMove(15, 8);
    inputMouseButton(MouseButton::Left, 1);
    inputMouseWheel(0xFF880008u);  // one notch towards the user, Ctrl held
    EXPECT_EQ(in.mouseWheel.load(relaxed), 0xFF880008u);
    inputReset();
    for (auto* flag : {&in.mouseButtonDown, &in.mouseButtonUp, &in.mouseMoved, &in.mouseLeft,
                       &in.mouseMiddle, &in.mouseRight}) {
        EXPECT_EQ(get(*flag), 0);
    }
    EXPECT_EQ(in.mouseWheel.load(relaxed), 0u);
    EXPECT_EQ(get(in.mouseX), 15);
    EXPECT_EQ(get(in.mouseY), 8);
    EXPECT_EQ(get(in.mouseDeltaX), -5);
    EXPECT_EQ(get(in.mouseDeltaY), 2);
}

// ---- Key names

TEST_F(InputTest, KeyNamesCoverTheSameCodesInBothCases) {
    // Both tables have names at the same 79 codes, and each lower-case name is the other name
    // passed through tolower. Some names serve two codes: 107 and 187 are both "Plus", and 109 and
    // 189 both "Minus".
    int named = 0;
    for (int c = 0; c < keyCodes; ++c) {
        ASSERT_EQ(keyNames[c] == nullptr, keyNamesLower[c] == nullptr) << c;
        if (keyNames[c] == nullptr) continue;
        ++named;
        std::string lower = keyNames[c];
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(lower, keyNamesLower[c]) << c;
    }
    EXPECT_EQ(named, 79);

    const std::pair<int, const char*> samples[] = {
        {8, "Backsp"},    {13, "Enter"},     {19, "Break"},    {27, "Esc"},    {33, "PageUp"},
        {34, "PageDown"}, {37, "CL"},        {38, "CU"},       {39, "CR"},     {40, "CD"},
        {48, "N0"},       {57, "N9"},        {65, "A"},        {90, "Z"},      {107, "Plus"},
        {109, "Minus"},   {112, "F1"},       {123, "F12"},     {186, "Colon"}, {187, "Plus"},
        {188, "LCorner"}, {189, "Minus"},    {190, "RCorner"}, {191, "Slash"}, {219, "LBracket"},
        {220, "BSlash"},  {221, "RBracket"}, {222, "Quote"},   {0, nullptr},   {91, nullptr},
        {108, nullptr},   {124, nullptr},    {255, nullptr},
    };
    for (const auto& [code, name] : samples) {
        if (name == nullptr) {
            EXPECT_EQ(keyNames[code], nullptr) << code;
        } else {
            ASSERT_NE(keyNames[code], nullptr) << code;
            EXPECT_STREQ(keyNames[code], name) << code;
        }
    }
}

// ---- Deferral

TEST_F(KeyLogTest, DeferredEventsReplayOnePerResetNewestFirst) {
    // With deferral enabled, a logged press sets deferMode, and the rest of the frame's events are
    // stacked without being applied. Each inputReset applies the newest one and clears deferMode.
    // First C's press (C held), then B's release (B released), then B's press (B held). C is not
    // held after the second reset because that reset released it as a plain key.
    in.deferEnabled.store(1, relaxed);
    in.keyLogOnPress[keyA].store(1, relaxed);
    inputKeyDown(keyA);  // logged: later events of the frame wait
    EXPECT_EQ(get(in.deferMode), 1);
    inputKeyDown(keyB);
    inputKeyUp(keyB);
    inputKeyDown(keyC);
    EXPECT_EQ(get(in.deferredCount), 3);
    EXPECT_EQ(get(in.lastKey), keyA);
    EXPECT_EQ(held(keyB), 0);

    const struct {
        std::int32_t lastKey, heldB, releasedB, heldC, countAfter;
    } replays[] = {{keyC, 0, 0, 1, 2}, {keyB, 0, 1, 0, 1}, {keyB, 1, 0, 0, 0}};
    for (const auto& r : replays) {
        inputReset();
        EXPECT_EQ(get(in.lastKey), r.lastKey);
        EXPECT_EQ(held(keyB), r.heldB);
        EXPECT_EQ(released(keyB), r.releasedB);
        EXPECT_EQ(held(keyC), r.heldC);
        EXPECT_EQ(get(in.deferredCount), r.countAfter);
        EXPECT_EQ(get(in.deferMode), 0);
    }
    // The stack is empty, so lastKey stays B. Only A's press was enabled for logging, so the log
    // holds just "a".
    inputReset();  // nothing left
    EXPECT_EQ(get(in.lastKey), keyB);
    EXPECT_EQ(text(), "a");
}

// Replaying A's logged press sets deferMode again. So A's release, which arrives after that reset,
// is stacked above B's press, making the count 2. The next reset pops the release first and logs
// "A".
TEST_F(KeyLogTest, ReplayedLoggedKeyDefersTheNextEventsAgain) {
    in.deferEnabled.store(1, relaxed);
    logBoth(keyA);
    in.deferMode.store(1, relaxed);
    inputKeyDown(keyB);
    inputKeyDown(keyA);
    inputReset();  // replays the press of A, which is logged
    EXPECT_EQ(text(), "a");
    EXPECT_EQ(get(in.deferMode), 1);
    inputKeyUp(keyA);  // waits on the stack above the press of B
    EXPECT_EQ(get(in.deferredCount), 2);
    inputReset();
    EXPECT_EQ(text(), "a A");
}

// 300 presses under deferMode fill the stack to 256. The 256th press (i = 255, key 1 + 255 % 200 =
// 56) sits on top, later presses are dropped, and the next reset replays key 56.
TEST_F(InputTest, DeferralStackNeverGrowsPastItsCapacity) {
    in.deferEnabled.store(1, relaxed);
    in.deferMode.store(1, relaxed);
    for (int i = 0; i < 300; ++i) inputKeyDown(static_cast<std::uint32_t>(1 + i % 200));
    EXPECT_EQ(get(in.deferredCount), 256);
    EXPECT_EQ(in.deferredKeys[255].key.load(relaxed), 1 + 255 % 200);
    inputReset();
    EXPECT_EQ(get(in.lastKey), 1 + 255 % 200);

    // Counts a program stored outside 0..256 never index past the stack.
    const struct {
        std::int32_t count, countAfterPush, countAfterReset;
    } cases[] = {{1000, 1000, 255}, {256, 256, 255}, {-5, -5, 0}};
    // A count of 1000 or 256 refuses the push and leaves the count as stored. The reset then
    // treats the stack as full and pops one entry, leaving 255. A count of -5 is not pushed onto,
    // and the reset brings it to 0.
    for (const auto& c : cases) {
        in.deferredCount.store(c.count, relaxed);
        in.deferMode.store(1, relaxed);
        inputKeyDown(keyA);
        EXPECT_EQ(get(in.deferredCount), c.countAfterPush) << c.count;
        inputReset();
        EXPECT_EQ(get(in.deferredCount), c.countAfterReset) << c.count;
    }
}

// deferMode without deferEnabled drops the frame's events: they are neither stacked nor applied.
// Reset then empties the stack without replaying anything and clears deferMode.
TEST_F(InputTest, WithoutDeferralEnabledDeferredEventsAreDroppedAndTheStackEmptied) {
    in.deferMode.store(1, relaxed);
    inputKeyDown(keyA);
    inputKeyUp(keyB);
    EXPECT_EQ(get(in.deferredCount), 0);
    EXPECT_EQ(get(in.keyEvent), 0);
    EXPECT_EQ(held(keyA), 0);

    in.deferredCount.store(5, relaxed);
    inputReset();
    EXPECT_EQ(get(in.deferredCount), 0);
    EXPECT_EQ(get(in.keyEvent), 0);
    EXPECT_EQ(get(in.deferMode), 0);
}

// ---- Key-stroke log

TEST_F(KeyLogTest, PressesLogLowerCaseAndReleasesCapitalisedNames) {
    // A logged press writes the lower-case name and a logged release the capitalised one, with
    // spaces between entries. "esc Esc a A" is 11 bytes, plus the terminator makes a length of 12.
    logBoth(keyEsc);
    logBoth(keyA);
    press(keyEsc);
    press(keyA);
    EXPECT_EQ(text(), "esc Esc a A");
    EXPECT_EQ(in.keyLogLength, 12);

    // Per-direction enables, unnamed keys and the separator.
    in.keyLogOnPress[keyA].store(0, relaxed);
    logBoth(keyUnnamed);
    // The separator is read when each entry is written. Disabling A's press logging leaves only
    // its release, "A", and the unnamed key 91 adds nothing even though its release is applied.
    in.keyLogSeparator.store('|', relaxed);
    press(keyA);
    press(keyUnnamed);
    EXPECT_EQ(released(keyUnnamed), 1);
    EXPECT_EQ(text(), "esc Esc a A|A");
}

// With logging off, no buffer is ever allocated, both appends return 0 and the key callback is not
// called. The press and release are still applied to the key state.
TEST_F(KeyLogTest, DisabledLogIsNeverTouched) {
    in.keyLogEnabled.store(0, relaxed);
    in.keyCallback.store(onKey, relaxed);
    logBoth(keyA);
    press(keyA);
    EXPECT_EQ(keyLogAppend("x"), 0);
    EXPECT_EQ(keyLogAppendNumber(5), 0);
    EXPECT_EQ(in.keyLogText, nullptr);
    EXPECT_EQ(in.keyLogLength, 0);
    EXPECT_TRUE(callbackEvents.empty());
    EXPECT_EQ(held(keyA), 0);
    EXPECT_EQ(released(keyA), 1);
}

// A filter count of -1 rejects every name and 0 accepts every name. A positive count checks only
// that many leading entries, matching case exactly, and a null entry matches nothing. Counts above
// 256 search the whole 256-entry table, so entry 255 is included. keyLogAccepts(nullptr) always
// rejects.
TEST_F(KeyLogTest, FilterDecidesWhichNamesAreLogged) {
    struct Case {
        std::int32_t count;
        std::vector<std::pair<int, const char*>> filter;
        const char* expect;
    } cases[] = {
        {-1, {}, ""},
        {0, {}, "esc Esc a A"},
        {1, {{0, "Esc"}}, "Esc"},
        {2, {{0, "esc"}, {1, "A"}}, "esc A"},
        {1, {{0, "A"}, {1, "Esc"}}, "A"},          // only the first n entries count
        {2, {{0, nullptr}, {1, "a"}}, "a"},        // a null entry matches nothing
        {300, {{0, "a"}, {255, "Esc"}}, "Esc a"},  // above 256: the whole table
        {256, {{255, "A"}}, "A"},
    };
    for (const Case& c : cases) {
        restoreStartState();
        in.keyLogEnabled.store(1, relaxed);
        logBoth(keyEsc);
        logBoth(keyA);
        for (const auto& [index, name] : c.filter) in.keyLogFilter[index].store(name, relaxed);
        in.keyLogFilterCount.store(c.count, relaxed);
        press(keyEsc);
        press(keyA);
        EXPECT_EQ(text(), c.expect) << "filter count " << c.count;
    }
    EXPECT_EQ(keyLogAccepts(nullptr), 0);
}

// Before the next text entry, a pending count above 1 is logged as count minus one in its own
// entry: 2 gives "1" and 5 gives "4". 0, 1 and negative counts log nothing. The number bypasses
// the filter. A text the filter rejects leaves the count pending. keyLogResetCountOnKey clears the
// count on the key before anything is written.
TEST_F(KeyLogTest, PendingCountIsLoggedAsItsOwnEntryBeforeTheNextText) {
    struct Case {
        std::int64_t count;
        std::int32_t resetOnKey, filterCount;
        const char* expect;
        std::int64_t countAfter;
    } cases[] = {
        {0, 0, 0, "x a", 0},
        {1, 0, 0, "x a", 0},
        {2, 0, 0, "x 1 a", 0},
        {5, 0, 0, "x 4 a", 0},
        {-3, 0, 0, "x a", 0},
        {5, 1, 0, "x a", 0},    // the key handler clears it
        {3, 0, 1, "x 2 a", 0},  // the number passes a filter that holds only "a"
        {3, 0, -1, "x", 3},     // a rejected text leaves the count pending
        {std::numeric_limits<std::int64_t>::max(), 0, 0, "x 9223372036854775806 a", 0},
    };
    // Static storage keeps the pointer valid while the filter table holds it.
    static const char* const onlyA = "a";
    for (const Case& c : cases) {
        restoreStartState();
        in.keyLogEnabled.store(1, relaxed);
        ASSERT_EQ(keyLogAppend("x"), 1);
        in.keyLogOnPress[keyA].store(1, relaxed);
        in.keyLogResetCountOnKey.store(c.resetOnKey, relaxed);
        in.keyLogFilter[0].store(onlyA, relaxed);
        in.keyLogFilterCount.store(c.filterCount, relaxed);
        in.keyLogCount.store(c.count, relaxed);
        inputKeyDown(keyA);
        EXPECT_EQ(text(), c.expect) << "count " << c.count;
        EXPECT_EQ(in.keyLogCount.load(relaxed), c.countAfter) << "count " << c.count;
        EXPECT_EQ(in.keyLogFilterCount.load(relaxed), c.filterCount);
    }
}

// keyLogAppendNumber writes signed decimals, including INT64_MIN, even when the filter rejects all
// names, and it leaves keyLogCount pending.
TEST_F(KeyLogTest, NumbersAreSignedDecimalEntriesWhateverTheFilter) {
    in.keyLogFilterCount.store(-1, relaxed);
    in.keyLogCount.store(7, relaxed);
    for (std::int64_t value : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{1234567},
                               std::numeric_limits<std::int64_t>::min()}) {
        EXPECT_EQ(keyLogAppendNumber(value), 1);
    }
    EXPECT_EQ(text(), "0 -1 1234567 -9223372036854775808");
    EXPECT_EQ(in.keyLogCount.load(relaxed), 7);
    EXPECT_EQ(in.keyLogFilterCount.load(relaxed), -1);
}

// columnsLeft starts at lineLength. Each separator takes 1 and each entry takes its byte count
// times wrapStep. When the countdown reaches 0 or below, "\r\n" follows that entry and the
// countdown restarts with no separator. Row one: abcd 6, space 5, efgh 1, space 0, ij -2, then a
// break; kl leaves 8.
TEST_F(KeyLogTest, LineBreaksFollowTheEntryDuringWhichTheCountdownRanOut) {
    struct Case {
        std::int32_t lineLength, wrapStep;
        std::vector<const char*> entries;
        const char* expect;
        std::int32_t columnsLeft;
    } cases[] = {
        // Separators count 1, name bytes the step; the entry is never split.
        {10, 1, {"abcd", "efgh", "ij", "kl"}, "abcd efgh ij\r\nkl", 8},
        {10, 1, {"abcdefghij", "k"}, "abcdefghij\r\nk", 9},
        {10, 1, {"abcdefghijkl", "m"}, "abcdefghijkl\r\nm", 9},
        // No line breaks without a step, however long the line gets.
        {10, 0, {"abcdefghijkl", "m", "n"}, "abcdefghijkl m n", 8},
        // A step that jumps over 0 still ends the line.
        {5, 2, {"abc", "d", "efg"}, "abc\r\nd efg\r\n", 5},
        {4, 3, {"ab", "c"}, "ab\r\nc", 1},
    };
    for (const Case& c : cases) {
        restoreStartState();
        in.keyLogEnabled.store(1, relaxed);
        in.keyLogLineLength.store(c.lineLength, relaxed);
        in.keyLogWrapStep.store(c.wrapStep, relaxed);
        keyLogInitialise();
        for (const char* entry : c.entries) ASSERT_EQ(keyLogAppend(entry), 1);
        EXPECT_EQ(text(), c.expect) << "line " << c.lineLength << " step " << c.wrapStep;
        EXPECT_EQ(in.keyLogColumnsLeft, c.columnsLeft)
            << "line " << c.lineLength << " step " << c.wrapStep;
    }
}

// After initialisation the countdown is 80, so with step 1 no break comes before at least 80
// bytes. The ninth entry starts the new line with no separator.
TEST_F(KeyLogTest, DefaultLineHoldsAtLeastEightyBytes) {
    in.keyLogWrapStep.store(1, relaxed);
    EXPECT_EQ(in.keyLogColumnsLeft, 80);
    std::string expect;
    for (int i = 0; i < 9; ++i) {
        ASSERT_EQ(keyLogAppend("0123456789"), 1);
        if (i > 0 && i != 8) expect += ' ';
        expect += "0123456789";
        if (i == 7) expect += "\r\n";  // 8 entries and 7 separators: 87 bytes
    }
    EXPECT_EQ(text(), expect);
}

// The key callback sees each applied press and release: A down and up, B down and 91 down. It
// misses the repeat, the locked key and code 0. The logged callback fires only for entries
// actually written, so it sees A's release but not the unnamed key 91.
TEST_F(KeyLogTest, CallbacksSeeAppliedEventsAndLoggedNames) {
    in.keyCallback.store(onKey, relaxed);
    in.keyLoggedCallback.store(onLogged, relaxed);
    in.keyLogOnRelease[keyA].store(1, relaxed);
    in.keyLogOnPress[keyUnnamed].store(1, relaxed);
    in.keyLocked[keyC].store(1, relaxed);
    press(keyA);
    inputKeyDown(keyB);
    inputKeyDown(keyB);        // repeat: not applied
    press(keyC);               // locked: not applied
    inputKeyDown(0x100);       // code 0: not applied
    inputKeyDown(keyUnnamed);  // enabled but no name: nothing logged
    const std::vector<CallbackEvent> expect = {
        {'k', keyA, 0}, {'k', keyA, 1}, {'l', keyA, 1}, {'k', keyB, 0}, {'k', keyUnnamed, 0}};
    EXPECT_EQ(callbackEvents, expect);
    EXPECT_EQ(text(), "A");
}

// A need below the capacity keeps the same buffer. Otherwise the new capacity is the smallest
// multiple of step strictly above the need: 4096 becomes 8192 and 10000 becomes 12288. Step 0
// gives need plus one (10 gives 11). Existing bytes are kept across growth.
TEST_F(KeyLogTest, GrowTextBufferAllocatesWholeStepsStrictlyAboveTheNeed) {
    struct Case {
        std::size_t startCapacity, needed, step, capacity;
        bool sameBuffer;
    } cases[] = {
        {0, 1, 4096, 4096, false},         {0, 4095, 4096, 4096, false},
        {0, 4096, 4096, 8192, false},      {4096, 4095, 4096, 4096, true},
        {4096, 4096, 4096, 8192, false},   {4096, 0, 4096, 4096, true},
        {4096, 10000, 4096, 12288, false}, {0, 10, 0, 11, false},
    };
    for (const Case& c : cases) {
        char* buffer = nullptr;
        std::size_t capacity = 0;
        if (c.startCapacity != 0) {
            // Growing from null with a need one below the wanted capacity yields exactly that
            // capacity.
            buffer = growTextBuffer(nullptr, capacity, c.startCapacity - 1, c.startCapacity);
            ASSERT_EQ(capacity, c.startCapacity);
            for (std::size_t i = 0; i < capacity; ++i) buffer[i] = static_cast<char>(i * 7);
        }
        char* grown = growTextBuffer(buffer, capacity, c.needed, c.step);
        ASSERT_NE(grown, nullptr) << c.needed;
        EXPECT_EQ(grown == buffer, c.sameBuffer) << c.needed;
        EXPECT_EQ(capacity, c.capacity) << c.needed;
        for (std::size_t i = 0; i < c.startCapacity; ++i) {
            ASSERT_EQ(grown[i], static_cast<char>(i * 7)) << "byte " << i << " of " << c.needed;
        }
        // Freed here, since no other code owns the grown buffer.
        std::free(grown);
    }
}

// When the need, or the need rounded up to the next step, does not fit in size_t, growTextBuffer
// returns null and leaves the capacity at 0.
TEST_F(KeyLogTest, GrowTextBufferRefusesSizesThatOverflow) {
    std::size_t capacity = 0;
    const std::size_t huge = std::numeric_limits<std::size_t>::max();
    for (const auto& [needed, step] :
         {std::pair{huge, std::size_t{4096}}, std::pair{huge, std::size_t{1}},
          std::pair{huge - 4095, std::size_t{4096}}}) {
        EXPECT_EQ(growTextBuffer(nullptr, capacity, needed, step), nullptr) << needed;
        EXPECT_EQ(capacity, 0u);
    }
}

// 1000 "Backsp" entries take 6 + 999 × 7 = 6999 bytes plus the terminator, which grows the buffer
// to 8192. With a failing allocator, the 9000-byte append needs growth, returns 0 and leaves the
// buffer, capacity and text unchanged. "Tab" still fits without growing.
TEST_F(KeyLogTest, TextSurvivesGrowthAndFailedAllocations) {
    std::string expect;
    for (int i = 0; i < 1000; ++i) {  // several times the first 4096-byte block
        ASSERT_EQ(keyLogAppend("Backsp"), 1);
        expect += i == 0 ? "Backsp" : " Backsp";
    }
    ASSERT_EQ(text(), expect);
    ASSERT_EQ(in.keyLogCapacity, 8192u);

    char* const before = in.keyLogText;
    keyLogHeap.allocate = failingAllocate;
    const std::string large(9000, 'x');
    EXPECT_EQ(keyLogAppend(large.c_str()), 0);
    EXPECT_EQ(failedAllocations, 1);
    EXPECT_EQ(in.keyLogText, before);
    EXPECT_EQ(in.keyLogCapacity, 8192u);
    EXPECT_EQ(text(), expect);
    EXPECT_EQ(keyLogAppend("Tab"), 1);  // fits without growing
    expect += " Tab";

    // With std::malloc back in place, the same large append grows the buffer and succeeds.
    keyLogHeap.allocate = std::malloc;
    EXPECT_EQ(keyLogAppend(large.c_str()), 1);
    EXPECT_EQ(text(), expect + " " + large);
}

TEST_F(KeyLogTest, AppendRefusesToGrowPastTheLengthField) {
    // Bookkeeping that claims a log of almost 2^31 bytes: the append is refused before any byte
    // is written (the small buffer here would otherwise be overrun).
    char small[8] = "abc";
    // A stack array stands in as the log's buffer, with the bookkeeping fields set to extreme
    // values.
    in.keyLogText = small;
    in.keyLogCapacity = std::numeric_limits<std::int32_t>::max();
    in.keyLogLength = std::numeric_limits<std::int32_t>::max() - 3;
    EXPECT_EQ(keyLogAppend("ab"), 0);
    EXPECT_EQ(in.keyLogLength, std::numeric_limits<std::int32_t>::max() - 3);
    // A length beyond the capacity is refused as well.
    in.keyLogCapacity = 8;
    in.keyLogLength = 9;
    EXPECT_EQ(keyLogAppend("ab"), 0);
    EXPECT_STREQ(small, "abc");
    // Cleared before the test ends, so nothing later treats the stack array as the log's buffer.
    in.keyLogText = nullptr;
    in.keyLogCapacity = 0;
    in.keyLogLength = 0;
}
