// The Windows backend: see win32_platform.h.
//
// Stopping the worker. The worker is never terminated: a thread killed inside the heap, the C
// runtime's stdio or the canvas's buffer lock would leave that lock held for the window thread,
// which still frees, prints and repaints before the process ends. Instead a stopped worker parks
// (sleeps for good) at its next call into this backend, and calls that touch the window hold the
// gate's lock, so once stopWorker returns the worker has made its last window call. The end of
// the process takes the parked thread with it.
#include "platform/win32/win32_platform.h"

// windows.h first: the other system headers build on its types.
// clang-format off
#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>
// clang-format on

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/utf.h"

namespace vellica::win32 {

namespace {

// Private messages through which the worker asks the window thread to set and kill timers:
// SetTimer and KillTimer act only on windows of the calling thread.
constexpr UINT setTimerMessage = WM_APP + 0x347;
constexpr UINT killTimerMessage = WM_APP + 0x348;

const wchar_t* wide(const char16_t* text) {
    return reinterpret_cast<const wchar_t*>(text);
}

// 0xRRGGBB as GDI's COLORREF (0x00BBGGRR).
COLORREF colorRef(std::uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

}  // namespace

struct Win32Platform::State {
    WindowProcedure procedure = nullptr;
    std::atomic<HWND> window{nullptr};  // the main window from its first message to WM_NCDESTROY
    DWORD windowThread = 0;
    PAINTSTRUCT paint{};

    // The gate: guards windowDc and every drawing call on it, and the stopped flag.
    CRITICAL_SECTION gate;
    HDC windowDc = nullptr;
    std::atomic<bool> stopped{false};
    std::atomic<DWORD> workerId{0};
    void (*entry)() = nullptr;
    HANDLE workerThread = nullptr;  // never closed: the thread lives until the process ends

    bool onWorker() const {
        return workerId.load() != 0 && GetCurrentThreadId() == workerId.load();
    }
    [[noreturn]] static void park() {
        for (;;) Sleep(INFINITE);
    }
    void parkIfStopped() {
        if (stopped.load() && onWorker()) park();
    }
    // Holds the gate; the stopped worker parks instead.
    void enter() {
        EnterCriticalSection(&gate);
        if (stopped.load() && onWorker()) {
            LeaveCriticalSection(&gate);
            park();
        }
    }
    void leave() { LeaveCriticalSection(&gate); }
};

namespace {

Win32Platform::State* instance = nullptr;

LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = instance;
    if (state == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    if (state->window.load() == nullptr) state->window = hwnd;
    switch (message) {
        case setTimerMessage:
            return SetTimer(hwnd, wParam, static_cast<UINT>(lParam), nullptr) != 0
                       ? static_cast<LRESULT>(wParam)
                       : 0;
        case killTimerMessage:
            return KillTimer(hwnd, wParam);
        case WM_GETMINMAXINFO: {
            // The host sees its own record, filled with the system's values, and its changes
            // go back into the system's.
            auto* real = reinterpret_cast<MINMAXINFO*>(lParam);
            MinMaxInfo info{real->ptMaxTrackSize.x, real->ptMaxTrackSize.y};
            MessageResult result =
                state->procedure(hwnd, message, wParam, reinterpret_cast<std::intptr_t>(&info));
            if (result.systemDefault) return DefWindowProcW(hwnd, message, wParam, lParam);
            real->ptMaxTrackSize.x = info.maxTrackWidth;
            real->ptMaxTrackSize.y = info.maxTrackHeight;
            return result.result;
        }
        default:
            break;
    }
    MessageResult result = state->procedure(hwnd, message, wParam, lParam);
    LRESULT answer = result.systemDefault ? DefWindowProcW(hwnd, message, wParam, lParam)
                                          : static_cast<LRESULT>(result.result);
    if (message == WM_NCDESTROY) state->window = nullptr;
    return answer;
}

DWORD WINAPI workerStart(void* parameter) {
    auto* state = static_cast<Win32Platform::State*>(parameter);
    state->workerId = GetCurrentThreadId();
    state->parkIfStopped();  // stopped before it got going: never enters the main function
    state->entry();
    return 0;
}

// VELLICA_MESSAGEBOX_LOG names a file that gets a line "title<TAB>text<TAB>type" in UTF-8, with
// line breaks written as \n, when a box opens, and "pressed N" when it returns N: how tests read
// what a box said and how it was answered.
std::FILE* openBoxLog() {
    const wchar_t* path = _wgetenv(L"VELLICA_MESSAGEBOX_LOG");
    return path != nullptr && *path != 0 ? _wfopen(path, L"ab") : nullptr;
}

void logBox(const char16_t* text, const char16_t* title, std::uint32_t type) {
    std::FILE* file = openBoxLog();
    if (file == nullptr) return;
    auto escaped = [](const char16_t* s) {
        std::string out;
        for (char c : utf16ToUtf8(s != nullptr ? s : u"")) {
            if (c == '\n') {
                out += "\\n";
            } else {
                out += c;
            }
        }
        return out;
    };
    std::fprintf(file, "%s\t%s\t%u\n", escaped(title).c_str(), escaped(text).c_str(),
                 static_cast<unsigned>(type));
    std::fclose(file);
}

void logBoxAnswer(int pressed) {
    std::FILE* file = openBoxLog();
    if (file == nullptr) return;
    std::fprintf(file, "pressed %d\n", pressed);
    std::fclose(file);
}

}  // namespace

Win32Platform::Win32Platform(WindowProcedure procedure) : state_(new State) {
    state_->procedure = procedure;
    InitializeCriticalSection(&state_->gate);
    instance = state_;
    timeBeginPeriod(1);
}

Win32Platform::~Win32Platform() {
    timeEndPeriod(1);
    // The state stays: a parked worker may still reach it until the process ends.
    if (instance == state_) instance = nullptr;
}

std::uint32_t Win32Platform::milliseconds() {
    return timeGetTime();
}

void Win32Platform::screenSize(std::int32_t& width, std::int32_t& height) {
    width = GetSystemMetrics(SM_CXSCREEN);
    height = GetSystemMetrics(SM_CYSCREEN);
}

bool Win32Platform::createFrameBuffer(std::int32_t width, std::int32_t height, FrameBuffer& out) {
    if (width < 1 || height < 1) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // positive: bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    state_->enter();
    HDC memory = CreateCompatibleDC(state_->windowDc);
    void* bits = nullptr;
    HBITMAP bitmap = memory != nullptr ? CreateDIBSection(state_->windowDc, &info, DIB_RGB_COLORS,
                                                          &bits, nullptr, 0)
                                       : nullptr;
    state_->leave();
    if (bitmap == nullptr || bits == nullptr) {
        if (bitmap != nullptr) DeleteObject(bitmap);
        if (memory != nullptr) DeleteDC(memory);
        return false;
    }
    out.previousBitmap = SelectObject(memory, bitmap);
    out.pixels = static_cast<std::uint32_t*>(bits);
    out.width = width;
    out.height = height;
    out.bottomUp = 1;
    out.handle = memory;
    out.bitmap = bitmap;
    return true;
}

void Win32Platform::releaseFrameBuffer(FrameBuffer& buffer) {
    if (buffer.handle != nullptr) {
        HDC memory = static_cast<HDC>(buffer.handle);
        SelectObject(memory, static_cast<HGDIOBJ>(buffer.previousBitmap));
        DeleteObject(static_cast<HGDIOBJ>(buffer.bitmap));
        DeleteDC(memory);
    }
    buffer = FrameBuffer{};
}

void Win32Platform::presentRect(const FrameBuffer& buffer, std::int32_t x, std::int32_t y,
                                std::int32_t width, std::int32_t height) {
    // The memory DC's coordinates run top-down whatever the DIB's row order: picture row y is
    // DC row y.
    state_->enter();
    if (state_->windowDc != nullptr && buffer.handle != nullptr) {
        BitBlt(state_->windowDc, x, y, width, height, static_cast<HDC>(buffer.handle), x, y,
               SRCCOPY);
    }
    state_->leave();
}

std::int32_t Win32Platform::setTimer(std::uint32_t id, std::int32_t periodMs) {
    HWND window = state_->window.load();
    if (window == nullptr) return 0;
    UINT period = periodMs > 0 ? static_cast<UINT>(periodMs) : 0;
    if (GetCurrentThreadId() == state_->windowThread) {
        return SetTimer(window, id, period, nullptr) != 0 ? static_cast<std::int32_t>(id) : 0;
    }
    state_->parkIfStopped();
    return static_cast<std::int32_t>(SendMessageW(window, setTimerMessage, id, period));
}

std::int32_t Win32Platform::killTimer(std::uint32_t id) {
    HWND window = state_->window.load();
    if (window == nullptr) return 0;
    if (GetCurrentThreadId() == state_->windowThread) return KillTimer(window, id);
    state_->parkIfStopped();
    return static_cast<std::int32_t>(SendMessageW(window, killTimerMessage, id, 0));
}

std::int32_t Win32Platform::messageBox(const char16_t* text, const char16_t* title,
                                       std::uint32_t type) {
    state_->parkIfStopped();
    logBox(text, title, type);
    // A box shown by the worker is modal to a window of the other thread; the window thread
    // goes on answering messages, and may stop the worker meanwhile.
    int pressed = MessageBoxW(state_->window.load(), wide(text), wide(title), type);
    logBoxAnswer(pressed);
    state_->parkIfStopped();
    return pressed;
}

void Win32Platform::requestClose() {
    HWND window = state_->window.load();
    if (window == nullptr) return;
    state_->parkIfStopped();
    SendMessageW(window, WM_CLOSE, 0, 0);
    state_->parkIfStopped();  // the Close stopped this worker: it goes no further
}

std::vector<std::u16string> Win32Platform::commandLine() {
    std::vector<std::u16string> arguments;
    int count = 0;
    wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count);
    if (split == nullptr) return arguments;
    for (int i = 0; i < count; ++i) {
        arguments.emplace_back(reinterpret_cast<const char16_t*>(split[i]));
    }
    LocalFree(split);
    return arguments;
}

bool Win32Platform::clientSize(void* window, std::int32_t& width, std::int32_t& height) {
    width = height = 0;
    HWND handle = static_cast<HWND>(window);
    RECT client{};
    if (handle == nullptr || !IsWindow(handle) || !GetClientRect(handle, &client)) return false;
    width = client.right - client.left;
    height = client.bottom - client.top;
    return true;
}

bool Win32Platform::registerWindowClass(const WindowRequest& request) {
    HINSTANCE module = GetModuleHandleW(nullptr);
    if (request.mode == RunMode::Preview) {
        WNDCLASSEXW preview{};
        preview.cbSize = sizeof preview;
        preview.style = CS_PARENTDC;
        preview.lpfnWndProc = windowProcedure;
        preview.hInstance = module;
        preview.lpszClassName = wide(request.caption);
        return RegisterClassExW(&preview) != 0;
    }
    WNDCLASSW normal{};
    normal.lpfnWndProc = windowProcedure;
    normal.hInstance = module;
    normal.hIcon = LoadIconW(module, L"ICON_MAIN");
    constexpr WORD systemDefault = 32512;  // IDI_APPLICATION, IDC_ARROW
    if (normal.hIcon == nullptr) normal.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(systemDefault));
    normal.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(systemDefault));
    normal.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    normal.lpszClassName = wide(request.caption);
    return RegisterClassW(&normal) != 0;
}

void* Win32Platform::createWindow(const WindowRequest& request) {
    state_->windowThread = GetCurrentThreadId();
    HWND window =
        CreateWindowExW(0, wide(request.caption), wide(request.caption), request.style, request.x,
                        request.y, request.width, request.height, static_cast<HWND>(request.parent),
                        nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window != nullptr) state_->window = window;
    return window;
}

void* Win32Platform::showWindow(void* window, std::int32_t showCommand) {
    HWND handle = static_cast<HWND>(window);
    ShowWindow(handle, showCommand);
    UpdateWindow(handle);
    HDC dc = GetDC(handle);
    state_->enter();
    state_->windowDc = dc;
    state_->leave();
    return dc;
}

void Win32Platform::releaseWindowDc(void* window, void* dc) {
    state_->enter();
    if (dc != nullptr && dc == state_->windowDc) {
        ReleaseDC(static_cast<HWND>(window), state_->windowDc);
        state_->windowDc = nullptr;
    }
    state_->leave();
}

std::int32_t Win32Platform::runMessageLoop() {
    MSG message{};
    for (;;) {
        BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) return static_cast<std::int32_t>(message.wParam);  // WM_QUIT
        if (got == -1) return 0;  // no queue to read: nothing more will come
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void Win32Platform::postQuit(std::int32_t code) {
    PostQuitMessage(code);
}

void Win32Platform::destroyWindow(void* window) {
    DestroyWindow(static_cast<HWND>(window));
}

std::int32_t Win32Platform::showCursor(bool show) {
    return ShowCursor(show ? TRUE : FALSE);
}

void* Win32Platform::beginPaint(void* window) {
    return BeginPaint(static_cast<HWND>(window), &state_->paint);
}

void Win32Platform::endPaint(void* window) {
    EndPaint(static_cast<HWND>(window), &state_->paint);
}

void Win32Platform::fillGrey(void* dc, std::int32_t left, std::int32_t top, std::int32_t right,
                             std::int32_t bottom, std::uint32_t rgb) {
    RECT area{left, top, right, bottom};
    int stock = rgb == 0x404040 ? DKGRAY_BRUSH : rgb == 0x808080 ? GRAY_BRUSH : -1;
    if (stock >= 0) {
        FillRect(static_cast<HDC>(dc), &area, static_cast<HBRUSH>(GetStockObject(stock)));
        return;
    }
    HBRUSH brush = CreateSolidBrush(colorRef(rgb));
    FillRect(static_cast<HDC>(dc), &area, brush);
    DeleteObject(brush);
}

void Win32Platform::drawCentredText(void* dc, std::int32_t x, std::int32_t y, const char16_t* text,
                                    std::uint32_t background, std::uint32_t foreground) {
    HDC target = static_cast<HDC>(dc);
    SetBkColor(target, colorRef(background));
    SetTextColor(target, colorRef(foreground));
    SetTextAlign(target, TA_CENTER | TA_TOP);
    int length = 0;
    while (text[length] != 0) ++length;
    TextOutW(target, x, y, wide(text), length);
}

void* Win32Platform::joinClipboardChain(void* window) {
    return SetClipboardViewer(static_cast<HWND>(window));
}

void Win32Platform::leaveClipboardChain(void* window, void* next) {
    ChangeClipboardChain(static_cast<HWND>(window), static_cast<HWND>(next));
}

void Win32Platform::forwardToClipboardViewer(void* next, std::uint32_t message,
                                             std::uintptr_t wParam, std::intptr_t lParam) {
    if (next != nullptr) SendMessageW(static_cast<HWND>(next), message, wParam, lParam);
}

bool Win32Platform::startWorker(void (*entry)(), std::int32_t priority) {
    state_->entry = entry;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, workerStart, state_, 0, &id);
    if (thread == nullptr) return false;
    state_->workerId = id;
    state_->workerThread = thread;
    if (priority == 2) SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
    if (priority == 1) SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST);
    return true;
}

void Win32Platform::stopWorker() {
    // Taking the gate waits for a present in progress: after this the worker's next backend
    // call parks it.
    EnterCriticalSection(&state_->gate);
    state_->stopped = true;
    LeaveCriticalSection(&state_->gate);
}

void Win32Platform::sleep(std::uint32_t milliseconds) {
    state_->parkIfStopped();
    Sleep(milliseconds);
    state_->parkIfStopped();  // stopped while asleep: as if terminated in its sleep
}

}  // namespace vellica::win32
