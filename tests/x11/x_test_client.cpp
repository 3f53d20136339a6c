// The window tests' X server, child processes and Xlib client: see x_test_client.h.
#include "tests/x11/x_test_client.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

// Program's constructor walks environ to copy this process's own environment into the child's,
// leaving out names that the caller overrides or removes.
extern char** environ;

namespace xtest {

namespace {

using Clock = std::chrono::steady_clock;

// The server may be stopped while this client still holds a connection: errors are the tests'
// business, never a reason to end the test process.
int ignoreErrors(Display*, XErrorEvent*) {
    // Returning 0 lets Xlib carry on after a protocol error, so a request against a vanished
    // server or window just fails.
    return 0;
}

}  // namespace

// Closes the client connection before stopping the server, then sends SIGTERM and polls up to 200
// times at 10 ms (about two seconds) before falling back to SIGKILL and a blocking reap.
XServer::~XServer() {
    if (display_ != nullptr) XCloseDisplay(display_);
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 200 && waitpid(pid_, &status, WNOHANG) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
    }
}

// Xvfb writes the display number it picked, followed by a newline, to the descriptor named after
// -displayfd; the parent reads it back byte by byte from the pipe.
bool XServer::start(std::string& why) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        why = "no pipe";
        return false;
    }
    pid_ = fork();
    if (pid_ < 0) {
        why = "cannot fork";
        return false;
    }
    // Child branch: it keeps only the pipe's write end, which Xvfb inherits through execlp, and
    // sends stdout and stderr to /dev/null.
    if (pid_ == 0) {
        close(pipeFds[0]);
        int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) {
            dup2(devNull, 1);
            dup2(devNull, 2);
        }
        std::string fd = std::to_string(pipeFds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
               "tcp", "-noreset", static_cast<char*>(nullptr));
        // Reached only when execlp fails; _exit skips the parent's atexit handlers and stdio
        // buffers that the fork duplicated.
        _exit(127);
    }
    // The parent drops its own write end so that read returns 0 once Xvfb exits without writing;
    // otherwise this copy would keep the pipe open until the deadline.
    close(pipeFds[1]);
    std::string number;
    auto deadline = Clock::now() + std::chrono::seconds(20);
    // Polls in 100 ms slices for up to 20 seconds; for example, "5\n" leaves number as "5" and the
    // name as ":5".
    while (Clock::now() < deadline) {
        pollfd wait{pipeFds[0], POLLIN, 0};
        if (poll(&wait, 1, 100) > 0) {
            char c;
            ssize_t got = read(pipeFds[0], &c, 1);
            if (got <= 0) break;  // the server ended without a display
            if (c == '\n') break;
            number.push_back(c);
        }
    }
    close(pipeFds[0]);
    // Empty after a timeout, end of file or read error; pid_ stays set, so the destructor still
    // stops and reaps whatever was forked.
    if (number.empty()) {
        why = "Xvfb did not start (is the xvfb package installed?)";
        return false;
    }
    name_ = ":" + number;
    // The handler is process-wide and is installed before the first connection, so it also covers
    // displays opened later by the tests.
    XSetErrorHandler(ignoreErrors);
    display_ = XOpenDisplay(name_.c_str());
    if (display_ == nullptr) {
        why = "Xvfb started but " + name_ + " does not answer";
        return false;
    }
    return true;
}

// Entries "NAME=value" replace any inherited NAME, and "-NAME" drops it; e.g. {"DISPLAY=:5",
// "-WAYLAND_DISPLAY"} removes both inherited names and then appends DISPLAY=:5.
Program::Program(const std::string& path, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment) {
    errorFile_ = temporaryFile("stderr");
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        std::string key = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& mine : environment) {
            if (mine.substr(0, mine.find('=')) == key) replaced = true;
        }
        // A leading "-NAME" in `environment` removes NAME.
        for (const auto& mine : environment) {
            if (mine == "-" + key) replaced = true;
        }
        if (!replaced) env.push_back(entry);
    }
    for (const auto& mine : environment) {
        if (mine.empty() || mine[0] != '-') env.push_back(mine);
    }
    // argv[0] is the path; the const_casts only satisfy posix_spawn's signature, and the
    // pointed-to strings outlive the call.
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // These pointers point into the local env vector, which must stay alive until posix_spawn
    // returns.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stderr goes to a fresh 0600 file that errors() reads later, and its stdout goes
    // to /dev/null.
    posix_spawn_file_actions_addopen(&actions, 2, errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // On failure code_ is set to -1, so running() reports false, wait returns -1 without calling
    // waitpid, and the destructor skips the kill.
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
        pid_ = -1;
        code_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
}

// Kills and reaps only a child whose exit status has not yet been collected.
Program::~Program() {
    if (!code_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

// Reaps without blocking; the status becomes the exit code, or 128 plus the signal, e.g. 143 after
// SIGTERM (15). Once code_ is set, waitpid is not called again.
bool Program::running() {
    if (code_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

// Checks every 5 ms; at the deadline it kills and reaps the child and records 137, yet returns
// nullopt so the caller can tell a timeout from an exit.
std::optional<int> Program::wait(std::chrono::milliseconds limit) {
    auto deadline = Clock::now() + limit;
    while (running()) {
        if (Clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            code_ = 128 + SIGKILL;
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return code_;
}

// Reads the whole stderr file and may be called while the program still runs.
std::string Program::errors() const {
    std::ifstream in(errorFile_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Unique per process id and per call through the atomic counter; e.g. pid 4242 with stem "stderr"
// gives /tmp/vellica-x11-4242-0-stderr on the first call. The remove clears any leftover file.
std::string temporaryFile(const std::string& stem) {
    static std::atomic<int> counter{0};
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder != nullptr && *folder ? folder : "/tmp") +
                       "/vellica-x11-" + std::to_string(getpid()) + "-" +
                       std::to_string(counter++) + "-" + stem;
    std::remove(path.c_str());
    return path;
}

// Prefers _NET_WM_NAME when it comes back with 8-bit format, reading up to 1024 32-bit units, and
// otherwise falls back to WM_NAME through XFetchName.
std::string windowTitle(Display* display, Window window) {
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr && format == 8) {
        title.assign(reinterpret_cast<char*>(data), count);
    } else {
        char* name = nullptr;
        if (XFetchName(display, window, &name) && name != nullptr) {
            title = name;
            XFree(name);
        }
    }
    // Freed outside the first branch because the property data can be returned even when the
    // format is not 8.
    if (data != nullptr) XFree(data);
    return title;
}

// Yields an empty vector when XQueryTree fails.
std::vector<Window> children(Display* display, Window window) {
    Window root = 0, parent = 0;
    Window* list = nullptr;
    unsigned count = 0;
    std::vector<Window> out;
    if (XQueryTree(display, window, &root, &parent, &list, &count)) {
        out.assign(list, list + count);
        if (list != nullptr) XFree(list);
    }
    return out;
}

namespace {
// Depth-first: each child is compared before its subtree is searched, and the window passed in is
// never compared itself.
Window searchTree(Display* display, Window window, const std::string& title) {
    for (Window child : children(display, window)) {
        if (windowTitle(display, child) == title) return child;
        if (Window found = searchTree(display, child, title)) return found;
    }
    return 0;
}
}  // namespace

// The do-while searches at least once, so a zero limit (as the close tool uses) gives a single
// search plus one 20 ms sleep.
Window findWindow(Display* display, const std::string& title, std::chrono::milliseconds limit) {
    auto deadline = Clock::now() + limit;
    do {
        if (Window found = searchTree(display, DefaultRootWindow(display), title)) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (Clock::now() < deadline);
    return 0;
}

// Returns an all-zero Geometry if the attributes cannot be read; x and y are the window's origin
// translated into root coordinates.
Geometry geometry(Display* display, Window window) {
    XWindowAttributes attributes{};
    Geometry g;
    if (!XGetWindowAttributes(display, window, &attributes)) return g;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &g.x, &g.y, &child);
    g.width = attributes.width;
    g.height = attributes.height;
    return g;
}

// Builds a synthetic key event whose keycode comes from the server's current keymap, so the keysym
// must be mapped there.
void sendKey(Display* display, Window window, unsigned long keysym, bool press, Time time,
             bool flush) {
    XEvent event{};
    event.xkey.type = press ? KeyPress : KeyRelease;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.time = time;
    event.xkey.x = event.xkey.y = 1;
    event.xkey.same_screen = True;
    event.xkey.keycode = XKeysymToKeycode(display, keysym);
    XSendEvent(display, window, True, press ? KeyPressMask : KeyReleaseMask, &event);
    if (flush) XFlush(display);
}

// Sends the WM_PROTOCOLS client message with WM_DELETE_WINDOW in l[0]; an empty event mask
// delivers it to the client that created the window.
void sendClose(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// Returns an empty Picture when the width is zero or XGetImage fails; pixels are stored row by
// row, so on a 1024-wide window (3, 2) lands at index 2051.
Picture screenshot(Display* display, Window window) {
    Picture picture;
    Geometry g = geometry(display, window);
    if (g.width == 0) return picture;
    XImage* image =
        XGetImage(display, window, 0, 0, unsigned(g.width), unsigned(g.height), AllPlanes, ZPixmap);
    if (image == nullptr) return picture;
    picture.width = g.width;
    picture.height = g.height;
    picture.pixels.resize(std::size_t(g.width) * g.height);
    for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) {
            picture.pixels[std::size_t(y) * g.width + x] =
                std::uint32_t(XGetPixel(image, x, y) & 0xFFFFFF);
        }
    }
    XDestroyImage(image);
    return picture;
}

// Keeps the last line that starts with "sprites " and parses the number after that 8-character
// prefix, e.g. "sprites 10000" gives 10000; gives -1 when no such line exists or the file cannot
// be opened.
int tracedSpriteCount(const std::string& traceFile) {
    std::ifstream in(traceFile);
    std::string line, last;
    while (std::getline(in, line)) {
        if (line.rfind("sprites ", 0) == 0) last = line;
    }
    if (last.empty()) return -1;
    return std::atoi(last.c_str() + 8);
}

// Rereads the whole file every 10 ms and checks at least once, even with a zero limit.
bool waitForSprites(const std::string& traceFile, int count, std::chrono::milliseconds limit) {
    auto deadline = Clock::now() + limit;
    do {
        if (tracedSpriteCount(traceFile) == count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (Clock::now() < deadline);
    return false;
}

}  // namespace xtest
