// window_harness.exe: the Windows side of the end-to-end tests. It looks at and drives the
// program's windows from another process, as a user or a screen-saver host would, and prints
// what it finds; wine_e2e.py runs it under Wine and judges the output. Exit code 0 when the
// scenario held, 1 with a line on stderr when it did not.
//
//   info CLASS TITLE              waits for the window, prints its geometry, style, the maximum
//                                 tracking size it reports and its process id
//   close-loop EXE TRACE COUNT    COUNT times: start EXE, wait until its main function runs
//                                 (TRACE gets a line), post WM_CLOSE; it must end with exit
//                                 code 0 within a second
//   preview EXE                   makes a parent window, runs "EXE /p <handle>", checks the
//                                 child, destroys the parent; EXE must end with exit code 0
//   no-window EXE ARGS...         runs EXE; it must end with exit code 0 without a window
//   config EXE CLASS              runs "EXE /c", prints the Config window's geometry, waits for
//                                 the tick of a timer its worker started, changes the clipboard
//                                 (the program and the next viewer must hear of it), closes it
//   resources EXE                 checks the resources EXE carries
//   post CLASS TITLE MESSAGE [WPARAM]
//                                 posts MESSAGE (a number) to the window
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

int failed(const char* what) {
    std::fprintf(stderr, "window_harness: %s\n", what);
    return 1;
}

// Runs the thread's messages (a parent window of this process needs them) for up to `ms`.
void pump(DWORD ms) {
    DWORD end = GetTickCount() + ms;
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        DWORD now = GetTickCount();
        if (static_cast<int>(end - now) <= 0) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
    }
}

HWND waitForWindow(const wchar_t* windowClass, const wchar_t* title, DWORD ms) {
    DWORD start = GetTickCount();
    for (;;) {
        HWND found = FindWindowW(windowClass, title);
        if (found != nullptr || GetTickCount() - start > ms) return found;
        pump(20);
    }
}

struct Process {
    PROCESS_INFORMATION info{};
    bool start(const std::wstring& commandLine) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
        line.push_back(0);
        return CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &info) != 0;
    }
    // Waits (pumping) up to `ms`; true when the process ended, with its exit code.
    bool ended(DWORD ms, DWORD& code) {
        DWORD start = GetTickCount();
        while (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) {
            if (GetTickCount() - start > ms) return false;
            MsgWaitForMultipleObjects(1, &info.hProcess, FALSE, 10, QS_ALLINPUT);
            pump(0);
        }
        GetExitCodeProcess(info.hProcess, &code);
        return true;
    }
    ~Process() {
        if (info.hProcess != nullptr) {
            if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(info.hProcess, 99);
            }
            CloseHandle(info.hProcess);
            CloseHandle(info.hThread);
        }
    }
};

std::wstring quoted(const wchar_t* text) {
    return L"\"" + std::wstring(text) + L"\"";
}

int info(const wchar_t* windowClass, const wchar_t* title) {
    HWND window = waitForWindow(windowClass, title, 20000);
    if (window == nullptr) return failed("no such window");
    RECT outer, client;
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    MINMAXINFO limits{};
    limits.ptMaxTrackSize = {12345, 12345};
    SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    std::printf(
        "rect %ld %ld %ld %ld client %ld %ld style 0x%08lx maxtrack %ld %ld pid %lu "
        "screen %d %d\n",
        outer.left, outer.top, outer.right, outer.bottom, client.right, client.bottom,
        static_cast<unsigned long>(GetWindowLongW(window, GWL_STYLE)), limits.ptMaxTrackSize.x,
        limits.ptMaxTrackSize.y, static_cast<unsigned long>(pid), GetSystemMetrics(SM_CXSCREEN),
        GetSystemMetrics(SM_CYSCREEN));
    return 0;
}

bool fileHasLine(const wchar_t* path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    return GetFileAttributesExW(path, GetFileExInfoStandard, &data) && data.nFileSizeLow > 0;
}

int closeLoop(const wchar_t* exe, const wchar_t* trace, int count) {
    DWORD slowest = 0;
    for (int run = 1; run <= count; ++run) {
        DeleteFileW(trace);
        Process program;
        if (!program.start(quoted(exe))) return failed("cannot start the program");
        HWND window = nullptr;
        DWORD start = GetTickCount();
        while (!(window = FindWindowW(L"Tessaloria", L"Tessaloria")) || !fileHasLine(trace)) {
            if (GetTickCount() - start > 30000) return failed("the main function did not start");
            Sleep(10);
        }
        Sleep(static_cast<DWORD>(run * 37 % 200));  // at a different point of a frame each time
        DWORD posted = GetTickCount();
        PostMessageW(window, WM_CLOSE, 0, 0);
        DWORD code = 99;
        if (!program.ended(1000, code)) {
            std::fprintf(stderr, "run %d: still running 1 s after WM_CLOSE\n", run);
            return 1;
        }
        DWORD took = GetTickCount() - posted;
        if (took > slowest) slowest = took;
        if (code != 0) {
            std::fprintf(stderr, "run %d: exit code %lu\n", run, static_cast<unsigned long>(code));
            return 1;
        }
        // The process can end before FindWindowW forgets its window: wait until it does.
        while (FindWindowW(L"Tessaloria", L"Tessaloria") == window) Sleep(5);
    }
    std::printf("%d closes, each ended with exit code 0; slowest %lu ms\n", count,
                static_cast<unsigned long>(slowest));
    return 0;
}

LRESULT CALLBACK parentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

int preview(const wchar_t* exe) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = parentProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"PreviewHost";
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RegisterClassW(&windowClass);
    HWND parent =
        CreateWindowExW(0, L"PreviewHost", L"Preview host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40,
                        40, 300, 260, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (parent == nullptr) return failed("cannot make the parent window");
    RECT parentClient;
    GetClientRect(parent, &parentClient);
    wchar_t handle[32];
    std::swprintf(handle, 32, L"%ld", static_cast<long>(reinterpret_cast<LONG_PTR>(parent)));
    Process program;
    if (!program.start(quoted(exe) + L" /p " + handle)) return failed("cannot start the program");
    HWND child = nullptr;
    DWORD start = GetTickCount();
    while ((child = FindWindowExW(parent, nullptr, L"Tessaloria", L"Tessaloria")) == nullptr) {
        if (GetTickCount() - start > 20000) return failed("no preview window in the parent");
        pump(20);
    }
    pump(300);
    RECT childClient;
    GetClientRect(child, &childClient);
    LONG style = GetWindowLongW(child, GWL_STYLE);
    std::printf("parent client %ld x %ld, child client %ld x %ld, style 0x%08lx\n",
                parentClient.right, parentClient.bottom, childClient.right, childClient.bottom,
                static_cast<unsigned long>(style));
    if (childClient.right != parentClient.right || childClient.bottom != parentClient.bottom) {
        return failed("the preview does not cover the parent's client area");
    }
    if ((style & (WS_CHILD | WS_VISIBLE | WS_DISABLED)) != (WS_CHILD | WS_VISIBLE | WS_DISABLED)) {
        return failed("the preview is not a visible disabled child");
    }
    DWORD code = 99;
    if (program.ended(0, code)) return failed("the preview ended while its parent lives");
    DestroyWindow(parent);
    if (!program.ended(10000, code)) return failed("the preview outlived its parent");
    if (code != 0) return failed("the preview ended with a non-zero exit code");
    std::printf("preview ended with its parent, exit code 0\n");
    return 0;
}

struct Search {
    DWORD pid;
    bool found;
};

BOOL CALLBACK findOwned(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    // Every process has its IME windows; only the program's own class counts.
    if (pid == search->pid && std::wcscmp(name, L"Tessaloria") == 0) search->found = true;
    return TRUE;
}

int noWindow(int argc, wchar_t** argv) {
    std::wstring line = quoted(argv[2]);
    for (int i = 3; i < argc; ++i) line += L" " + std::wstring(argv[i]);
    Process program;
    if (!program.start(line)) return failed("cannot start the program");
    Search search{program.info.dwProcessId, false};
    DWORD code = 99;
    DWORD start = GetTickCount();
    while (!program.ended(5, code)) {
        EnumWindows(findOwned, reinterpret_cast<LPARAM>(&search));
        if (GetTickCount() - start > 10000) return failed("the program did not end");
    }
    if (search.found) return failed("the program made a window");
    if (code != 0) return failed("non-zero exit code");
    std::printf("ended with exit code 0 after %lu ms, no window\n",
                static_cast<unsigned long>(GetTickCount() - start));
    return 0;
}

int clipboardNotices = 0;

LRESULT CALLBACK viewerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DRAWCLIPBOARD) ++clipboardNotices;
    return DefWindowProcW(window, message, wParam, lParam);
}

bool putTextOnClipboard(const wchar_t* text) {
    std::size_t bytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory == nullptr) return false;
    std::memcpy(GlobalLock(memory), text, bytes);
    GlobalUnlock(memory);
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    bool put = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    return put;
}

int config(const wchar_t* exe, const wchar_t* windowClass) {
    // This process joins the clipboard-viewer chain first, so the program, joining later,
    // has it as its next viewer and must pass every notice on to it.
    WNDCLASSW viewerClass{};
    viewerClass.lpfnWndProc = viewerProcedure;
    viewerClass.hInstance = GetModuleHandleW(nullptr);
    viewerClass.lpszClassName = L"ClipboardWatcher";
    RegisterClassW(&viewerClass);
    HWND viewer = CreateWindowExW(0, L"ClipboardWatcher", L"", WS_POPUP, 0, 0, 1, 1, nullptr,
                                  nullptr, viewerClass.hInstance, nullptr);
    HWND previousViewer = SetClipboardViewer(viewer);
    Process program;
    if (!program.start(quoted(exe) + L" /c")) return failed("cannot start the program");
    int result = info(windowClass, nullptr);
    if (result != 0) return result;
    HWND window = FindWindowW(windowClass, nullptr);
    // The program's worker starts a timer; its tick renames the window.
    wchar_t title[128] = {};
    DWORD start = GetTickCount();
    while (GetWindowTextW(window, title, 128), std::wcschr(title, L':') == nullptr) {
        if (GetTickCount() - start > 10000) return failed("the worker's timer never ticked");
        pump(20);
    }
    std::printf("title: %ls\n", title);
    if (std::wcscmp(title, L"Config probe: ticked on the window thread") != 0) {
        return failed("the worker's timer ticked on the wrong thread");
    }
    pump(100);
    int noticesBefore = clipboardNotices;
    if (!putTextOnClipboard(L"clipboard test")) return failed("cannot set the clipboard");
    start = GetTickCount();
    while (GetWindowTextW(window, title, 128),
           std::wcsstr(title, L"clipboard") == nullptr || clipboardNotices == noticesBefore) {
        if (GetTickCount() - start > 10000) {
            return failed("the clipboard change did not reach the program and the next viewer");
        }
        pump(20);
    }
    std::printf("clipboard change seen by the program and passed on to the next viewer\n");
    PostMessageW(window, WM_CLOSE, 0, 0);
    DWORD code = 99;
    if (!program.ended(5000, code) || code != 0) return failed("Close did not end it with 0");
    std::printf("closed, exit code 0\n");
    ChangeClipboardChain(viewer, previousViewer);
    return 0;
}

int post(const wchar_t* windowClass, const wchar_t* title, UINT message, WPARAM wParam) {
    HWND window = waitForWindow(windowClass, title, 20000);
    if (window == nullptr) return failed("no such window");
    PostMessageW(window, message, wParam, 0);
    return 0;
}

int resources(const wchar_t* exe) {
    HMODULE module = LoadLibraryExW(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) return failed("cannot open the executable");
    const wchar_t* binary[] = {L"SPRITE01", L"SPRITE02", L"FONT_EN"};
    for (const wchar_t* name : binary) {
        if (FindResourceW(module, name, L"BINARYDATA") == nullptr) return failed("image missing");
    }
    if (FindResourceW(module, L"ICON_MAIN", MAKEINTRESOURCEW(14)) == nullptr) {  // RT_GROUP_ICON
        return failed("icon group ICON_MAIN missing");
    }
    HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    if (manifest == nullptr) return failed("no manifest");
    const char* text = static_cast<const char*>(LockResource(LoadResource(module, manifest)));
    std::string body(text, SizeofResource(module, manifest));
    std::printf("manifest:\n%s\n", body.c_str());
    if (body.find("level=\"asInvoker\"") == std::string::npos ||
        body.find("uiAccess=\"false\"") == std::string::npos) {
        return failed("the manifest does not ask for asInvoker without UI access");
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"info" && argc == 4) return info(argv[2], argv[3]);
    if (command == L"close-loop" && argc == 5) return closeLoop(argv[2], argv[3], _wtoi(argv[4]));
    if (command == L"preview" && argc == 3) return preview(argv[2]);
    if (command == L"no-window" && argc >= 3) return noWindow(argc, argv);
    if (command == L"config" && argc == 4) return config(argv[2], argv[3]);
    if (command == L"resources" && argc == 3) return resources(argv[2]);
    if (command == L"post" && (argc == 5 || argc == 6)) {
        WPARAM wParam = argc == 6 ? static_cast<WPARAM>(wcstoul(argv[5], nullptr, 0)) : 0;
        return post(argv[2], argv[3], static_cast<UINT>(wcstoul(argv[4], nullptr, 0)), wParam);
    }
    return failed("usage: see the head of window_harness.cpp");
}
