// Key and mouse handlers, the per-frame reset and the key deferral stack.
#include <cstdlib>

#include "input/input_events.h"

namespace vellica {

InputState inputState;

namespace {

constexpr auto relaxed = std::memory_order_relaxed;

// Shift, Ctrl, Alt and Break: released by inputReset only while resetModifiers is 1.
constexpr int firstModifier = KeyShift;
constexpr int lastModifier = KeyPause;

// The key-stroke log's part of an applied key event.
void logKey(std::int32_t key, std::int32_t isRelease, const char* name) {
    InputState& in = inputState;
    if (in.keyLogEnabled.load(relaxed) != 1) return;
    if (KeyCallback callback = in.keyCallback.load(relaxed)) callback(key, isRelease);
    auto& enable = isRelease ? in.keyLogOnRelease[key] : in.keyLogOnPress[key];
    if (enable.load(relaxed) == 0) return;
    if (in.keyLogResetCountOnKey.load(relaxed) == 1) in.keyLogCount.store(0, relaxed);
    if (keyLogAppend(name) != 1) return;
    if (KeyCallback callback = in.keyLoggedCallback.load(relaxed)) callback(key, isRelease);
    // With deferral enabled, the other key events of the frame wait on the stack.
    in.deferMode.store(in.deferEnabled.load(relaxed), relaxed);
}

}  // namespace

void inputKeyDown(std::uintptr_t code) {
    InputState& in = inputState;
    const auto key = static_cast<std::int32_t>(code & 0xFF);
    if (key == 0) return;
    if (in.keyHeld[key].load(relaxed) == 1) return;  // auto-repeat of a held key
    if (in.deferMode.load(relaxed) == 1) {
        deferKey(key, 0);
        return;
    }
    if (in.keyLocked[key].load(relaxed) != 0) return;
    in.lastKey.store(key, relaxed);
    in.keyEvent.store(1, relaxed);
    in.keyPressedEvent.store(1, relaxed);
    in.keyHeld[key].store(1, relaxed);
    logKey(key, 0, keyNamesLower[key]);
}

void inputKeyUp(std::uintptr_t code) {
    InputState& in = inputState;
    const auto key = static_cast<std::int32_t>(code & 0xFF);
    if (key == 0) return;
    // No held test: a release counts even when its press was never seen.
    if (in.deferMode.load(relaxed) == 1) {
        deferKey(key, 1);
        return;
    }
    if (in.keyLocked[key].load(relaxed) != 0) return;
    in.lastKey.store(key, relaxed);
    in.keyEvent.store(1, relaxed);
    in.keyReleasedEvent.store(1, relaxed);
    in.keyReleased[key].store(1, relaxed);
    in.keyHeld[key].store(0, relaxed);
    logKey(key, 1, keyNames[key]);
}

void inputMouseMove(std::int32_t x, std::int32_t y) {
    InputState& in = inputState;
    // Differences of two 16-bit coordinates always fit; the unsigned arithmetic keeps any other
    // pair a backend might pass well defined (it wraps).
    const auto deltaX = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(in.mouseX.load(relaxed)) - static_cast<std::uint32_t>(x));
    const auto deltaY = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(in.mouseY.load(relaxed)) - static_cast<std::uint32_t>(y));
    in.mouseDeltaX.store(deltaX, relaxed);
    in.mouseDeltaY.store(deltaY, relaxed);
    in.mouseMoved.store(deltaX != 0 || deltaY != 0 ? 1 : 0, relaxed);
    in.mouseX.store(x, relaxed);
    in.mouseY.store(y, relaxed);
}

void inputMouseButton(MouseButton button, std::int32_t isDown) {
    InputState& in = inputState;
    std::atomic<std::int32_t>* activity = nullptr;
    switch (button) {
        case MouseButton::Left:
            activity = &in.mouseLeft;
            break;
        case MouseButton::Middle:
            activity = &in.mouseMiddle;
            break;
        case MouseButton::Right:
            activity = &in.mouseRight;
            break;
    }
    if (activity == nullptr) return;
    (isDown ? in.mouseButtonDown : in.mouseButtonUp).store(1, relaxed);
    activity->store(1, relaxed);
}

void inputMouseWheel(std::uintptr_t wparam) {
    inputState.mouseWheel.store(static_cast<std::uint32_t>(wparam), relaxed);
}

void releaseHeldKeys() {
    InputState& in = inputState;
    for (int c = 0; c < keyCodes; ++c) {
        if (c >= firstModifier && c <= lastModifier) continue;
        if (in.keyLocked[c].load(relaxed) == 0) in.keyHeld[c].store(0, relaxed);
    }
    if (in.resetModifiers.load(relaxed) == 1) {
        for (int c = firstModifier; c <= lastModifier; ++c) in.keyHeld[c].store(0, relaxed);
    }
}

void deferKey(std::int32_t code, std::int32_t isRelease) {
    InputState& in = inputState;
    if (in.deferEnabled.load(relaxed) != 1) return;
    const std::int32_t count = in.deferredCount.load(std::memory_order_acquire);
    // A count the program set outside 0..255 never indexes past the stack: the event is dropped.
    if (count < 0 || count >= deferredKeyCapacity) return;
    in.deferredKeys[count].key.store(code, relaxed);
    in.deferredKeys[count].isRelease.store(isRelease, relaxed);
    // Release: a reader that sees the new count also sees the entry (a plain move on x86).
    in.deferredCount.store(count + 1, std::memory_order_release);
}

void inputReset() {
    InputState& in = inputState;
    for (auto* flag : {&in.mouseButtonDown, &in.mouseButtonUp, &in.mouseMoved, &in.mouseLeft,
                       &in.mouseMiddle, &in.mouseRight}) {
        flag->store(0, relaxed);
    }
    in.mouseWheel.store(0, relaxed);
    for (auto& released : in.keyReleased) released.store(0, relaxed);
    in.keyReleasedEvent.store(0, relaxed);
    in.keyEvent.store(0, relaxed);
    // keyPressedEvent, lastKey, the mouse position and the deltas keep their values.
    releaseHeldKeys();
    in.deferMode.store(0, relaxed);

    if (in.deferEnabled.load(relaxed) != 1) {
        in.deferredCount.store(0, relaxed);
        return;
    }
    std::int32_t count = in.deferredCount.load(std::memory_order_acquire);
    if (count > deferredKeyCapacity) count = deferredKeyCapacity;  // never read past the stack
    if (count <= 0) {
        if (count < 0) in.deferredCount.store(0, relaxed);
        return;
    }
    // Last in, first out: one event per reset, the newest first.
    --count;
    const std::int32_t key = in.deferredKeys[count].key.load(relaxed);
    const std::int32_t isRelease = in.deferredKeys[count].isRelease.load(relaxed);
    in.deferredCount.store(count, relaxed);
    if (isRelease) {
        inputKeyUp(static_cast<std::uint32_t>(key));
    } else {
        inputKeyDown(static_cast<std::uint32_t>(key));
    }
}

void inputInitialise() {
    inputReset();
    inputState.resetModifiers.store(0, relaxed);
}

void resetInputForTests() {
    InputState& in = inputState;
    for (auto* field :
         {&in.mouseButtonDown,      &in.mouseButtonUp, &in.mouseMoved,     &in.mouseLeft,
          &in.mouseMiddle,          &in.mouseRight,    &in.mouseX,         &in.mouseY,
          &in.mouseDeltaX,          &in.mouseDeltaY,   &in.lastKey,        &in.keyReleasedEvent,
          &in.keyPressedEvent,      &in.keyEvent,      &in.deferMode,      &in.deferEnabled,
          &in.deferredCount,        &in.keyLogEnabled, &in.keyLogWrapStep, &in.keyLogFilterCount,
          &in.keyLogResetCountOnKey}) {
        field->store(0, relaxed);
    }
    in.mouseWheel.store(0, relaxed);
    for (int c = 0; c < keyCodes; ++c) {
        for (auto* flags :
             {in.keyReleased, in.keyHeld, in.keyLocked, in.keyLogOnPress, in.keyLogOnRelease}) {
            flags[c].store(0, relaxed);
        }
    }
    for (auto& entry : in.deferredKeys) {
        entry.key.store(0, relaxed);
        entry.isRelease.store(0, relaxed);
    }
    for (auto& name : in.keyLogFilter) name.store(nullptr, relaxed);
    in.keyLogSeparator.store(0x20, relaxed);
    in.keyLogLineLength.store(80, relaxed);
    in.keyLogCount.store(0, relaxed);
    in.keyCallback.store(nullptr, relaxed);
    in.keyLoggedCallback.store(nullptr, relaxed);
    keyLogHeap = {&std::malloc, &std::free};
    std::free(in.keyLogText);
    in.keyLogText = nullptr;
    in.keyLogCapacity = 0;
    in.keyLogLength = 0;
    in.keyLogColumnsLeft = 0;
    in.keyLogAfterLineBreak = 0;
    in.resetModifiers.store(1, relaxed);
}

}  // namespace vellica
