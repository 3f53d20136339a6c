// The X11 backend: see x11_platform.h.
#include "platform/x11/x11_platform.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sent_message.h"
#include "platform/utf.h"
#include "platform/x11/x11_internal.h"

namespace vellica {

namespace {

// X errors never end the process: a request on a window that is already gone (a present racing
// a close, a foreign window destroyed by its owner) is expected, and is simply dropped. The
// handler counts the errors of the connection under watch, for the shared-memory attach test.
std::atomic<Display*> watchedDisplay{nullptr};
std::atomic<int> watchedErrors{0};

int ignoreError(Display* display, XErrorEvent*) {
    if (display == watchedDisplay.load()) watchedErrors.fetch_add(1);
    return 0;
}

Window windowOf(void* handle) {
    return static_cast<Window>(reinterpret_cast<std::uintptr_t>(handle));
}

void* handleOf(Window window) {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window));
}

// A window id from the command line or the environment: decimal, or hexadecimal with 0x as the
// screen-saver daemons write it. 0 when it is no number.
Window parseWindowId(const char* text) {
    if (text == nullptr) return 0;
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 0);
    if (end == text || *end != 0) return 0;
    return static_cast<Window>(value);
}

// The worker's entry and priority, for the trampoline that applies the priority first.
void (*workerMain)() = nullptr;
std::int32_t workerNice = 0;

void workerTrampoline() {
    // Raising a thread above normal needs a privilege on POSIX (a negative nice value beyond
    // RLIMIT_NICE, or a real-time policy); try the nice value, and run at normal priority when
    // the system refuses.
    if (workerNice != 0) {
        pid_t thread = static_cast<pid_t>(syscall(SYS_gettid));
        (void)setpriority(PRIO_PROCESS, static_cast<id_t>(thread), workerNice);
    }
    workerMain();
}

constexpr long shmCompletionNone = -1;

}  // namespace

std::uint32_t virtualKeyFromKeysym(unsigned long keysym) {
    if (keysym >= XK_a && keysym <= XK_z) return std::uint32_t(keysym - XK_a + 'A');
    if (keysym >= XK_A && keysym <= XK_Z) return std::uint32_t(keysym);
    if (keysym >= XK_0 && keysym <= XK_9) return std::uint32_t(keysym);
    if (keysym >= XK_F1 && keysym <= XK_F24) return std::uint32_t(0x70 + (keysym - XK_F1));
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return std::uint32_t(0x60 + (keysym - XK_KP_0));
    switch (keysym) {
        case XK_BackSpace:
            return 0x08;
        case XK_Tab:
        case XK_ISO_Left_Tab:
            return 0x09;
        case XK_KP_Begin:
            return 0x0C;  // VK_CLEAR: keypad 5 without Num Lock
        case XK_Return:
        case XK_KP_Enter:
            return 0x0D;
        case XK_Shift_L:
        case XK_Shift_R:
            return 0x10;
        case XK_Control_L:
        case XK_Control_R:
            return 0x11;
        case XK_Alt_L:
        case XK_Alt_R:
        case XK_Meta_L:
        case XK_Meta_R:
        case XK_ISO_Level3_Shift:
            return 0x12;
        case XK_Pause:
        case XK_Break:
            return 0x13;
        case XK_Caps_Lock:
            return 0x14;
        case XK_Escape:
            return 0x1B;
        case XK_space:
        case XK_KP_Space:
            return 0x20;
        case XK_Prior:
        case XK_KP_Prior:
            return 0x21;
        case XK_Next:
        case XK_KP_Next:
            return 0x22;
        case XK_End:
        case XK_KP_End:
            return 0x23;
        case XK_Home:
        case XK_KP_Home:
            return 0x24;
        case XK_Left:
        case XK_KP_Left:
            return 0x25;
        case XK_Up:
        case XK_KP_Up:
            return 0x26;
        case XK_Right:
        case XK_KP_Right:
            return 0x27;
        case XK_Down:
        case XK_KP_Down:
            return 0x28;
        case XK_Select:
            return 0x29;
        case XK_Print:
            return 0x2C;
        case XK_Execute:
            return 0x2B;
        case XK_Insert:
        case XK_KP_Insert:
            return 0x2D;
        case XK_Delete:
        case XK_KP_Delete:
            return 0x2E;
        case XK_Help:
            return 0x2F;
        case XK_Super_L:
            return 0x5B;
        case XK_Super_R:
            return 0x5C;
        case XK_Menu:
            return 0x5D;
        case XK_KP_Multiply:
            return 0x6A;
        case XK_KP_Add:
            return 0x6B;
        case XK_KP_Separator:
            return 0x6C;
        case XK_KP_Subtract:
            return 0x6D;
        case XK_KP_Decimal:
            return 0x6E;
        case XK_KP_Divide:
            return 0x6F;
        case XK_Num_Lock:
            return 0x90;
        case XK_Scroll_Lock:
            return 0x91;
        case XK_semicolon:
            return 0xBA;
        case XK_equal:
            return 0xBB;
        case XK_comma:
            return 0xBC;
        case XK_minus:
            return 0xBD;
        case XK_period:
            return 0xBE;
        case XK_slash:
            return 0xBF;
        case XK_grave:
            return 0xC0;
        case XK_bracketleft:
            return 0xDB;
        case XK_backslash:
            return 0xDC;
        case XK_bracketright:
            return 0xDD;
        case XK_apostrophe:
            return 0xDE;
        case XK_less:
            return 0xE2;  // the extra key of 102-key keyboards
        default:
            return 0;
    }
}

// One drawing context: a window and a GC on the window thread's connection.
struct DrawContext {
    Window window = 0;
    GC gc = nullptr;
};

// A frame buffer: an XImage over shared memory, or over memory of our own for XPutImage.
struct ImageBuffer {
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    bool shared = false;
};

struct X11Platform::Impl {
    std::string displayName;
    Display* display = nullptr;    // the window thread's connection
    Display* presenter = nullptr;  // frames, from the worker and from repaints
    std::mutex presentLock;        // guards `presenter` and the window's liveness for it
    int screen = 0;
    Window root = 0;
    Visual* visual = nullptr;
    int depth = 0;
    std::int32_t screenWidth = 0, screenHeight = 0;
    bool shmAvailable = false;
    int shmCompletion = shmCompletionNone;
    GC presentGc = nullptr;
    Window presentGcWindow = 0;
    int fixesEventBase = -1;
    bool detectableRepeat = false;  // the server sends no releases between repeats

    Window window = 0;       // the program's window (0: none)
    bool ownWindow = false;  // created here (false: a foreign window it draws into)
    bool windowAlive = false;
    RunMode mode = RunMode::Normal;
    Window target = 0;        // Normal mode inside this window, when not 0
    bool rootTarget = false;  // -root: the target is the root window
    DrawContext dc;
    Cursor blankCursor = 0;
    XFontStruct* font = nullptr;
    Atom wmProtocols = 0, wmDeleteWindow = 0, motifHints = 0, clipboard = 0;
    int wake[2] = {-1, -1};
};

X11Platform::X11Platform(WindowProcedure procedure) : procedure_(procedure), x_(new Impl) {}

// The backend lives as long as the process (a parked worker may still be inside it).
X11Platform::~X11Platform() = default;

void X11Platform::setArguments(int argc, char** argv) {
    arguments_.clear();
    const char* environment = std::getenv("XSCREENSAVER_WINDOW");
    bool fromFlag = false;
    for (int i = 0; i < argc; ++i) {
        std::string argument = argv[i];
        if (i > 0 && argument == "-window-id") {
            x_->target = parseWindowId(i + 1 < argc ? argv[i + 1] : nullptr);
            x_->rootTarget = false;
            fromFlag = true;
            ++i;
            if (x_->target == 0) x_->target = ~Window(0);  // named, but no window: ends at once
            continue;
        }
        if (i > 0 && argument == "-root") {
            x_->target = 0;
            fromFlag = true;
            x_->rootTarget = true;  // resolved once the display is open
            continue;
        }
        arguments_.push_back(utf8ToUtf16(argument));
    }
    if (!fromFlag && environment != nullptr && *environment != 0) {
        x_->target = parseWindowId(environment);
        if (x_->target == 0) x_->target = ~Window(0);
    }
}

bool X11Platform::open(const char* displayName, std::string& error) {
    const char* name = displayName != nullptr ? displayName : std::getenv("DISPLAY");
    if (name == nullptr || *name == 0) {
        error = "no X display: DISPLAY is not set";
        return false;
    }
    XInitThreads();
    XSetErrorHandler(ignoreError);
    Impl& x = *x_;
    x.displayName = name;
    x.display = XOpenDisplay(name);
    if (x.display == nullptr) {
        error = std::string("cannot open the X display \"") + name + "\"";
        return false;
    }
    x.presenter = XOpenDisplay(name);
    if (x.presenter == nullptr) {
        error = std::string("cannot open a second connection to the X display \"") + name + "\"";
        return false;
    }
    x.screen = DefaultScreen(x.display);
    x.root = RootWindow(x.display, x.screen);
    if (x.rootTarget) x.target = x.root;
    x.visual = DefaultVisual(x.display, x.screen);
    x.depth = DefaultDepth(x.display, x.screen);
    x.screenWidth = DisplayWidth(x.display, x.screen);
    x.screenHeight = DisplayHeight(x.display, x.screen);
    const char* shmSetting = std::getenv("VELLICA_X11_SHM");
    bool shmWanted = shmSetting == nullptr || std::strcmp(shmSetting, "0") != 0;
    x.shmAvailable = shmWanted && XShmQueryExtension(x.presenter) == True;
    if (x.shmAvailable) x.shmCompletion = XShmGetEventBase(x.presenter) + ShmCompletion;
    int fixesError = 0;
    if (!XFixesQueryExtension(x.display, &x.fixesEventBase, &fixesError)) x.fixesEventBase = -1;
    x.wmProtocols = XInternAtom(x.display, "WM_PROTOCOLS", False);
    x.wmDeleteWindow = XInternAtom(x.display, "WM_DELETE_WINDOW", False);
    x.motifHints = XInternAtom(x.display, "_MOTIF_WM_HINTS", False);
    x.clipboard = XInternAtom(x.display, "CLIPBOARD", False);
    // A held key repeats as presses alone, without the releases in between.
    Bool detectable = False;
    x.detectableRepeat = XkbSetDetectableAutoRepeat(x.display, True, &detectable) && detectable;
    // Screen size changes (RandR resizes and rotations) reach the root window as configures.
    XSelectInput(x.display, x.root, StructureNotifyMask);
    if (pipe2(x.wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = "cannot make the window thread's wake-up pipe";
        return false;
    }
    return true;
}

bool X11Platform::targetSize(std::int32_t& width, std::int32_t& height) {
    width = height = 0;
    if (x_->target == 0) return false;
    return clientSize(handleOf(x_->target), width, height);
}

bool X11Platform::onWindowThread() const {
    std::thread::id window = windowThread_.load();
    return window != std::thread::id() && std::this_thread::get_id() == window;
}

void X11Platform::wake() {
    char byte = 1;
    ssize_t written = write(x_->wake[1], &byte, 1);
    (void)written;  // a full pipe already wakes the loop
}

void X11Platform::screenSize(std::int32_t& width, std::int32_t& height) {
    width = x_->screenWidth;
    height = x_->screenHeight;
}

bool X11Platform::createFrameBuffer(std::int32_t width, std::int32_t height, FrameBuffer& out) {
    Impl& x = *x_;
    if (width < 1 || height < 1 || width > 32768 || height > 32768) return false;
    // Pixels are 0xAARRGGBB words: the server must take them as they are.
    bool directRgb = x.visual->c_class == TrueColor && x.visual->red_mask == 0xFF0000 &&
                     x.visual->green_mask == 0xFF00 && x.visual->blue_mask == 0xFF &&
                     (x.depth == 24 || x.depth == 32);
    if (!directRgb) return false;
    std::lock_guard<std::mutex> guard(x.presentLock);
    auto buffer = new ImageBuffer;
    if (x.shmAvailable) {
        XImage* image = XShmCreateImage(x.presenter, x.visual, unsigned(x.depth), ZPixmap, nullptr,
                                        &buffer->segment, unsigned(width), unsigned(height));
        if (image != nullptr && image->bits_per_pixel == 32 && image->bytes_per_line == width * 4) {
            buffer->segment.shmid =
                shmget(IPC_PRIVATE, std::size_t(image->bytes_per_line) * height, IPC_CREAT | 0600);
            void* memory =
                buffer->segment.shmid >= 0 ? shmat(buffer->segment.shmid, nullptr, 0) : nullptr;
            if (memory != nullptr && memory != reinterpret_cast<void*>(-1)) {
                buffer->segment.shmaddr = image->data = static_cast<char*>(memory);
                buffer->segment.readOnly = False;
                // A remote server cannot attach our memory: it answers with an error.
                watchedErrors.store(0);
                watchedDisplay.store(x.presenter);
                XShmAttach(x.presenter, &buffer->segment);
                XSync(x.presenter, False);
                watchedDisplay.store(nullptr);
                if (watchedErrors.load() == 0) {
                    buffer->image = image;
                    buffer->shared = true;
                } else {
                    shmdt(memory);
                }
            }
            // Removed now, freed when the last attachment goes (also when the process dies).
            if (buffer->segment.shmid >= 0) shmctl(buffer->segment.shmid, IPC_RMID, nullptr);
        }
        if (!buffer->shared) {
            if (image != nullptr) {
                image->data = nullptr;
                XDestroyImage(image);
            }
            x.shmAvailable = false;  // no use trying again on this display
        }
    }
    if (!buffer->shared) {
        std::size_t bytes = std::size_t(width) * 4 * std::size_t(height);
        bytes = (bytes + 4095) & ~std::size_t(4095);
        void* memory = std::aligned_alloc(4096, bytes);
        XImage* image = memory == nullptr
                            ? nullptr
                            : XCreateImage(x.presenter, x.visual, unsigned(x.depth), ZPixmap, 0,
                                           static_cast<char*>(memory), unsigned(width),
                                           unsigned(height), 32, width * 4);
        if (image == nullptr || image->bits_per_pixel != 32) {
            if (image != nullptr) {
                image->data = nullptr;
                XDestroyImage(image);
            }
            std::free(memory);
            delete buffer;
            return false;
        }
        buffer->image = image;
    }
    shmUsable_ = buffer->shared;
    std::memset(buffer->image->data, 0, std::size_t(width) * 4 * std::size_t(height));
    out.pixels = reinterpret_cast<std::uint32_t*>(buffer->image->data);
    out.width = width;
    out.height = height;
    out.bottomUp = 0;  // X images are top-down; the canvas's row table absorbs it
    out.handle = buffer;
    return true;
}

void X11Platform::releaseFrameBuffer(FrameBuffer& frame) {
    auto buffer = static_cast<ImageBuffer*>(frame.handle);
    frame = FrameBuffer{};
    if (buffer == nullptr) return;
    Impl& x = *x_;
    std::lock_guard<std::mutex> guard(x.presentLock);
    char* data = buffer->image->data;
    buffer->image->data = nullptr;
    XDestroyImage(buffer->image);
    if (buffer->shared) {
        XShmDetach(x.presenter, &buffer->segment);
        XSync(x.presenter, False);
        shmdt(data);
    } else {
        std::free(data);
    }
    delete buffer;
}

void X11Platform::presentRect(const FrameBuffer& frame, std::int32_t left, std::int32_t top,
                              std::int32_t width, std::int32_t height) {
    auto gate = worker.enter();
    Impl& x = *x_;
    auto buffer = static_cast<ImageBuffer*>(frame.handle);
    std::lock_guard<std::mutex> guard(x.presentLock);
    if (!x.windowAlive || buffer == nullptr || width <= 0 || height <= 0) return;
    if (x.presentGcWindow != x.window) {
        if (x.presentGc != nullptr) XFreeGC(x.presenter, x.presentGc);
        XGCValues values{};
        values.graphics_exposures = False;
        x.presentGc = XCreateGC(x.presenter, x.window, GCGraphicsExposures, &values);
        x.presentGcWindow = x.window;
    }
    if (buffer->shared) {
        // The server reads the pixels after the request arrives; the worker may not draw the
        // next frame into them before it has. One round trip per frame: the completion event
        // (or an error for a window that just went away) is in by the time XSync returns.
        watchedErrors.store(0);
        watchedDisplay.store(x.presenter);
        XShmPutImage(x.presenter, x.window, x.presentGc, buffer->image, left, top, left, top,
                     unsigned(width), unsigned(height), True);
        XSync(x.presenter, False);
        watchedDisplay.store(nullptr);
        XEvent event;
        bool completed = false;
        while (XCheckTypedEvent(x.presenter, x.shmCompletion, &event)) completed = true;
        if (!completed && watchedErrors.load() == 0) {
            XIfEvent(
                x.presenter, &event,
                [](Display*, XEvent* e, XPointer type) {
                    return e->type == *reinterpret_cast<int*>(type) ? True : False;
                },
                reinterpret_cast<XPointer>(&x.shmCompletion));
        }
    } else {
        // XPutImage copies the pixels into the request; the round trip keeps frames from
        // queueing up without bound in front of a slow server.
        XPutImage(x.presenter, x.window, x.presentGc, buffer->image, left, top, left, top,
                  unsigned(width), unsigned(height));
        XSync(x.presenter, False);
    }
}

std::int32_t X11Platform::setTimer(std::uint32_t id, std::int32_t periodMs) {
    {
        std::lock_guard<std::mutex> guard(queueLock_);
        auto period = std::chrono::milliseconds(std::max<std::int32_t>(periodMs, 1));
        timers_[id] = {period, std::chrono::steady_clock::now() + period};
    }
    wake();
    return static_cast<std::int32_t>(id);
}

std::int32_t X11Platform::killTimer(std::uint32_t id) {
    std::lock_guard<std::mutex> guard(queueLock_);
    return timers_.erase(id) ? 1 : 0;
}

std::int32_t X11Platform::messageBox(const char16_t* text, const char16_t* title,
                                     std::uint32_t type) {
    worker.parkIfStopped();
    std::u16string body = text != nullptr ? text : u"";
    std::u16string caption = title != nullptr ? title : u"";
    // The text goes to stderr too: a failure is never silent in a terminal.
    std::fprintf(stderr, "[%s] %s\n", utf16ToUtf8(caption.c_str()).c_str(),
                 utf16ToUtf8(body.c_str()).c_str());
    std::fflush(stderr);
    Impl& x = *x_;
    if (x.displayName.empty()) return 1;
    x11::MessageBoxWindow box;
    Window owner = 0;
    {
        std::lock_guard<std::mutex> guard(x.presentLock);
        if (x.windowAlive && x.ownWindow) owner = x.window;
    }
    if (!box.open(x.displayName.c_str(), owner, body, caption, type)) return 1;
    bool windowThread = onWindowThread();
    for (;;) {
        if (box.handleEvents()) break;
        if (windowThread) {
            // The window thread's box keeps its messages and timers going, as a modal loop does.
            pump(true, box.fd());
            std::lock_guard<std::mutex> guard(queueLock_);
            if (quit_) break;
        } else {
            pollfd wait{box.fd(), POLLIN, 0};
            poll(&wait, 1, 250);
            worker.parkIfStopped();
        }
    }
    return 1;  // IDOK
}

void X11Platform::requestClose() {
    worker.parkIfStopped();
    if (onWindowThread()) {
        dispatch({wm::Close, 0, 0, nullptr});
        return;
    }
    {
        std::unique_lock<std::mutex> held(queueLock_);
        if (x_->windowAlive && !quit_) {
            sendAndWait(held, queueChanged_, queue_, quit_, Message{wm::Close, 0, 0, nullptr},
                        [&] { wake(); });
        }
    }
    worker.parkIfStopped();
}

bool X11Platform::clientSize(void* window, std::int32_t& width, std::int32_t& height) {
    width = height = 0;
    Window id = windowOf(window);
    if (id == 0 || id == ~Window(0) || x_->display == nullptr) return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x_->display, id, &attributes)) return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

void* X11Platform::createWindow(const WindowRequest& request) {
    Impl& x = *x_;
    windowThread_ = std::this_thread::get_id();
    std::u16string caption = request.caption != nullptr ? request.caption : u"";
    long events = ExposureMask | StructureNotifyMask;
    Window window = 0;
    if (request.mode == RunMode::Preview) {
        // A child of the given window, covering it; it takes no input (WS_DISABLED).
        std::int32_t w = 0, h = 0;
        if (!clientSize(request.parent, w, h)) return nullptr;
        XSetWindowAttributes attributes{};
        attributes.event_mask = events;
        attributes.background_pixmap = None;
        window = XCreateWindow(x.display, windowOf(request.parent), 0, 0, unsigned(std::max(w, 1)),
                               unsigned(std::max(h, 1)), 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWEventMask | CWBackPixmap, &attributes);
        x.ownWindow = true;
    } else if (request.mode == RunMode::Normal && x.target != 0) {
        // Normal mode inside a foreign window (a screen-saver daemon's, or the root): drawn
        // into as it is, never moved, resized or destroyed here.
        std::int32_t w = 0, h = 0;
        if (!clientSize(handleOf(x.target), w, h)) return nullptr;
        window = x.target;
        events |= KeyPressMask | KeyReleaseMask | PointerMotionMask;
        XSelectInput(x.display, window, events);
        x.ownWindow = false;
    } else {
        XSetWindowAttributes attributes{};
        attributes.event_mask = events | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                                ButtonReleaseMask | PointerMotionMask;
        attributes.background_pixel = BlackPixel(x.display, x.screen);
        window = XCreateWindow(x.display, x.root, request.x, request.y,
                               unsigned(std::max(request.width, 1)),
                               unsigned(std::max(request.height, 1)), 0, CopyFromParent,
                               InputOutput, CopyFromParent, CWEventMask | CWBackPixel, &attributes);
        x.ownWindow = true;
        x11::setTitle(x.display, window, caption);
        std::string name = utf16ToUtf8(caption.c_str());
        XClassHint classHint{name.data(), name.data()};
        XSetClassHint(x.display, window, &classHint);
        XSetWMProtocols(x.display, window, &x.wmDeleteWindow, 1);
        XWMHints* wmHints = XAllocWMHints();
        wmHints->flags = InputHint | StateHint;
        wmHints->input = True;
        wmHints->initial_state = NormalState;
        XSetWMHints(x.display, window, wmHints);
        XFree(wmHints);
        // The largest size the program allows (WM_GETMINMAXINFO), and the place it chose.
        MinMaxInfo limits{x.screenWidth, x.screenHeight};
        procedure_(handleOf(window), wm::GetMinMaxInfo, 0,
                   reinterpret_cast<std::intptr_t>(&limits));
        XSizeHints* hints = XAllocSizeHints();
        hints->flags = USPosition | PPosition | USSize | PSize | PMaxSize;
        hints->x = request.x;
        hints->y = request.y;
        hints->width = request.width;
        hints->height = request.height;
        hints->max_width = limits.maxTrackWidth;
        hints->max_height = limits.maxTrackHeight;
        XSetWMNormalHints(x.display, window, hints);
        XFree(hints);
        if (request.mode == RunMode::Normal) {
            // A popup: no title bar or border (the Motif hints every window manager reads).
            long motif[5] = {2 /* decorations flag */, 0, 0 /* no decorations */, 0, 0};
            XChangeProperty(x.display, window, x.motifHints, x.motifHints, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(motif), 5);
        }
    }
    if (window == 0) return nullptr;
    x.dc.window = window;
    x.dc.gc = XCreateGC(x.display, window, 0, nullptr);
    if (x.font == nullptr) x.font = x11::loadTextFont(x.display);
    if (x.font != nullptr) XSetFont(x.display, x.dc.gc, x.font->fid);
    {
        std::lock_guard<std::mutex> guard(x.presentLock);
        x.window = window;
        x.mode = request.mode;
        x.windowAlive = true;
    }
    if (request.mode == RunMode::Preview) XMapWindow(x.display, window);  // WS_VISIBLE
    // The presenting connection draws into this window: it must exist on the server first.
    XSync(x.display, False);
    procedure_(handleOf(window), wm::Create, 0, 0);
    return handleOf(window);
}

void* X11Platform::showWindow(void* window, std::int32_t showCommand) {
    // X has no show commands: a window is mapped, and the window manager decides the rest.
    (void)showCommand;
    Impl& x = *x_;
    if (x.ownWindow) XMapRaised(x.display, windowOf(window));
    XSync(x.display, False);
    return &x.dc;
}

void X11Platform::releaseWindowDc(void*, void*) {}

void* X11Platform::beginPaint(void*) {
    return &x_->dc;
}

void X11Platform::endPaint(void*) {
    XFlush(x_->display);
}

void X11Platform::fillGrey(void* dc, std::int32_t left, std::int32_t top, std::int32_t right,
                           std::int32_t bottom, std::uint32_t rgb) {
    auto context = static_cast<DrawContext*>(dc);
    if (context == nullptr || right <= left || bottom <= top) return;
    // A Windows colour is 0x00BBGGRR; the right and bottom edges are outside the rectangle.
    std::uint32_t value = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    XSetForeground(x_->display, context->gc, x11::pixelFromRgb(x_->visual, value));
    XFillRectangle(x_->display, context->window, context->gc, left, top, unsigned(right - left),
                   unsigned(bottom - top));
}

void X11Platform::drawCentredText(void* dc, std::int32_t x, std::int32_t y, const char16_t* text,
                                  std::uint32_t background, std::uint32_t foreground) {
    auto context = static_cast<DrawContext*>(dc);
    if (context == nullptr || text == nullptr || *text == 0) return;
    auto rgb = [](std::uint32_t c) {
        return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    };
    std::vector<XChar2b> glyphs = x11::toChar2b(text, x_->font);
    std::int32_t width = x11::textWidth(x_->font, glyphs);
    std::int32_t ascent = x_->font != nullptr ? x_->font->ascent : 11;
    XSetForeground(x_->display, context->gc, x11::pixelFromRgb(x_->visual, rgb(foreground)));
    XSetBackground(x_->display, context->gc, x11::pixelFromRgb(x_->visual, rgb(background)));
    // Centred on x, its top at y; an opaque background, as text out with a background colour.
    XDrawImageString16(x_->display, context->window, context->gc, x - width / 2, y + ascent,
                       glyphs.data(), int(glyphs.size()));
}

void* X11Platform::joinClipboardChain(void* window) {
    // No chain to join on X11: the clipboard's owner changes are watched through XFixes, and
    // nobody follows this window to be passed on to.
    if (x_->fixesEventBase >= 0) {
        XFixesSelectSelectionInput(x_->display, windowOf(window), x_->clipboard,
                                   XFixesSetSelectionOwnerNotifyMask);
    }
    return nullptr;
}

std::int32_t X11Platform::showCursor(bool show) {
    Impl& x = *x_;
    cursor_ += show ? 1 : -1;
    if (x.window == 0 || !x.windowAlive) return cursor_;
    if (cursor_ < 0) {
        if (x.blankCursor == 0) {
            char empty[8] = {};
            Pixmap bitmap = XCreateBitmapFromData(x.display, x.window, empty, 8, 8);
            XColor black{};
            x.blankCursor = XCreatePixmapCursor(x.display, bitmap, bitmap, &black, &black, 0, 0);
            XFreePixmap(x.display, bitmap);
        }
        XDefineCursor(x.display, x.window, x.blankCursor);
    } else {
        XUndefineCursor(x.display, x.window);
    }
    XFlush(x.display);
    return cursor_;
}

bool X11Platform::startWorker(void (*entry)(), std::int32_t priority) {
    workerMain = entry;
    workerNice = priority == 2 ? -10 : priority == 1 ? -5 : 0;
    return worker.start(workerTrampoline);
}

void X11Platform::postQuit(std::int32_t code) {
    {
        std::lock_guard<std::mutex> guard(queueLock_);
        quit_ = true;
        quitCode_ = code;
        queueChanged_.notify_all();
    }
    wake();
}

void X11Platform::destroyWindow(void* window) {
    Impl& x = *x_;
    if (!x.windowAlive || windowOf(window) != x.window) return;
    procedure_(window, wm::Destroy, 0, 0);
    {
        // No present reaches the window after this.
        std::lock_guard<std::mutex> guard(x.presentLock);
        x.windowAlive = false;
    }
    if (x.ownWindow) {
        XDestroyWindow(x.display, x.window);
    } else {
        XSelectInput(x.display, x.window, x.window == x.root ? StructureNotifyMask : 0);
    }
    XSync(x.display, False);
    std::lock_guard<std::mutex> guard(queueLock_);
    queueChanged_.notify_all();
}

void X11Platform::dispatch(const Message& m) {
    Impl& x = *x_;
    void* window = handleOf(x.window);
    MessageResult result = procedure_(window, m.message, m.wParam, m.lParam);
    if (m.message == wm::Close && result.systemDefault) destroyWindow(window);
    if (m.done != nullptr) {
        std::lock_guard<std::mutex> guard(queueLock_);
        *m.done = true;
        queueChanged_.notify_all();
    }
}

void X11Platform::handleEvent(void* raw) {
    Impl& x = *x_;
    XEvent& event = *static_cast<XEvent*>(raw);
    if (x.fixesEventBase >= 0 && event.type == x.fixesEventBase + XFixesSelectionNotify) {
        if (x.windowAlive) dispatch({wm::DrawClipboard, 0, 0, nullptr});
        return;
    }
    if (event.type == ConfigureNotify && event.xconfigure.window == x.root) {
        std::int32_t w = event.xconfigure.width, h = event.xconfigure.height;
        if (w == x.screenWidth && h == x.screenHeight) return;
        x.screenWidth = w;
        x.screenHeight = h;
        if (x.windowAlive && x.mode != RunMode::Preview) {
            auto size = static_cast<std::intptr_t>((std::uint32_t(w) & 0xFFFF) |
                                                   (std::uint32_t(h) & 0xFFFF) << 16);
            dispatch({wm::DisplayChange, std::uintptr_t(x.depth), size, nullptr});
        }
        return;
    }
    if (!x.windowAlive || event.xany.window != x.window) return;
    auto position = [](int px, int py) {
        return static_cast<std::intptr_t>((std::uint32_t(px) & 0xFFFF) |
                                          (std::uint32_t(py) & 0xFFFF) << 16);
    };
    auto keyOf = [&](XKeyEvent& key) -> std::uint32_t {
        KeySym symbol = XkbKeycodeToKeysym(x.display, KeyCode(key.keycode), 0, 0);
        if (IsKeypadKey(symbol) || (symbol >= XK_KP_Home && symbol <= XK_KP_Delete)) {
            // The keypad follows Num Lock: digits with it, cursor keys without.
            unsigned int modifiers = 0;
            KeySym shifted = 0;
            if (XkbLookupKeySym(x.display, KeyCode(key.keycode), key.state, &modifiers, &shifted))
                symbol = shifted;
        }
        return virtualKeyFromKeysym(symbol);
    };
    switch (event.type) {
        case Expose:
            if (event.xexpose.count == 0) dispatch({wm::Paint, 0, 0, nullptr});
            break;
        case ClientMessage:
            if (event.xclient.message_type == x.wmProtocols &&
                Atom(event.xclient.data.l[0]) == x.wmDeleteWindow) {
                dispatch({wm::Close, 0, 0, nullptr});
            }
            break;
        case DestroyNotify:
            // Gone from outside: a preview's parent was destroyed, or the foreign window.
            if (event.xdestroywindow.window == x.window) {
                procedure_(handleOf(x.window), wm::Destroy, 0, 0);
                std::lock_guard<std::mutex> guard(x.presentLock);
                x.windowAlive = false;
            }
            break;
        case KeyPress:
            if (std::uint32_t key = keyOf(event.xkey)) dispatch({wm::KeyDown, key, 1, nullptr});
            break;
        case KeyRelease: {
            // Without detectable auto-repeat, or from a client that sends it so, a held key
            // arrives as release/press pairs with one time stamp: the release is no release,
            // and the press that follows is a repeat (which the input state ignores). Releases
            // the server makes under detectable auto-repeat are always real.
            if (!x.detectableRepeat || event.xkey.send_event) {
                if (XEventsQueued(x.display, QueuedAfterReading) == 0) {
                    // The press of a pair may still be on its way: give it a moment.
                    pollfd more{ConnectionNumber(x.display), POLLIN, 0};
                    poll(&more, 1, 10);
                }
                if (XEventsQueued(x.display, QueuedAfterReading) > 0) {
                    XEvent next;
                    XPeekEvent(x.display, &next);
                    if (next.type == KeyPress && next.xkey.window == event.xkey.window &&
                        next.xkey.keycode == event.xkey.keycode &&
                        next.xkey.time == event.xkey.time) {
                        break;
                    }
                }
            }
            if (std::uint32_t key = keyOf(event.xkey)) {
                dispatch({wm::KeyUp, key, std::intptr_t(0xC0000001u), nullptr});
            }
            break;
        }
        case ButtonPress:
        case ButtonRelease: {
            bool down = event.type == ButtonPress;
            unsigned button = event.xbutton.button;
            if (button == Button4 || button == Button5) {
                if (!down) break;
                // WM_MOUSEWHEEL: the distance in the high word (120 a notch, away from the user
                // positive), the held buttons and modifiers in the low word.
                unsigned state = event.xbutton.state;
                std::uint32_t flags =
                    ((state & Button1Mask) ? 0x01 : 0) | ((state & Button3Mask) ? 0x02 : 0) |
                    ((state & ShiftMask) ? 0x04 : 0) | ((state & ControlMask) ? 0x08 : 0) |
                    ((state & Button2Mask) ? 0x10 : 0);
                std::uint32_t distance = button == Button4 ? 120u : std::uint32_t(-120) & 0xFFFF;
                dispatch({wm::MouseWheel, std::uintptr_t(distance << 16 | flags),
                          position(event.xbutton.x_root, event.xbutton.y_root), nullptr});
                break;
            }
            std::uint32_t message = 0;
            if (button == Button1) message = down ? wm::LeftDown : wm::LeftUp;
            if (button == Button2) message = down ? wm::MiddleDown : wm::MiddleUp;
            if (button == Button3) message = down ? wm::RightDown : wm::RightUp;
            if (message != 0) {
                dispatch({message, 0, position(event.xbutton.x, event.xbutton.y), nullptr});
            }
            break;
        }
        case MotionNotify:
            dispatch({wm::MouseMove, 0, position(event.xmotion.x, event.xmotion.y), nullptr});
            break;
        default:
            break;
    }
}

void X11Platform::pump(bool wait, int extraFd) {
    Impl& x = *x_;
    bool worked = false;
    for (;;) {
        Message m;
        {
            std::lock_guard<std::mutex> guard(queueLock_);
            if (quit_ || queue_.empty()) break;
            m = queue_.front();
            queue_.pop_front();
        }
        dispatch(m);
        worked = true;
    }
    while (XPending(x.display) > 0) {
        XEvent event;
        XNextEvent(x.display, &event);
        handleEvent(&event);
        worked = true;
        std::lock_guard<std::mutex> guard(queueLock_);
        if (quit_) return;
    }
    auto now = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point nextDue = now + std::chrono::hours(1);
    bool hasTimer = false;
    std::uint32_t dueId = 0;
    bool due = false;
    {
        std::lock_guard<std::mutex> guard(queueLock_);
        if (quit_) return;
        for (auto& [id, timer] : timers_) {
            if (timer.due <= now && !due) {
                due = true;
                dueId = id;
                timer.due = now + timer.period;
            }
            if (!hasTimer || timer.due < nextDue) nextDue = timer.due;
            hasTimer = true;
        }
    }
    if (due) {
        dispatch({wm::Timer, dueId, 0, nullptr});
        return;
    }
    if (worked || !wait) return;
    pollfd fds[3] = {
        {ConnectionNumber(x.display), POLLIN, 0}, {x.wake[0], POLLIN, 0}, {extraFd, POLLIN, 0}};
    int timeout = -1;
    if (hasTimer) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(nextDue - now).count();
        timeout = int(std::clamp<long long>(left, 0, 3600000));
    }
    poll(fds, extraFd >= 0 ? 3 : 2, timeout);
    char drain[64];
    while (read(x.wake[0], drain, sizeof drain) > 0) {
    }
}

std::int32_t X11Platform::runMessageLoop() {
    windowThread_ = std::this_thread::get_id();
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(queueLock_);
            if (quit_) break;
        }
        pump(true, -1);
    }
    // Anyone still waiting for a sent message is released: the loop is gone.
    std::lock_guard<std::mutex> guard(queueLock_);
    queueChanged_.notify_all();
    return quitCode_;
}

}  // namespace vellica
