// tessaloria-headless: the benchmark without a display, driven by flags and a key script.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "benchmark/tessaloria.h"
#include "host/host.h"
#include "input/input.h"
#include "platform/headless/headless_platform.h"
#include "platform/headless/png_snapshot.h"

using namespace vellica;

namespace {

const char usage[] =
    "Usage: tessaloria-headless [options]\n"
    "Runs the Tessaloria sprite benchmark without a display and prints its status line\n"
    "whenever the frame rate it shows changes.\n"
    "\n"
    "  --frames N          end the run (an Esc release) after N presented frames (default 600)\n"
    "  --sprites N         start with 100, 1000 or 10000 sprites (default 1000)\n"
    "  --seed S            random seed instead of the clock's (reproducible frames)\n"
    "  --frame-ms N        a virtual clock that moves exactly N ms per presented frame\n"
    "  --snapshot FILE     write the last presented frame to FILE as a PNG\n"
    "  --keys SCRIPT       input events from a file: lines 'FRAME down|up|press KEY'\n"
    "                      (KEY a virtual-key code or a key name such as Esc, CL, CR)\n"
    "                      'FRAME move X Y', 'FRAME left|middle|right down|up' or\n"
    "                      'FRAME close'; '#' starts a comment\n"
    "  --quiet             print nothing but errors\n"
    "  --help              this text\n";

struct Options {
    std::uint64_t frames = 600;
    std::int32_t sprites = 1000;
    std::optional<std::uint32_t> seed;
    std::uint32_t frameMs = 0;
    std::string snapshot;
    std::string keys;
    bool quiet = false;
};

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "tessaloria-headless: %s\n(see --help)\n", message.c_str());
    std::exit(2);
}

std::uint64_t number(const char* flag, const char* text, std::uint64_t max) {
    if (text == nullptr) fail(std::string(flag) + " needs a value");
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (*text < '0' || *text > '9' || *end != 0 || errno == ERANGE || value > max) {
        fail(std::string(flag) + ": not a number from 0 to " + std::to_string(max) + ": " + text);
    }
    return value;
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (flag == "--help") {
            std::fputs(usage, stdout);
            std::exit(0);
        } else if (flag == "--quiet") {
            o.quiet = true;
        } else if (flag == "--frames") {
            o.frames = number("--frames", value, 1000000000);
            if (o.frames == 0) fail("--frames must be at least 1");
            ++i;
        } else if (flag == "--sprites") {
            o.sprites = static_cast<std::int32_t>(number("--sprites", value, 10000));
            if (o.sprites != 100 && o.sprites != 1000 && o.sprites != 10000) {
                fail("--sprites must be 100, 1000 or 10000");
            }
            ++i;
        } else if (flag == "--seed") {
            o.seed = static_cast<std::uint32_t>(number("--seed", value, 0xFFFFFFFFu));
            ++i;
        } else if (flag == "--frame-ms") {
            o.frameMs = static_cast<std::uint32_t>(number("--frame-ms", value, 1000000));
            if (o.frameMs == 0) fail("--frame-ms must be at least 1");
            ++i;
        } else if (flag == "--snapshot" || flag == "--keys") {
            if (value == nullptr || *value == 0) fail(flag + " needs a file name");
            (flag == "--snapshot" ? o.snapshot : o.keys) = value;
            ++i;
        } else {
            fail("unknown option: " + flag);
        }
    }
    return o;
}

std::int32_t keyCode(const std::string& word, const std::string& where) {
    if (!word.empty() && word.find_first_not_of("0123456789") == std::string::npos) {
        unsigned long code = std::strtoul(word.c_str(), nullptr, 10);
        if (code >= 1 && code <= 255) return static_cast<std::int32_t>(code);
    }
    for (std::int32_t c = 1; c < 256; ++c) {
        if (keyNames[c] != nullptr && strcasecmp(keyNames[c], word.c_str()) == 0) return c;
    }
    fail(where + ": unknown key '" + word + "'");
}

void readScript(const std::string& path, HeadlessPlatform& system) {
    std::ifstream in(path);
    if (!in) fail("cannot read the key script " + path);
    std::string line;
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string frameWord, event, key;
        if (!(words >> frameWord)) continue;
        std::string where = path + ":" + std::to_string(lineNumber);
        std::uint64_t frame = number(where.c_str(), frameWord.c_str(), 1000000000);
        if (!(words >> event)) fail(where + ": missing event");
        if (event == "close") {
            system.schedule({frame, wm::Close, 0, 0});
            continue;
        }
        if (event == "move") {  // FRAME move X Y: client coordinates, 16 bits each
            std::string x, y;
            if (!(words >> x >> y)) fail(where + ": move needs X and Y");
            auto position =
                static_cast<std::intptr_t>(number(where.c_str(), x.c_str(), 65535) |
                                           number(where.c_str(), y.c_str(), 65535) << 16);
            system.schedule({frame, wm::MouseMove, 0, position});
            continue;
        }
        if (event == "left" || event == "middle" || event == "right") {  // FRAME left down|up
            std::string direction;
            words >> direction;
            if (direction != "down" && direction != "up") fail(where + ": want down or up");
            bool down = direction == "down";
            std::uint32_t message = event == "left"     ? (down ? wm::LeftDown : wm::LeftUp)
                                    : event == "middle" ? (down ? wm::MiddleDown : wm::MiddleUp)
                                                        : (down ? wm::RightDown : wm::RightUp);
            system.schedule({frame, message, 0, 0});
            continue;
        }
        if (!(words >> key)) fail(where + ": missing key");
        std::uintptr_t code = static_cast<std::uintptr_t>(keyCode(key, where));
        if (event == "down" || event == "press") system.schedule({frame, wm::KeyDown, code, 0});
        if (event == "up" || event == "press") system.schedule({frame, wm::KeyUp, code, 0});
        if (event != "down" && event != "up" && event != "press") {
            fail(where + ": unknown event '" + event + "'");
        }
    }
}

bool quiet = false;
std::string lastStatus;

void printStatus(const char* text) {
    // Only the number at the end changes; print the line when it does.
    if (quiet || lastStatus == text) return;
    lastStatus = text;
    std::printf("%s\n", text);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    Options options = parse(argc, argv);
    static HeadlessPlatform system(windowProc);
    system.arguments = {u"tessaloria-headless"};
    system.frameMilliseconds = options.frameMs;
    system.quietBoxes = options.quiet;
    setPlatform(&system);

    // The sprite count is reached the way a user reaches it: cursor-key releases.
    auto press = [&](std::uint64_t frame, std::uintptr_t key) {
        system.schedule({frame, wm::KeyDown, key, 0});
        system.schedule({frame, wm::KeyUp, key, 0});
    };
    if (options.sprites == 100) press(0, 37);    // Left
    if (options.sprites == 10000) press(0, 39);  // Right
    if (!options.keys.empty()) readScript(options.keys, system);
    press(options.frames, 27);  // Esc ends the run

    quiet = options.quiet;
    tessaloria::seedOverride = options.seed;
    tessaloria::statusHook = printStatus;

    hostStartup(tessaloria::benchmarkSetup);
    std::int32_t code = hostMain(1);
    if (!options.snapshot.empty()) {
        std::string error;
        std::vector<std::uint32_t> frame;
        std::int32_t width, height;
        {
            std::lock_guard<std::mutex> guard(system.lock);
            frame = system.shown;
            width = system.shownWidth;
            height = system.shownHeight;
        }
        if (!writePngSnapshot(options.snapshot, frame, width, height, error)) {
            std::fprintf(stderr, "tessaloria-headless: cannot write %s: %s\n",
                         options.snapshot.c_str(), error.c_str());
            if (code == 0) code = 1;
        }
    }
    return hostEnd(code);
}
