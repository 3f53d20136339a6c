// libFuzzer target for the key handlers and the key-stroke log: the input is a program of
// operations (key presses and releases with any WPARAM, resets, every setting of the log, the
// deferral and the key locks, direct appends, callbacks that re-enter the log, and a heap that
// fails on demand). After every operation the log must still describe its buffer, and every
// append that reports success must have written its text at the end of the log.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "input/input_events.h"

namespace {

using vellica::inputState;

constexpr auto relaxed = std::memory_order_relaxed;

// The heap under the log, failing the next `failures` allocations when asked to.
int failures = 0;
void* failingAllocate(std::size_t size) {
    if (failures > 0) {
        --failures;
        return nullptr;
    }
    return std::malloc(size);
}

// Names a filter entry can point at: key names, near misses, and texts from the input (kept
// alive in `texts` until the input is done; a deque never moves its elements).
std::deque<std::string> texts;
const char* const fixedNames[] = {"Esc", "esc", "A", "a", "CL", "Plus", "", "Esc ", "F10"};

// Callbacks that re-enter the framework as a program's could, with a bound on the depth.
int depth = 0;
void appendingCallback(std::int32_t key, std::int32_t isRelease) {
    if (depth > 4) return;
    ++depth;
    vellica::keyLogAppend(isRelease != 0 ? "up" : "down");
    vellica::keyLogAppendNumber(key);
    --depth;
}
void pressingCallback(std::int32_t key, std::int32_t isRelease) {
    if (depth > 4) return;
    ++depth;
    if (isRelease != 0) {
        vellica::inputKeyDown(std::uintptr_t(key) + 1);
    } else {
        vellica::inputKeyUp(std::uintptr_t(key) ^ 0x40);
    }
    --depth;
}
vellica::KeyCallback callbackFor(std::uint8_t choice) {
    switch (choice % 3) {
        case 1:
            return appendingCallback;
        case 2:
            return pressingCallback;
        default:
            return nullptr;
    }
}

// Back to the start of a run: nothing logged, everything off, the start-up values.
void resetAll() {
    vellica::InputState& in = inputState;
    if (in.keyLogText != nullptr) std::free(in.keyLogText);
    in.keyLogText = nullptr;
    in.keyLogCapacity = 0;
    in.keyLogLength = 0;
    in.keyLogAfterLineBreak = 0;
    for (int c = 0; c < vellica::keyCodes; ++c) {
        in.keyLocked[c].store(0, relaxed);
        in.keyLogOnPress[c].store(0, relaxed);
        in.keyLogOnRelease[c].store(0, relaxed);
        in.keyLogFilter[c].store(nullptr, relaxed);
    }
    in.deferEnabled.store(0, relaxed);
    in.deferredCount.store(0, relaxed);
    in.keyLogEnabled.store(0, relaxed);
    in.keyLogSeparator.store(0x20, relaxed);
    in.keyLogLineLength.store(80, relaxed);
    in.keyLogWrapStep.store(0, relaxed);
    in.keyLogFilterCount.store(0, relaxed);
    in.keyLogCount.store(0, relaxed);
    in.keyLogResetCountOnKey.store(0, relaxed);
    in.keyCallback.store(nullptr, relaxed);
    in.keyLoggedCallback.store(nullptr, relaxed);
    in.resetModifiers.store(1, relaxed);
    vellica::inputInitialise();
    vellica::keyLogInitialise();
    texts.clear();
    failures = 0;
    depth = 0;
}

// The log describes its buffer: a length within the capacity, a terminator at its end.
void checkLog() {
    const vellica::InputState& in = inputState;
    const std::int32_t count = in.deferredCount.load(relaxed);
    if (count < 0 || count > vellica::deferredKeyCapacity) std::abort();
    if (in.keyLogLength < 0 || std::size_t(in.keyLogLength) > in.keyLogCapacity) std::abort();
    if (in.keyLogLength > 0 &&
        (in.keyLogText == nullptr || in.keyLogText[in.keyLogLength - 1] != 0))
        std::abort();
}

// After a successful append: the log ends with the text, then perhaps CR LF, then the NUL.
void checkAppended(const std::string& text) {
    const vellica::InputState& in = inputState;
    std::size_t end = std::size_t(in.keyLogLength) - 1;  // at the terminator
    if (in.keyLogAfterLineBreak == 1) {
        if (end < 2 || in.keyLogText[end - 2] != '\r' || in.keyLogText[end - 1] != '\n')
            std::abort();
        end -= 2;
    }
    if (end < text.size() ||
        std::memcmp(in.keyLogText + end - text.size(), text.data(), text.size()) != 0) {
        std::abort();
    }
}

// Mostly a value from the small range where the interesting cases are, sometimes any value.
template <class T>
T smallOrAny(FuzzedDataProvider& in, T lo, T hi) {
    return in.ConsumeBool() ? in.ConsumeIntegralInRange<T>(lo, hi) : in.ConsumeIntegral<T>();
}

std::uintptr_t keyCode(FuzzedDataProvider& in) {
    // Mostly the low byte alone; sometimes high bits the handlers must ignore.
    std::uintptr_t code = in.ConsumeIntegral<std::uint8_t>();
    if (in.ConsumeBool()) code |= std::uintptr_t(in.ConsumeIntegral<std::uint32_t>()) << 8;
    return code;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vellica::keyLogHeap = {failingAllocate, std::free};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    resetAll();
    vellica::InputState& in = inputState;
    FuzzedDataProvider input(data, size);
    // The log is on in most runs; operations may switch it.
    in.keyLogEnabled.store(input.ConsumeBool() ? 1 : 0, relaxed);
    while (input.remaining_bytes() > 0) {
        const std::uint8_t op = input.ConsumeIntegral<std::uint8_t>();
        switch (op % 22) {
            case 0:
            case 1:
                vellica::inputKeyDown(keyCode(input));
                break;
            case 2:
            case 3:
                vellica::inputKeyUp(keyCode(input));
                break;
            case 4:
                vellica::inputReset();
                break;
            case 5:
                in.keyLogEnabled.store(input.ConsumeIntegralInRange<std::int32_t>(-1, 2), relaxed);
                break;
            case 6:
                in.keyLogSeparator.store(input.ConsumeIntegral<std::uint8_t>(), relaxed);
                break;
            case 7:
                in.keyLogLineLength.store(smallOrAny<std::int32_t>(input, -2, 100), relaxed);
                break;
            case 8:
                in.keyLogWrapStep.store(smallOrAny<std::int32_t>(input, -2, 8), relaxed);
                break;
            case 9:
                in.keyLogFilterCount.store(smallOrAny<std::int32_t>(input, -1, 4), relaxed);
                break;
            case 10: {
                // Mostly the first few slots, which a small filter count consults.
                const std::uint8_t slot = input.ConsumeBool()
                                              ? input.ConsumeIntegral<std::uint8_t>()
                                              : input.ConsumeIntegralInRange<std::uint8_t>(0, 3);
                const std::uint8_t choice = input.ConsumeIntegral<std::uint8_t>();
                const char* name = nullptr;
                if (choice < 100) {
                    name = fixedNames[choice % (sizeof fixedNames / sizeof fixedNames[0])];
                } else if (choice < 200) {
                    name = vellica::keyNames[input.ConsumeIntegral<std::uint8_t>()];
                } else if (choice < 250) {
                    texts.push_back(input.ConsumeRandomLengthString(16));
                    name = texts.back().c_str();
                }
                in.keyLogFilter[slot].store(name, relaxed);
                break;
            }
            case 11: {
                const std::uint8_t key = input.ConsumeIntegral<std::uint8_t>();
                in.keyLogOnPress[key].store(input.ConsumeBool() ? 1 : 0, relaxed);
                in.keyLogOnRelease[key].store(input.ConsumeBool() ? 1 : 0, relaxed);
                break;
            }
            case 12:
                for (int c = 0; c < vellica::keyCodes; ++c) {
                    in.keyLogOnPress[c].store(1, relaxed);
                    in.keyLogOnRelease[c].store(1, relaxed);
                }
                break;
            case 13:
                in.keyLogCount.store(smallOrAny<std::int64_t>(input, -2, 5), relaxed);
                break;
            case 14:
                in.keyLogResetCountOnKey.store(input.ConsumeBool() ? 1 : 0, relaxed);
                break;
            case 15:
                in.deferEnabled.store(input.ConsumeBool() ? 1 : 0, relaxed);
                break;
            case 16:
                in.keyLocked[input.ConsumeIntegral<std::uint8_t>()].store(
                    input.ConsumeBool() ? 1 : 0, relaxed);
                break;
            case 17: {
                const std::string text = input.ConsumeRandomLengthString(40);
                const std::int32_t before = in.keyLogLength;
                const bool numberFirst = in.keyLogCount.load(relaxed) > 1;
                if (vellica::keyLogAppend(text.c_str()) == 1) {
                    checkAppended(text.substr(0, std::strlen(text.c_str())));
                } else if (!numberFirst && in.keyLogLength != before) {
                    std::abort();  // a refused append changed the log
                }
                break;
            }
            case 18:
                vellica::keyLogAppendNumber(input.ConsumeIntegral<std::int64_t>());
                break;
            case 19:
                in.keyCallback.store(callbackFor(input.ConsumeIntegral<std::uint8_t>()), relaxed);
                in.keyLoggedCallback.store(callbackFor(input.ConsumeIntegral<std::uint8_t>()),
                                           relaxed);
                break;
            case 20:
                failures = input.ConsumeIntegralInRange<int>(0, 3);
                break;
            default:
                in.resetModifiers.store(input.ConsumeBool() ? 1 : 0, relaxed);
                in.keyLogColumnsLeft = smallOrAny<std::int32_t>(input, -1, 90);
                break;
        }
        checkLog();
    }
    return 0;
}
