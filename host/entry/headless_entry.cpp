// The headless run of a program, and the pieces of it that other headless runners share.
#include "host/entry/headless_entry.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "host/entry/key_script.h"
#include "host/host.h"
#include "platform/headless/png_snapshot.h"
#include "platform/utf.h"

namespace vellica {

void closeOnSignals(HeadlessPlatform& system) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    // Blocking here, before the host runs, makes every thread started later inherit the mask, so
    // these signals stay pending for sigwait instead of taking their default action of ending the
    // process.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals, &system] {
        // The first signal only posts a Close. `closing` is true from the second loop pass on, so
        // any later signal ends the process at once with 128 plus its number, e.g. SIGINT (2)
        // gives exit code 130.
        for (bool closing = false;; closing = true) {
            int number = 0;
            // A failed wait is retried and does not count as a received signal.
            if (sigwait(&signals, &number) != 0) continue;
            if (closing) std::_Exit(128 + number);
            system.post(wm::Close);
        }
    }).detach();
}

bool scheduleKeyScript(const std::string& path, HeadlessPlatform& system, std::string& error) {
    std::vector<KeyScriptEvent> events;
    {
        std::string text;  // freed before the events are scheduled
        if (!readKeyScript(path, text, error) || !parseKeyScript(text, path, events, error)) {
            return false;
        }
    }
    for (const auto& e : events) system.schedule({e.frame, e.message, e.wParam, e.lParam});
    return true;
}

bool writeLastFrame(HeadlessPlatform& system, const std::string& path, std::string& error) {
    std::vector<std::uint32_t> frame;
    std::int32_t width = 0, height = 0;
    {
        // The frame and its size are copied together under the platform's lock, and the PNG is
        // then written from the copy without holding the lock.
        std::lock_guard<std::mutex> guard(system.lock);
        frame = system.shown;
        width = system.shownWidth;
        height = system.shownHeight;
    }
    return writePngSnapshot(path, frame, width, height, error);
}

namespace {

const char* programName(int argc, char** argv) {
    const char* name = argc > 0 && argv[0] != nullptr ? argv[0] : "program";
    // Messages name the program by the part after the last '/', e.g. "/usr/bin/cube" gives "cube".
    const char* slash = std::strrchr(name, '/');
    return slash != nullptr ? slash + 1 : name;
}

[[noreturn]] void refuse(const char* program, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program, message.c_str());
    std::exit(2);
}

// A whole decimal number from 1 to `max` in the environment variable `name`, or 0 when unset.
std::uint64_t setting(const char* program, const char* name, std::uint64_t max) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == 0) return 0;
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(text, &end, 10);
    // strtoull would accept leading blanks and a '+' or '-', so the first-character test refuses
    // them. `*end != 0` refuses trailing text such as "16ms", and ERANGE and the bounds refuse
    // anything outside 1..max.
    if (*text < '0' || *text > '9' || *end != 0 || errno == ERANGE || value < 1 || value > max) {
        refuse(program, std::string(name) + " must be a number from 1 to " + std::to_string(max) +
                            ", not \"" + text + "\"");
    }
    return value;
}

}  // namespace

int runHeadless(int argc, char** argv, Routine setup) {
    const char* program = programName(argc, argv);
    // A result of 0 means the variable is unset. For the frame count that schedules no Close, so
    // the run ends only by other means.
    std::uint64_t frames = setting(program, "VELLICA_FRAMES", 1000000000);
    std::uint64_t frameMs = setting(program, "VELLICA_FRAME_MS", 1000000);
    const char* keys = std::getenv("VELLICA_KEYS");
    const char* snapshotSetting = std::getenv("VELLICA_SNAPSHOT");
    std::string snapshot = snapshotSetting != nullptr ? snapshotSetting : "";

    // Never destroyed: a stopped worker or the signal thread may still use it while the
    // process ends.
    static HeadlessPlatform& system = *new HeadlessPlatform(windowProc);
    system.arguments.clear();
    for (int i = 0; i < argc; ++i) system.arguments.push_back(utf8ToUtf16(argv[i]));
    // With argc 0 the list still gets one entry, the program name, so the first argument always
    // exists.
    if (system.arguments.empty()) system.arguments.push_back(utf8ToUtf16(program));
    // frameMs is at most 1000000, so the cast to 32 bits cannot truncate it.
    system.frameMilliseconds = static_cast<std::uint32_t>(frameMs);
    if (keys != nullptr && *keys != 0) {
        std::string error;
        if (!scheduleKeyScript(keys, system, error)) refuse(program, error);
    }
    // This Close is scheduled after any script events, at frame N.
    if (frames != 0) system.schedule({frames, wm::Close, 0, 0});
    setPlatform(&system);
    // This comes before hostStartup and hostMain, as closeOnSignals must run before other threads
    // start.
    closeOnSignals(system);

    hostStartup(setup);
    std::int32_t code = hostMain(1);
    // The snapshot is taken after hostMain has returned, so it holds the last frame presented. A
    // failed write turns a code of 0 into 1 but leaves a nonzero code from the run as it is.
    if (!snapshot.empty()) {
        std::string error;
        if (!writeLastFrame(system, snapshot, error)) {
            std::fprintf(stderr, "%s: cannot write %s: %s\n", program, snapshot.c_str(),
                         error.c_str());
            if (code == 0) code = 1;
        }
    }
    return hostEnd(code);
}

}  // namespace vellica
