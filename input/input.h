// Keyboard and mouse state, key names, the key deferral stack and the key-stroke log.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "../input/key_codes.h"

namespace vellica {

// Key codes are Windows virtual-key codes reduced to their low byte; code 0 is never stored.
constexpr int keyCodes = 256;
constexpr std::int32_t deferredKeyCapacity = 256;
constexpr std::int32_t keyLogFilterCapacity = 256;

// Called on the thread that applies a key event (the window thread for messages, the caller of
// inputReset for replayed events) with the key code and 1 for a release, 0 for a press.
using KeyCallback = void (*)(std::int32_t key, std::int32_t isRelease);

// One deferred key event. Pushed by the window thread, popped by whoever calls inputReset.
struct DeferredKey {
    std::atomic<std::int32_t> key{0};
    std::atomic<std::int32_t> isRelease{0};
};

// The process-wide keyboard and mouse record. The window thread writes it from key and mouse
// messages while the program's main function reads and clears it on the worker thread, with no
// lock: every field the two threads share is an atomic used with relaxed loads and stores
// (plain moves on x86), so each field is read whole, as its old or its new value, and the only
// thing left unordered is which of two racing writes wins (an event that arrives between the
// worker's read and its clear is lost).
//
// Thread legend used below:
//   window  - the window thread, inside the window procedure's handlers;
//   worker  - the program's main function;
//   program - program code on any thread (set-up, worker, or a window hook).
struct InputState {
    // ---- Mouse. Written by the window thread (handlers); read and cleared by the worker.
    std::atomic<std::int32_t> mouseButtonDown{0};  // set by a press of any button
    std::atomic<std::int32_t> mouseButtonUp{0};    // set by a release of any button
    // 1 when the last move message changed the position, 0 when it did not; also read by the
    // cursor auto-hide on the window thread.
    std::atomic<std::int32_t> mouseMoved{0};
    // Activity of each button: set by its press or its release, not "is down".
    std::atomic<std::int32_t> mouseLeft{0};
    std::atomic<std::int32_t> mouseMiddle{0};
    std::atomic<std::int32_t> mouseRight{0};
    // The whole WPARAM of the last wheel message: high word the signed distance (multiples of
    // 120 per notch), low word the button and modifier flags.
    std::atomic<std::uint32_t> mouseWheel{0};
    std::atomic<std::int32_t> mouseX{0};  // last cursor position in client pixels (0..65535)
    std::atomic<std::int32_t> mouseY{0};
    std::atomic<std::int32_t> mouseDeltaX{0};  // previous minus new position at the last move
    std::atomic<std::int32_t> mouseDeltaY{0};

    // ---- Keys. Written by the window thread (and by inputReset on its caller's thread).
    std::atomic<std::int32_t> lastKey{0};  // code of the last applied press or release
    // keyReleased[c] is set when key c is released; the worker reads and clears it per frame.
    std::atomic<std::int32_t> keyReleased[keyCodes]{};
    // 1 from a key's press to its release; inputReset clears it as well.
    std::atomic<std::int32_t> keyHeld[keyCodes]{};
    std::atomic<std::int32_t> keyReleasedEvent{0};  // any applied release; cleared by the worker
    std::atomic<std::int32_t> keyPressedEvent{0};   // any applied press; nothing clears it
    std::atomic<std::int32_t> keyEvent{0};          // any applied press or release
    // Set by the program: a locked key ignores presses and releases, and inputReset leaves its
    // held flag alone.
    std::atomic<std::int32_t> keyLocked[keyCodes]{};
    // When 1, inputReset also releases codes 16..19 (Shift, Ctrl, Alt, Break) even if locked.
    // 1 until the start-up reset has run, then 0 (inputInitialise).
    std::atomic<std::int32_t> resetModifiers{1};
    // While 1, presses and releases are pushed on deferredKeys instead of applied. Set by the
    // key handlers after a logged key (when deferEnabled), cleared by inputReset.
    std::atomic<std::int32_t> deferMode{0};
    // Set by the program. Allows pushing, and lets a logged key switch deferMode on.
    std::atomic<std::int32_t> deferEnabled{0};
    // Last-in, first-out stack of deferred events: pushed by the window thread, popped one per
    // inputReset. A push racing a pop may lose or repeat that one event, never more.
    DeferredKey deferredKeys[deferredKeyCapacity];
    std::atomic<std::int32_t> deferredCount{0};  // entries in use, 0..256

    // ---- Key-stroke log settings. Set by the program; read by the window thread.
    std::atomic<std::int32_t> keyLogEnabled{0};       // master switch: while 0 the log is untouched
    std::atomic<std::uint8_t> keyLogSeparator{0x20};  // written between entries
    std::atomic<std::int32_t> keyLogLineLength{80};   // columns per line
    // Amount each written name byte takes off the column countdown; 0 disables line breaks.
    std::atomic<std::int32_t> keyLogWrapStep{0};
    // Accepted names (NUL-terminated, kept alive by the program). With keyLogFilterCount below
    // 0 nothing is accepted, with 0 every name is; with n > 0 only names equal to one of the
    // first n entries (at most 256 are consulted; null entries match nothing).
    std::atomic<const char*> keyLogFilter[keyLogFilterCapacity]{};
    std::atomic<std::int32_t> keyLogFilterCount{0};
    // Per key code: log the key's name when pressed, resp. released.
    std::atomic<std::int32_t> keyLogOnPress[keyCodes]{};
    std::atomic<std::int32_t> keyLogOnRelease[keyCodes]{};
    // When above 1 at the next append, its value minus one is logged first as a number entry.
    // Set by the program; every successful append clears it.
    std::atomic<std::int64_t> keyLogCount{0};
    // When 1 the key handlers clear keyLogCount before logging a key's name.
    std::atomic<std::int32_t> keyLogResetCountOnKey{0};
    // Called for every applied key event while the log is enabled.
    std::atomic<KeyCallback> keyCallback{nullptr};
    // Called after a key's name was appended to the log.
    std::atomic<KeyCallback> keyLoggedCallback{nullptr};

    // ---- Key-stroke log text. Owned by the thread that appends, which is the window thread;
    // program code may append or read only while no key messages arrive (in a window hook, or
    // before the window exists).
    char* keyLogText = nullptr;          // NUL-terminated once anything was appended; never freed
    std::size_t keyLogCapacity = 0;      // bytes allocated for keyLogText
    std::int32_t keyLogLength = 0;       // bytes in use, including the terminating NUL
    std::int32_t keyLogColumnsLeft = 0;  // column countdown (80 after start-up)
    std::int32_t keyLogAfterLineBreak = 0;  // the last append ended with CR LF
};

extern InputState inputState;

// Key names by code: capitalised (logged on release) and lower case (logged on press). The same
// 79 codes have names in both tables; every other entry is null. Read-only, any thread.
using KeyNameTable = std::array<const char*, keyCodes>;
extern const KeyNameTable keyNames;
extern const KeyNameTable keyNamesLower;

// ---- Reset and deferral.

// Clears the per-frame flags (buttons, wheel, mouseMoved, keyReleased, keyReleasedEvent,
// keyEvent), releases held keys, leaves deferral mode and, when deferral is enabled, replays the
// most recently deferred key event (one per call). Keeps keyPressedEvent, lastKey, the mouse
// position and deltas. Runs on its caller's thread; a replayed key may call the callbacks and
// append to the key-stroke log there.
void inputReset();
// Clears keyHeld for every unlocked code except 16..19; those four are cleared, locked or not,
// only while resetModifiers is 1.
void releaseHeldKeys();

// ---- Key-stroke log. Window thread, or program code while no key messages arrive.

// Appends one entry: a separator (or nothing right after a line break), the text, a CR LF when
// the column countdown ran out, and a NUL. When keyLogCount > 1 the number keyLogCount - 1 is
// logged first as its own entry. Returns 1 when appended; 0 when the log is disabled, the text
// is rejected by the filter, the log would outgrow 2^31 - 1 bytes or memory runs out (then the
// text and its length are unchanged).
std::int32_t keyLogAppend(const char* text);
// Logs a signed decimal number (leading "-" when negative) as an entry, whatever the filter and
// without the pending count. Returns 1 whenever the log is enabled, else 0.
std::int32_t keyLogAppendNumber(std::int64_t value);
// Whether the filter accepts a text; null is always rejected. Any thread.
std::int32_t keyLogAccepts(const char* text);

}  // namespace vellica
