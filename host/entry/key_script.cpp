// Key scripts: see key_script.h.
#include "host/entry/key_script.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "input/input.h"
#include "platform/platform.h"

namespace vellica {

namespace {

std::string lowerCase(std::string_view word) {
    std::string lower(word);
    for (char& c : lower) {
        // Only ASCII letters are folded, so key names match regardless of case: "ESC", "Esc" and
        // "esc" are the same word.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// Key codes by lower-case name; where two codes share a name, the lower code.
const std::unordered_map<std::string, std::int32_t>& keysByName() {
    // A function-local static is built once, on the first call, even if first calls happen at the
    // same time.
    static const auto table = [] {
        std::unordered_map<std::string, std::int32_t> names;
        for (std::int32_t c = 1; c < keyCodes; ++c) {
            // emplace keeps the first entry made for a name, and codes rise from 1, so the lower
            // code wins. Code 0 never enters the table.
            if (keyNames[c] != nullptr) names.emplace(lowerCase(keyNames[c]), c);
        }
        return names;
    }();
    return table;
}

bool isBlank(char c) {
    // '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return, so the CR
    // of a CR LF line end is a blank and never ends up in a word.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The words of one line, split at blanks.
class Words {
  public:
    explicit Words(std::string_view line) : rest_(line) {}
    // The next word, or an empty view at the end of the line.
    std::string_view next() {
        std::size_t start = 0;
        while (start < rest_.size() && isBlank(rest_[start])) ++start;
        std::size_t end = start;
        while (end < rest_.size() && !isBlank(rest_[end])) ++end;
        std::string_view word = rest_.substr(start, end - start);
        // Dropping everything up to the word's end lets the next call continue after it. At the
        // end of the line start and end both equal the size, so every later call returns an empty
        // view.
        rest_.remove_prefix(end);
        return word;
    }

  private:
    std::string_view rest_;
};

// A decimal number of digits only, at most `max`.
bool readNumber(std::string_view word, std::uint64_t max, std::uint64_t& value) {
    if (word.empty()) return false;
    value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + std::uint64_t(c - '0');
        // The limit is checked after each digit, so value never grows much past max and cannot
        // overflow 64 bits. Leading zeros are accepted: "007" reads as 7.
        if (value > max) return false;
    }
    return true;
}

bool keyCode(std::string_view word, std::int32_t& code) {
    std::uint64_t number = 0;
    // Only digits from 1 to 255 count as a code. "0" or "300" falls through to the name lookup
    // like any other word.
    if (readNumber(word, 255, number) && number >= 1) {
        code = static_cast<std::int32_t>(number);
        return true;
    }
    const auto& names = keysByName();
    auto found = names.find(lowerCase(word));
    if (found == names.end()) return false;
    code = found->second;
    return true;
}

// One line without its comment. Returns an empty string when it is good, else the reason.
std::string parseLine(std::string_view line, std::vector<KeyScriptEvent>& events) {
    Words words(line);
    std::string_view frameWord = words.next();
    // A blank line, or a line that held only a comment, adds nothing and is not an error.
    if (frameWord.empty()) return {};
    std::uint64_t frame = 0;
    if (!readNumber(frameWord, keyScriptLastFrame, frame)) {
        return "not a frame number from 0 to " + std::to_string(keyScriptLastFrame) + ": " +
               std::string(frameWord);
    }
    std::string_view event = words.next();
    if (event.empty()) return "missing event";
    auto add = [&](std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
        events.push_back({frame, message, wParam, lParam});
    };
    if (event == "close") {
        add(wm::Close, 0, 0);
    } else if (event == "move") {
        std::uint64_t x = 0, y = 0;
        std::string_view xWord = words.next(), yWord = words.next();
        if (xWord.empty() || yWord.empty()) return "move needs X and Y";
        if (!readNumber(xWord, 65535, x) || !readNumber(yWord, 65535, y)) {
            return "move needs X and Y from 0 to 65535";
        }
        // X goes in the low 16 bits and Y in the high 16, e.g. "move 10 20" gives 10 | 20 << 16 =
        // 1310730.
        add(wm::MouseMove, 0, static_cast<std::intptr_t>(x | y << 16));
    } else if (event == "left" || event == "middle" || event == "right") {
        std::string_view direction = words.next();
        // A missing direction is an empty view and is refused here as well.
        if (direction != "down" && direction != "up") return "want down or up";
        bool down = direction == "down";
        add(event == "left"     ? (down ? wm::LeftDown : wm::LeftUp)
            : event == "middle" ? (down ? wm::MiddleDown : wm::MiddleUp)
                                : (down ? wm::RightDown : wm::RightUp),
            0, 0);
    } else if (event == "down" || event == "up" || event == "press") {
        std::string_view key = words.next();
        if (key.empty()) return "missing key";
        std::int32_t code = 0;
        if (!keyCode(key, code)) return "unknown key '" + std::string(key) + "'";
        // "press" adds a KeyDown and then a KeyUp at the same frame, "down" adds only the first
        // and "up" only the second.
        if (event != "up") add(wm::KeyDown, std::uintptr_t(code), 0);
        if (event != "down") add(wm::KeyUp, std::uintptr_t(code), 0);
    } else {
        return "unknown event '" + std::string(event) + "'";
    }
    // Every event form takes a fixed number of words, so any word left over is refused.
    std::string_view extra = words.next();
    if (!extra.empty()) return "unexpected '" + std::string(extra) + "' after the event";
    return {};
}

}  // namespace

bool readKeyScript(const std::string& path, std::string& text, std::string& error) {
    text.clear();
    // The unique_ptr closes the file on every return path.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         std::fclose);
    if (!file) {
        error = "cannot read the key script " + path + ": " + std::strerror(errno);
        return false;
    }
    // Read in blocks up to one byte past the limit: a longer file (or an endless stream) is
    // refused after at most that much.
    char block[65536];
    for (;;) {
        std::size_t got = std::fread(block, 1, sizeof block, file.get());
        if (std::ferror(file.get())) {
            error = "cannot read the key script " + path + ": " + std::strerror(errno);
            text.clear();
            return false;
        }
        // text never holds more than keyScriptLimit + 1 bytes, so the subtraction cannot
        // underflow. With the 64 MiB limit and 64 KiB blocks, text is exactly full after 1024
        // blocks, and any further byte adds 1 and triggers the refusal below.
        if (got > keyScriptLimit + 1 - text.size()) got = keyScriptLimit + 1 - text.size();
        text.append(block, got);
        if (text.size() > keyScriptLimit) {
            error = "the key script " + path + " is larger than " +
                    std::to_string(keyScriptLimit >> 20) + " MiB";
            text.clear();
            return false;
        }
        // Read errors are caught above, so a short read means the end of the file. A file that
        // fills its last block exactly takes one more pass, which reads 0 bytes.
        if (got < sizeof block) break;
    }
    return true;
}

bool parseKeyScript(std::string_view text, const std::string& name,
                    std::vector<KeyScriptEvent>& events, std::string& error) {
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without '\n' is taken whole. A final '\n' leaves text empty, so it adds no
        // extra empty line.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        std::string reason;
        // A NUL byte is refused anywhere in the line, even after a '#'.
        if (line.find('\0') != std::string_view::npos) {
            reason = "a NUL byte in the line";
        } else {
            // Everything from the first '#' on is dropped. Without a '#', find returns npos and
            // the whole line is kept.
            reason = parseLine(line.substr(0, line.find('#')), events);
        }
        if (!reason.empty()) {
            // Lines are counted from 1, so the message names the line as an editor shows it.
            error = name + ":" + std::to_string(lineNumber) + ": " + reason;
            return false;
        }
    }
    return true;
}

}  // namespace vellica
