#!/usr/bin/env python3
"""End-to-end tests of the Windows programs under Wine, on an X server of their own.

  wine_e2e.py start --work DIR            starts Xvfb (-displayfd), a persistent wineserver and
                                          a fresh prefix with unmanaged windows
  wine_e2e.py stop --work DIR             ends what start started (by process id)
  wine_e2e.py SCENARIO --work DIR --bin DIR... [--objdump PATH]
                                          one scenario (see SCENARIOS below)

Scenarios exit with 77 (skipped) when the session could not start Wine or Xvfb at all.
"""

import argparse
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

SKIP = 77
WIDTH, HEIGHT = 800, 600

HELP_TEXT = ("\nExit - key Esc\n\nOther controls look at the left-down corner after Run.\n\n\n"
             "Выход - клавиша Esc\n\nПрочие управления смотрите в левом-нижнем углу   \n"
             "после Запуска.\n ")


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def windows_path(path):
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


# --- The session: Xvfb, wineserver, prefix ---------------------------------------------------

def session_file(work):
    return Path(work) / "session.json"


def start(args):
    work = Path(args.work)
    stop_recorded(work)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    log = open(work / "session.log", "w")
    session = {"skip": None}

    def skip(reason):
        session["skip"] = reason
        session_file(work).write_text(json.dumps(session))
        print("skipping the Windows end-to-end tests: " + reason)
        return 0

    xvfb = shutil.which("Xvfb")
    wine = shutil.which("wine")
    if xvfb is None or wine is None:
        return skip("Xvfb or Wine is not installed")
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        [xvfb, "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
        pass_fds=[write_end], stdin=subprocess.DEVNULL, stdout=log, stderr=log,
        start_new_session=True)
    os.close(write_end)
    session["xvfb"] = server.pid
    session["xvfb_start"] = start_time(server.pid)
    session_file(work).write_text(json.dumps(session))
    number = b""
    deadline = time.time() + 20
    while not number.endswith(b"\n") and time.time() < deadline:
        ready, _, _ = select.select([read_end], [], [], 1)
        if ready:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
    os.close(read_end)
    if not number.strip().isdigit():
        return skip("Xvfb did not start")
    session["display"] = ":" + number.decode().strip()
    session["prefix"] = str(work / "prefix")
    session_file(work).write_text(json.dumps(session))

    env = wine_env(session)
    # One persistent server for the whole run: every Wine process of the tests attaches to it
    # instead of starting and stopping its own.
    subprocess.run(["wineserver", "-p"], env=env, stdin=subprocess.DEVNULL, stdout=log,
                   stderr=log, timeout=30)
    started = time.time()
    boot = subprocess.run(["wineboot", "-i"], env=env, stdin=subprocess.DEVNULL, stdout=log,
                          stderr=log, timeout=300)
    if boot.returncode != 0:
        return skip("Wine could not make a prefix")
    # Without a window manager, Wine waits for one at every DestroyWindow unless its windows
    # are unmanaged.
    subprocess.run([wine, "reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed",
                    "/t", "REG_SZ", "/d", "N", "/f"], env=env, stdin=subprocess.DEVNULL,
                   stdout=log, stderr=log, timeout=60, check=True)
    print("display %s, prefix ready in %.1f s" % (session["display"], time.time() - started))
    return 0


def start_time(pid):
    """The process's start time in clock ticks since boot, or None when it does not exist:
    with the id it tells our Xvfb from a later process that got the same id."""
    try:
        return Path("/proc/%d/stat" % pid).read_text().rsplit(")", 1)[1].split()[19]
    except (OSError, IndexError):
        return None


def stop_recorded(work):
    path = session_file(work)
    if not path.exists():
        return
    session = json.loads(path.read_text())
    if session.get("prefix"):
        subprocess.run(["wineserver", "-k"], env=wine_env(session), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
    pid = session.get("xvfb")
    if pid and start_time(pid) is not None and start_time(pid) == session.get("xvfb_start"):
        os.kill(pid, signal.SIGTERM)
    path.unlink()


def stop(args):
    stop_recorded(Path(args.work))
    return 0


def wine_env(session, **extra):
    env = dict(os.environ)
    env.update(WINEPREFIX=session["prefix"], DISPLAY=session["display"], WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    env.update(extra)
    return env


# --- Helpers for scenarios -------------------------------------------------------------------

class Run:
    def __init__(self, args, session):
        self.args = args
        self.session = session
        self.bins = [Path(b) for b in args.bin or []]
        self.work = Path(args.work)

    def exe(self, name):
        for folder in self.bins:
            if (folder / name).exists():
                return folder / name
        raise Failure("%s is not built" % name)

    def env(self, **extra):
        return wine_env(self.session, **extra)

    def start(self, name, *arguments, **extra):
        # Output to a file, not a pipe: Wine's helper processes may inherit it and hold a pipe
        # open after the program ended.
        output = open(self.work / ("%s.log" % name), "ab")
        return subprocess.Popen(["wine", str(self.exe(name))] + list(arguments),
                                env=self.env(**extra), stdin=subprocess.DEVNULL, stdout=output,
                                stderr=subprocess.STDOUT)

    def harness(self, *arguments, timeout=120, **extra):
        for _ in range(3):
            result = subprocess.run(
                ["wine", str(self.exe("window_harness.exe"))] + list(arguments),
                env=self.env(**extra), stdin=subprocess.DEVNULL, capture_output=True, text=True,
                timeout=timeout)
            # Wine's launcher now and then fails to start a program at all; try once more.
            if "ShellExecuteEx failed" not in result.stderr + result.stdout:
                break
            time.sleep(1)
        sys.stdout.write(result.stdout)
        check(result.returncode == 0, "window_harness %s: %s" % (arguments[0], result.stderr))
        return result.stdout

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool"] + list(arguments), env=self.env(),
                              capture_output=True, text=True, timeout=30).stdout

    def find_windows(self, title):
        return self.xdotool("search", "--onlyvisible", "--name",
                            "^%s$" % re.escape(title)).split()

    def find_window(self, title, timeout=30):
        return wait_for(lambda: self.find_windows(title), timeout,
                        "a window titled %r" % title)[0]

    def key(self, window, name):
        """Presses and releases a key on the window: through XTEST, as a keyboard would, when
        the window has the focus, else as events sent to it. (Wine keeps a sent key that its
        window does not take and hands it to whichever window gets the focus next, even in a
        later process.)"""
        if self.xdotool("getwindowfocus").strip() == window:
            self.xdotool("key", name)
        else:
            self.xdotool("key", "--window", window, name)


def answer(run, window, key, process):
    """Presses `key` on `window` once it has the focus, again if `process` has not ended after
    a while; returns its exit code."""
    try:
        wait_for(lambda: run.xdotool("getwindowfocus").strip() == window, 10, "the focus")
    except Failure:
        print("%s pressed on a window without the focus" % key)
    for attempt in range(4):
        run.key(window, key)
        try:
            process.wait(timeout=5)
            break
        except subprocess.TimeoutExpired:
            print("%s not answered after %d s" % (key, 5 * attempt + 5))
    return ended(process, 1, "the program after %s" % key)


def wait_for(condition, timeout, what):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise Failure("timed out waiting for " + what)


def ended(process, timeout, what):
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        raise Failure(what + " did not end")


def read_trace(path):
    """The trace as (count, average frame rate) pairs, one per line."""
    try:
        text = Path(path).read_text()
    except OSError:
        return []
    pairs = []
    for line in text.splitlines():
        match = re.match(r"sprites (\d+) \| .*Fps: (\d*)$", line)
        if match:
            pairs.append((int(match.group(1)), int(match.group(2) or 0)))
    return pairs


def read_ppm(path):
    data = Path(path).read_bytes()
    magic, width, height, depth, pixels = data.split(maxsplit=4)
    check(magic == b"P6" and depth == b"255", "unexpected screenshot format")
    return int(width), int(height), pixels


def parse_info(text):
    numbers = [int(n, 0) for n in re.findall(r"-?0x[0-9a-f]+|-?\d+", text)]
    keys = ["left", "top", "right", "bottom", "client_width", "client_height", "style",
            "max_width", "max_height", "pid", "screen_width", "screen_height"]
    return dict(zip(keys, numbers))


def box_lines(path):
    try:
        return Path(path).read_text(encoding="utf-8").splitlines()
    except OSError:
        return []


def escaped(text):
    return text.replace("\n", "\\n")


# --- Scenarios -------------------------------------------------------------------------------

def normal(run):
    trace = run.work / "trace-normal.txt"
    trace.unlink(missing_ok=True)
    program = run.start("tessaloria.exe", TESSALORIA_TRACE=windows_path(trace))
    try:
        wait_for(lambda: read_trace(trace), 60, "the first status line")
        info = parse_info(run.harness("info", "Tessaloria", "Tessaloria"))
        x = info["screen_width"] // 2 - WIDTH // 2
        y = info["screen_height"] // 2 - HEIGHT // 2
        check((info["left"], info["top"], info["right"], info["bottom"]) ==
              (x, y, x + WIDTH, y + HEIGHT), "the window is not 800 x 600 at the centre")
        check((info["client_width"], info["client_height"]) == (WIDTH, HEIGHT),
              "the client area is not the canvas")
        check(info["style"] & 0x80000000, "the window is not a popup")
        check((info["max_width"], info["max_height"]) == (WIDTH, HEIGHT),
              "WM_GETMINMAXINFO does not report the window size as the largest")
        window = run.find_window("Tessaloria")

        def settle(count, seconds):
            # At least 25 frames at this count fill the frame-rate ring; then the average.
            wait_for(lambda: read_trace(trace) and read_trace(trace)[-1][0] == count, 30,
                     "%d sprites" % count)
            time.sleep(seconds)
            return read_trace(trace)[-1][1]

        rates = {1000: settle(1000, 3)}
        # Cursor-key releases through the count, and what each must give.
        steps = [("Left", 100), ("Down", 100), ("Up", 1000), ("Right", 10000), ("Up", 10000),
                 ("Down", 1000), ("Left", 100)]
        for key, count in steps:
            run.key(window, key)
            wait_for(lambda: read_trace(trace)[-1][0] == count, 30,
                     "%d sprites after %s" % (count, key))
            if count == 10000 and key == "Right":
                rates[10000] = settle(10000, 6)
            time.sleep(0.4)
        lines = read_trace(trace)
        counts = [c for i, (c, _) in enumerate(lines) if i == 0 or lines[i - 1][0] != c]
        check(counts == [1000, 100, 1000, 10000, 1000, 100],
              "unexpected sequence of sprite counts %s" % counts)
        rates[100] = settle(100, 1)

        shot = run.work / "normal.ppm"
        subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:%s" % shot],
                       env=run.env(), check=True, timeout=60)
        check_picture(shot, x, y)
        print("average frame rate in the Wine window: " +
              ", ".join("%d sprites %d fps" % (c, rates[c]) for c in sorted(rates)))

        started = time.time()
        check(answer(run, window, "Escape", program) == 0, "Esc: non-zero exit code")
        print("Esc: exit code 0 after %.2f s" % (time.time() - started))
    finally:
        if program.poll() is None:
            program.kill()


def check_picture(path, left, top):
    width, height, pixels = read_ppm(path)

    def pixel(x, y):
        i = ((top + y) * width + left + x) * 3
        return pixels[i], pixels[i + 1], pixels[i + 2]

    white = yellow = blue = 0
    for y in range(HEIGHT):
        for x in range(0, WIDTH):
            r, g, b = pixel(x, y)
            if r == g == b == 255:
                white += 1
            elif r > 200 and g > 140 and b < 130:
                yellow += 1  # SPRITE02 (even indices)
            elif b > r + 25 and r < 170:
                blue += 1  # SPRITE01 (odd indices)
    print("screenshot: %d white, %d pixels of SPRITE02, %d of SPRITE01" % (white, yellow, blue))
    check(white > WIDTH * HEIGHT // 10, "the canvas is not white")
    check(yellow > 2000 and blue > 2000, "both sprite images are not on the screen")
    # The status bar (468, 292)-(799, 306): lightened (every channel at least the added 0x64),
    # with the text subtracted from it in grey, darker than the white canvas.
    bar = [pixel(x, y) for y in range(292, 307) for x in range(468, 800)]
    text = sum(1 for p in bar if max(p) < 180 and max(p) - min(p) < 40)
    light = sum(1 for p in bar if min(p) >= 0x64)
    print("status bar: %d grey text pixels, %d lightened of %d" % (text, light, len(bar)))
    check(text > 150, "no status text")
    check(light > len(bar) * 0.9, "the status bar is not lightened")
    top_rows = [pixel(x, y) for y in (292, 293) for x in range(468, 800)]
    check(all(min(p) >= 0x64 for p in top_rows), "the status bar's edge is not lightened")


def close_while_running(run):
    trace = run.work / "trace-close.txt"
    run.harness("close-loop", windows_path(run.exe("tessaloria.exe")), windows_path(trace), "20",
                timeout=900, TESSALORIA_TRACE=windows_path(trace))


def preview(run):
    run.harness("preview", windows_path(run.exe("tessaloria.exe")))


def preview_without_parent(run):
    for handle in ["0", "abc", "99999999"]:
        run.harness("no-window", windows_path(run.exe("tessaloria.exe")), "/p", handle)


def answered_box(run, name, arguments, title, text, box_type, log_name, before_box=None,
                 **extra):
    """Runs a program that shows one box, checks the box's words and answers it with Return:
    the program must then end with exit code 0. `before_box` makes the program show it."""
    log = run.work / log_name
    log.unlink(missing_ok=True)
    program = run.start(name, *arguments, VELLICA_MESSAGEBOX_LOG=windows_path(log), **extra)
    try:
        others = before_box() if before_box else []
        lines = wait_for(lambda: box_lines(log), 30, "the box log")
        check(lines[0] == "%s\t%s\t%d" % (title, escaped(text), box_type),
              "unexpected box: %r" % lines)
        try:
            box = wait_for(lambda: [w for w in run.find_windows(title) if w not in others], 15,
                           "a box titled %r" % title)[0]
            code = answer(run, box, "Return", program)
        except Failure:
            # Now and then Wine's X driver leaves a process's windows off the X screen (seen when
            # a box opens soon after the window appeared); the box exists and works all the
            # same. Answer it as its OK button would.
            print("the box is not on the X screen; answering it with WM_COMMAND IDOK")
            check(program.poll() is None, "the box did not stay: %r" % box_lines(log))
            run.harness("post", "#32770", title, str(0x111), "1")
            code = ended(program, 15, "the program after its box")
        check(code == 0, "non-zero exit code")
        check(box_lines(log)[1:] == ["pressed 1"], "the box was not answered with OK: %r" %
              box_lines(log))
        print("%s %s: the box %r, Return, exit code 0" % (name, " ".join(arguments), title))
    finally:
        if program.poll() is None:
            program.kill()


def help_box(run):
    for arguments in (["/x"], ["/c"], ["/p"]):
        answered_box(run, "tessaloria.exe", arguments, "    Tessaloria", HELP_TEXT, 0,
                     "help-box.txt")


def config(run):
    info = parse_info(run.harness("config", windows_path(run.exe("config_probe.exe")),
                                  "Config probe"))
    x = info["screen_width"] // 2 - 120
    y = info["screen_height"] // 2 - 120
    check((info["left"], info["top"], info["right"], info["bottom"]) == (x, y, x + 240, y + 240),
          "the Config window is not 240 x 240 at the centre")
    check(info["style"] & 0x00C80000 == 0x00C80000, "the Config window has no caption")
    check(info["client_height"] < 240, "the caption takes no room")
    check((info["max_width"], info["max_height"]) == (240, 240), "maximum tracking size")


def missing_resource(run):
    answered_box(run, "tessaloria_missing_sprite.exe", [], "Process Runtime Error",
                 "BaseSPR : Load : JPG, GIF, PNG or BMP Resource Not Found", 0x10,
                 "missing-resource.txt")


def display_change(run):
    trace = run.work / "trace-display.txt"
    trace.unlink(missing_ok=True)

    def change_display():
        # Once the frame buffer exists (the main function is drawing), the program refuses a
        # display change with a box titled like its window, and closes.
        wait_for(lambda: read_trace(trace), 60, "the first status line")
        window = run.find_window("Tessaloria")
        run.harness("post", "Tessaloria", "Tessaloria", str(0x7E))  # WM_DISPLAYCHANGE
        return [window]

    answered_box(run, "tessaloria.exe", [], "Tessaloria",
                 "Adequate Desktop Resizing or Rotation on the fly - not support.  \n"
                 "Run this program after these operations, please.", 0, "display-change.txt",
                 before_box=change_display, TESSALORIA_TRACE=windows_path(trace))


SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll", "winmm.dll",
               "shell32.dll", "gdiplus.dll", "ole32.dll", "advapi32.dll"}


def files(run):
    exe = run.exe("tessaloria.exe")
    check(run.exe("tessaloria.scr").read_bytes() == exe.read_bytes(),
          "tessaloria.scr is not a copy of tessaloria.exe")
    # Under its screen-saver name it runs as itself: a preview without parent ends at once.
    check(ended(run.start("tessaloria.scr", "/p", "abc"), 20, "tessaloria.scr /p abc") == 0,
          "tessaloria.scr /p abc: non-zero exit code")
    check(run.args.objdump, "no --objdump given")
    dump = subprocess.run([run.args.objdump, "-p", str(exe)], capture_output=True, text=True,
                          check=True).stdout
    dlls = sorted({name.lower() for name in re.findall(r"DLL Name: (\S+)", dump)})
    print("imports: " + " ".join(dlls))
    check(set(dlls) <= SYSTEM_DLLS, "imports beyond the system DLLs: %s" %
          sorted(set(dlls) - SYSTEM_DLLS))
    check("subsystem\t\t00000002" in dump.lower() or "(windows gui)" in dump.lower(),
          "not a GUI program")
    run.harness("resources", windows_path(exe))


SCENARIOS = {
    "normal": normal,
    "close": close_while_running,
    "preview": preview,
    "preview-without-parent": preview_without_parent,
    "help": help_box,
    "config": config,
    "missing-resource": missing_resource,
    "display-change": display_change,
    "files": files,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("command", choices=["start", "stop"] + sorted(SCENARIOS))
    parser.add_argument("--work", required=True)
    parser.add_argument("--bin", action="append", help="a folder of the built programs")
    parser.add_argument("--objdump")
    args = parser.parse_args()
    if args.command == "start":
        return start(args)
    if args.command == "stop":
        return stop(args)
    path = session_file(args.work)
    if not path.exists():
        print("no session: the start step did not run")
        return 1
    session = json.loads(path.read_text())
    if session.get("skip"):
        print("skipped: " + session["skip"])
        return SKIP
    try:
        SCENARIOS[args.command](Run(args, session))
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
