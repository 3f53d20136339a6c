// Key log: every key's name as it goes down (lower case) and up (capitalised), shown left-,
// centre- and right-aligned, with the name and code of the last key. Esc ends.
#include <vellica/vellica.h>

#include <mutex>
#include <string>

using namespace vellica;

namespace {

constexpr int shownLines = 16;  // the newest lines of the log that fit the window

// The log text belongs to the window thread, which appends to it as keys arrive. The key hooks
// run there right after each append and copy its end for the worker to draw.
std::mutex logLock;
std::string logCopy;

void copyLog() {
    std::string text = inputState.keyLogText != nullptr ? inputState.keyLogText : "";
    std::erase(text, '\r');  // lines end in CR LF; the font breaks lines at LF alone
    // The last lines: cut after the shownLines-th line feed from the end.
    std::size_t start = text.size();
    for (int feeds = 0; start > 0; --start) {
        if (text[start - 1] == '\n' && ++feeds == shownLines) break;
    }
    std::lock_guard<std::mutex> guard(logLock);
    logCopy = text.substr(start);
}

void run() {
    canvasBegin();
    BitmapFont font(u"FONT_EN", nullptr);
    font.lineSpacing = 3;
    std::string log, last;
    const char* const titles[3] = {"left (default)", "LineCenter", "LineRight"};
    const Color panels[3] = {0xFF303848u, 0xFF383048u, 0xFF304838u};

    while (inputState.keyReleased[KeyEscape].load() == 0) {
        {
            std::lock_guard<std::mutex> guard(logLock);
            log = logCopy;
        }
        const std::int32_t key = inputState.lastKey.load();
        last = "Last key: ";
        last += keyNames[key] != nullptr ? keyNames[key] : "(no name)";
        numberToText(key, 3);
        last = last + "   code " + numberText + "   [Esc] end";

        frameBegin();
        for (std::int32_t i = 0; i < 3; ++i) {
            fillRect(8 + i * 240, 28, 231 + i * 240, canvas.clipMaxY - 8, panels[i], BlendCopy);
            font.Print((i - 1) * 240, 34, BlendAdd | AlignCenterX, titles[i]);
            font.Render();
        }
        // The same text three times: each line aligned in the block by LineCenter or
        // LineRight (left by default), the block itself anchored left, centred and right.
        font.Print(16, 54, BlendAdd, log.c_str());
        font.Render();
        font.Print(0, 54, BlendAdd | AlignCenterX | LineCenter, log.c_str());
        font.Render();
        font.Print(16, 54, BlendAdd | AlignRight | LineRight, log.c_str());
        font.Render();
        font.Print(8, 8, BlendAdd, last.c_str());
        font.Render();
        framePresent();
    }
    canvasEnd();
}

}  // namespace

void vellicaSetup() {
    hostConfig.caption = u"Vellica Key Log";
    canvasSetSize(720, 280);
    // Log presses and releases of every key (only the named ones are written), with a line
    // break once a line holds about 28 characters.
    for (int code = 0; code < keyCodes; ++code) {
        inputState.keyLogOnPress[code] = 1;
        inputState.keyLogOnRelease[code] = 1;
    }
    inputState.keyLogLineLength = 28;
    inputState.keyLogColumnsLeft = 28;  // the first line's countdown, set before any key
    inputState.keyLogWrapStep = 1;
    inputState.keyLogEnabled = 1;
    onKeyDown = copyLog;
    onKeyUp = copyLog;
    MainFunction = run;
}
