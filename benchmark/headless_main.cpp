// tessaloria-headless: the benchmark without a display, driven by flags and a key script.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "benchmark/tessaloria.h"
#include "host/entry/headless_entry.h"
#include "host/host.h"
#include "input/input.h"
#include "platform/headless/headless_platform.h"

using namespace vellica;

namespace {

// Printed as it stands by --help, which then exits with 0, or with 1 when stdout could not take
// it.
const char usage[] =
    "Usage: tessaloria-headless [options]\n"
    "Runs the Tessaloria sprite benchmark without a display and prints its status line\n"
    "whenever the frame rate it shows changes. SIGTERM, SIGINT or SIGHUP closes the run\n"
    "as the window's close box would (a second one ends it at once).\n"
    "\n"
    "  --frames N          end the run (an Esc release) after N presented frames (default 600)\n"
    "  --sprites N         100, 1000 or 10000 sprites (default 1000); the program starts with\n"
    "                      1000 and reaches N by cursor-key releases seen after the first frame\n"
    "  --seed S            random seed instead of the clock's (reproducible frames)\n"
    "  --frame-ms N        a virtual clock that moves exactly N ms per presented frame\n"
    "  --snapshot FILE     write the last presented frame to FILE as a PNG\n"
    "  --keys SCRIPT       input events from a file: lines 'FRAME down|up|press KEY'\n"
    "                      (KEY a virtual-key code or a key name such as Esc, CL, CR)\n"
    "                      'FRAME move X Y', 'FRAME left|middle|right down|up' or\n"
    "                      'FRAME close'; '#' starts a comment\n"
    "  --quiet             print nothing but errors\n"
    "  --help              this text\n";

// Defaults hold for any flag not given. frameMs stays 0 only when --frame-ms is absent, since
// parse refuses 0. An empty snapshot or keys means no file.
struct Options {
    std::uint64_t frames = 600;
    std::int32_t sprites = 1000;
    std::optional<std::uint32_t> seed;
    std::uint32_t frameMs = 0;
    std::string snapshot;
    std::string keys;
    bool quiet = false;
};

// Usage errors end the process with status 2. Failed output or a failed snapshot gives 1 instead.
[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "tessaloria-headless: %s\n(see --help)\n", message.c_str());
    std::exit(2);
}

// Atomic because printStatus writes it from the worker while main reads it through stdoutWritten
// after the run.
std::atomic<int> stdoutError{0};  // errno of the first failed write to stdout

// False, with a message, when something written to stdout did not arrive (a full disk, a
// closed terminal): the run must not look like a success then.
bool stdoutWritten() {
    // A remembered error wins over the later flush, since stdout may flush cleanly now although an
    // earlier line was lost. With no errno at all, the message falls back to EIO.
    int error = stdoutError;
    bool failed = error != 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        failed = true;
        if (error == 0) error = errno;
    }
    if (!failed) return true;
    std::fprintf(stderr, "tessaloria-headless: cannot write to standard output: %s\n",
                 std::strerror(error != 0 ? error : EIO));
    return false;
}

// strtoull alone would accept leading spaces, '+' and '-', turning '-1' into the largest value, so
// the first character must be a digit. '12x' fails on the trailing text, '' on the digit check,
// and a 21-digit number on ERANGE.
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
    // A flag that takes a value consumes the next argument by ++i, whatever it looks like. '--keys
    // --quiet' names a file '--quiet', while '--frames --quiet' fails as no number. A repeated
    // flag keeps its last value.
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (flag == "--help") {
            std::fputs(usage, stdout);
            // Exits at once, so arguments after --help are never checked.
            std::exit(stdoutWritten() ? 0 : 1);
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

// A copy of options.quiet for printStatus, which is installed as a plain function pointer and so
// cannot capture the options.
bool quiet = false;
std::string lastStatus;

void printStatus(const char* text) {
    // Only the number at the end changes; print the line when it does.
    if (quiet || lastStatus == text) return;
    lastStatus = text;
    // Only the first failure is kept: its errno, or EIO when the call left none, is what
    // stdoutWritten later reports.
    if ((std::printf("%s\n", text) < 0 || std::fflush(stdout) != 0) && stdoutError == 0) {
        stdoutError = errno != 0 ? errno : EIO;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Parsed before any platform exists, so fail and --help leave without starting a run.
    Options options = parse(argc, argv);
    // Never destroyed: a stopped worker or the signal thread may still use it while the
    // process ends.
    static HeadlessPlatform& system = *new HeadlessPlatform(windowProc);
    system.arguments = {u"tessaloria-headless"};
    system.frameMilliseconds = options.frameMs;
    system.quietBoxes = options.quiet;
    setPlatform(&system);
    closeOnSignals(system);

    // The sprite count is reached the way a user reaches it: cursor-key releases.
    auto press = [&](std::uint64_t frame, std::uintptr_t key) {
        system.schedule({frame, wm::KeyDown, key, 0});
        system.schedule({frame, wm::KeyUp, key, 0});
    };
    // The program starts at 1000, and one Left release divides by 10 while one Right release
    // multiplies by 10. Both are scheduled for frame 0, which benchmarkMain reads only after
    // presenting its first frame.
    if (options.sprites == 100) press(0, KeyLeft);
    if (options.sprites == 10000) press(0, KeyRight);
    if (!options.keys.empty()) {
        std::string error;
        if (!scheduleKeyScript(options.keys, system, error)) fail(error);
    }
    // Scheduled on every run, after any key script, so a run without its own Esc or close ends at
    // frame N.
    press(options.frames, KeyEscape);  // ends the run

    // Set before hostStartup, so the worker that runs benchmarkMain finds the seed and the status
    // hook in place.
    quiet = options.quiet;
    tessaloria::seedOverride = options.seed;
    tessaloria::statusHook = printStatus;

    hostStartup(tessaloria::benchmarkSetup);
    std::int32_t code = hostMain(1);
    // Written after hostMain returns. A failure turns a success into 1 and leaves any other exit
    // code as it is.
    if (!options.snapshot.empty()) {
        std::string error;
        if (!writeLastFrame(system, options.snapshot, error)) {
            std::fprintf(stderr, "tessaloria-headless: cannot write %s: %s\n",
                         options.snapshot.c_str(), error.c_str());
            if (code == 0) code = 1;
        }
    }
    if (!stdoutWritten() && code == 0) code = 1;
    return hostEnd(code);
}
