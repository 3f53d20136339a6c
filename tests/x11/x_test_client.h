// What the window tests need of an X server: a private Xvfb, the program under test as a child
// process, and a small Xlib client that finds windows, sends keys and closes, and reads pixels.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace xtest {

// An Xvfb of this test's own, on the display number it picks itself (-displayfd), so tests and
// other users of the machine never collide. Stopped (by its process id) on destruction.
class XServer {
  public:
    XServer() = default;
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    ~XServer();
    // False, with the reason, when no server could be started at all.
    bool start(std::string& why);
    const std::string& name() const { return name_; }  // ":N"
    Display* display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string name_;
    Display* display_ = nullptr;
};

// The program under test, started with arguments and extra environment; its stderr is kept.
class Program {
  public:
    Program(const std::string& path, const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program();
    // The exit code, or nullopt when it has not ended within `limit` (it is then killed).
    std::optional<int> wait(std::chrono::milliseconds limit);
    bool running();
    std::string errors() const;  // what it wrote to stderr
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    std::string errorFile_;
    std::optional<int> code_;
};

// A fresh, empty file name in the test's temporary folder.
std::string temporaryFile(const std::string& stem);

// Window lookup and properties.
std::string windowTitle(Display* display, Window window);
// The first window titled `title` anywhere in the tree, waiting up to `limit`; 0 if none came.
Window findWindow(Display* display, const std::string& title, std::chrono::milliseconds limit);
std::vector<Window> children(Display* display, Window window);
struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;  // position relative to the root
};
Geometry geometry(Display* display, Window window);

// Input sent to a window as a client sends it (XSendEvent); `time` tells repeats apart. Without
// `flush` the event waits in the output buffer for the next one.
void sendKey(Display* display, Window window, unsigned long keysym, bool press, Time time,
             bool flush = true);
void sendClose(Display* display, Window window);

// The window's pixels as 0xRRGGBB, row by row.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};
Picture screenshot(Display* display, Window window);

// The sprite count of the last line of a status trace file (-1 before any line).
int tracedSpriteCount(const std::string& traceFile);
// Waits until the trace shows `count` sprites; false when it did not within `limit`.
bool waitForSprites(const std::string& traceFile, int count, std::chrono::milliseconds limit);

}  // namespace xtest
