#!/usr/bin/env python3
"""The screensaver under the real desktop daemons, on a private X server.

    daemons.py xscreensaver|xsecurelock|mate|dialog BUILD_DIR [GONE_WITHIN]

Two monitors: Xephyr with two Xinerama heads (and two RandR monitors) inside
Xvfb, one wider than 4:3 and one taller. Each daemon is activated, watched
for WATCH seconds and deactivated:
  - each head shows the scene: its pixels are lit and change over time, out
    to all four of its edges;
  - the daemon starts one process per window it makes, no more (a relaunch
    loop shows as more);
  - exactly one process opens the sound device (ALSA's default device is a
    file here, so the process holding it open is the one that plays);
  - a second (GONE_WITHIN seconds) after deactivating no process is left.
XScreenSaver runs the built program from its programs: line; xsecurelock
and mate-screensaver run what `cmake --install` put into a DESTDIR, laid
over /usr in a private mount namespace (their hack and module directories
are fixed). "dialog" loads the installed description in
xscreensaver-settings and checks the options it makes reach the run.
Exit status 77 (skipped) when a program the check needs is not installed.
"""
import ctypes
import os
import pwd
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

WATCH = 20.0        # seconds the daemon runs the saver, at least
SLOWEST_START = 90  # seconds a slow machine may take to show the scene
GONE_AFTER = 1.0    # seconds a deactivated saver may take to end (GONE_WITHIN)
# The two monitors, side by side: a wide one and one taller than 4:3, so
# each must be filled edge to edge, not shown a 4:3 picture between bars.
HEADS = ((854, 480), (600, 480))
WIDTH, HEIGHT = sum(w for w, _ in HEADS), max(h for _, h in HEADS)
SKIP = 77


def skip(why):
    print("SKIPPED: " + why)
    sys.exit(SKIP)


class Failure(Exception):
    pass


def fail(why):
    raise Failure(why)


def need(*programs):
    for p in programs:
        if not shutil.which(p):
            skip(p + " is not installed (scripts/setup installs it)")


# XScreenSaver launches nothing as root: as root, the desktop's user is nobody.
USER = (65534, 65534) if os.geteuid() == 0 else None


def die_with_parent():
    ctypes.CDLL(None).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def as_user():
    die_with_parent()
    if USER:
        os.setgroups([])
        os.setgid(USER[1])
        os.setuid(USER[0])


class Desktop:
    """A private two-monitor X display, a private home, and the processes
    started on it (ended, group by group, when the test ends)."""

    def __init__(self, program):
        self.program = os.path.realpath(program)
        self.children = []
        self.logs = []
        self.home = tempfile.mkdtemp(prefix="dm-daemons-")
        self.audio = os.path.join(self.home, "audio.raw")
        for sub in ("config", "runtime"):
            os.makedirs(os.path.join(self.home, sub), mode=0o700)
        # ALSA's default device writes into a file: whoever holds it open
        # plays. (Without it SDL would find no device on a machine with no
        # sound card, and every run would be silent.)
        with open(os.path.join(self.home, ".asoundrc"), "w") as f:
            f.write('pcm.!default { type file slave.pcm "null" file "%s" format "raw" }\n' % self.audio)
        # The file is a pipe taken at about the pace sound plays: the null
        # device has no clock, so a plain file would grow by gigabytes.
        os.mkfifo(self.audio, 0o600)
        self.sink = os.open(self.audio, os.O_RDONLY | os.O_NONBLOCK)
        threading.Thread(target=self.take_sound, daemon=True).start()
        if USER:
            for folder, _, files in os.walk(self.home):
                for path in [folder] + [os.path.join(folder, f) for f in files]:
                    os.chown(path, *USER)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "USER": pwd.getpwuid(USER[0] if USER else os.geteuid()).pw_name,
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "XDG_RUNTIME_DIR": os.path.join(self.home, "runtime"),
            "SDL_AUDIODRIVER": "alsa",
            # No session bus started on demand: it would outlive the test.
            "DBUS_SESSION_BUS_ADDRESS": "disabled:",
            # The leak check at exit is slow and not what is timed here; the
            # other tests run with it.
            "ASAN_OPTIONS": "detect_leaks=0",
            "UBSAN_OPTIONS": os.environ.get("UBSAN_OPTIONS", ""),
        }
        outer = self.x_server(["Xvfb", "-screen", "0", "1600x600x24"], {})
        self.display = self.x_server(
            ["Xephyr", "-screen", "%dx%d" % HEADS[0], "-screen", "%dx%d" % HEADS[1], "+xinerama"],
            {"DISPLAY": outer})
        self.env["DISPLAY"] = self.display
        # Xinerama serves XScreenSaver; RandR monitors serve xsecurelock.
        for name, (w, h), x, output in (("left", HEADS[0], 0, "default"), ("right", HEADS[1], HEADS[0][0], "none")):
            self.run(["xrandr", "--setmonitor", name, "%d/169x%d/127+%d+0" % (w, h, x), output])

    def take_sound(self):
        while True:
            try:
                os.read(self.sink, 1 << 16)
            except BlockingIOError:
                pass
            except OSError:
                return
            time.sleep(0.1)

    def x_server(self, command, env):
        r, w = os.pipe()
        # -ac: the desktop's user may be another than the server's.
        self.start(command + ["-displayfd", str(w), "-nolisten", "tcp", "-noreset", "-ac"],
                   env=dict(self.env, **env), pass_fds=(w,), quiet=True, user=False)
        os.close(w)
        number = b""
        deadline = time.time() + 20
        while time.time() < deadline and not number.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                break
            number += chunk
        os.close(r)
        if not number.strip():
            fail(command[0] + " did not start")
        return ":" + number.decode().strip()

    def start(self, command, env=None, quiet=False, log=None, user=True, **kw):
        if log:
            log = os.path.join(self.home, log)
            self.logs.append(log)
        out = subprocess.DEVNULL if quiet else open(log, "w") if log else None
        p = subprocess.Popen(command, env=env or self.env, stdin=subprocess.DEVNULL, stdout=out,
                             stderr=subprocess.STDOUT if out else None, start_new_session=True,
                             preexec_fn=as_user if user else die_with_parent, **kw)
        self.children.append(p)
        return p

    def run(self, command, env=None):
        return subprocess.run(command, env=env or self.env, stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, timeout=30, preexec_fn=as_user)

    def __enter__(self):
        return self

    def __exit__(self, kind, error, trace):
        if kind is Failure:
            for log in self.logs:
                with open(log, errors="replace") as f:
                    print("--- the last lines of %s:\n%s" % (os.path.basename(log), "".join(f.readlines()[-40:])))
        self.close()

    def close(self):
        for pid in self.program_pids():
            os.kill(pid, signal.SIGKILL)
        for p in reversed(self.children):
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                    p.wait(5)
                except (ProcessLookupError, subprocess.TimeoutExpired):
                    os.killpg(p.pid, signal.SIGKILL)
        os.close(self.sink)
        shutil.rmtree(self.home, ignore_errors=True)

    # --- what is running ---
    def program_pids(self):
        """Live processes of the program on this display."""
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                if os.path.realpath("/proc/%s/exe" % entry) != self.program:
                    continue
                with open("/proc/%s/stat" % entry) as f:
                    if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                        continue  # ended, not yet reaped by its parent
                with open("/proc/%s/environ" % entry, "rb") as f:
                    # The daemon may name the screen too (":N.0").
                    ours = ("DISPLAY=" + self.display).encode()
                    if not any(v == ours or v.startswith(ours + b".") for v in f.read().split(b"\0")):
                        continue
            except OSError:
                continue
            found.append(int(entry))
        return found

    def sounding(self, pids):
        """Those of pids that hold the sound device open."""
        out = set()
        for pid in pids:
            try:
                fds = os.listdir("/proc/%d/fd" % pid)
                if any(os.readlink("/proc/%d/fd/%s" % (pid, fd)) == self.audio for fd in fds):
                    out.add(pid)
            except OSError:
                pass
        return out

    # --- what is shown ---
    def heads(self):
        """The pixels of each monitor, as rows of 32-bit pixels."""
        image = grab_screen(self.display)
        stride = len(image) // HEIGHT
        return [[image[y * stride + 4 * x0:y * stride + 4 * (x0 + w)] for y in range(h)]
                for (w, h), x0 in zip(HEADS, (0, HEADS[0][0]))]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_char)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


def grab_screen(display):
    """The root window's pixels (what the monitors show) through Xlib; a
    screen dump tool would trip over the saver's windows coming and going."""
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XGetImage.restype = ctypes.POINTER(XImage)
    x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                            ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x.XOpenDisplay(display.encode())
    if not dpy:
        fail("cannot open display " + display)
    try:
        image = x.XGetImage(dpy, x.XDefaultRootWindow(dpy), 0, 0, WIDTH, HEIGHT, 0xFFFFFFFF, 2)
        if not image or image.contents.bits_per_pixel != 32:
            fail("cannot read the screen's pixels")
        data = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * HEIGHT)
        ctypes.CDLL("libc.so.6").free(image.contents.data)
        ctypes.CDLL("libc.so.6").free(image)
        return data
    finally:
        x.XCloseDisplay(dpy)


def lit(head, floor=8):
    """Share of pixels that are not black (brighter than floor)."""
    n = sum(sum(1 for i in range(0, len(row), 4) if max(row[i:i + 3]) > floor) for row in head[::4])
    return n / (len(head[0]) // 4 * len(head[::4]))


def changed(a, b):
    """Share of pixels that differ between two pictures of a head."""
    n = 0
    for ra, rb in zip(a[::2], b[::2]):
        if ra != rb:
            n += sum(1 for i in range(0, len(ra), 4) if ra[i:i + 3] != rb[i:i + 3])
    return n / (len(a[0]) // 4 * len(a[::2]))


def edges_lit(head):
    """The least lit of the head's four edge strips (a twentieth of its width
    or height each): low where the picture stops short of an edge. A scene's
    far shadows may be very dark; bars are black."""
    h, w = len(head), len(head[0]) // 4
    sw, sh = max(1, w // 20), max(1, h // 20)
    strips = [[row[:4 * sw] for row in head], [row[4 * (w - sw):] for row in head], head[:sh], head[h - sh:]]
    return min(lit(strip, floor=2) for strip in strips)


def save_ppm(path, head):
    w, h = len(head[0]) // 4, len(head)
    with open(path, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (w, h))
        for row in head:
            f.write(b"".join(bytes((row[i + 2], row[i + 1], row[i])) for i in range(0, len(row), 4)))


def watch(desk, name, expected, deactivate):
    """Watches the activated saver for WATCH seconds, and on until both heads
    have shown the scene (a slow machine may take long to start it), then
    deactivates it and checks what the module docstring lists."""
    seen, sounding, pictures = set(), set(), []
    shown, filled = [False, False], [False, False]
    start = time.time()
    next_picture = start + 4
    # (Past WATCH, a relaunch loop has failed already: no need to wait on.)
    # (The splash alone lights a head and changes it: a slow start is watched
    # on until the scene itself has filled each head.)
    while time.time() - start < WATCH or (not all(shown + filled) and time.time() - start < SLOWEST_START and
                                          len(seen) <= expected):
        pids = desk.program_pids()
        seen.update(pids)
        sounding |= desk.sounding(pids)
        if time.time() >= next_picture:
            pictures.append(desk.heads())
            next_picture = time.time() + 2
            if len(pictures) > 1:
                for i in range(2):
                    shown[i] = shown[i] or (lit(pictures[-1][i]) >= 0.25 and
                                            changed(pictures[-2][i], pictures[-1][i]) >= 0.005)
                    filled[i] = filled[i] or edges_lit(pictures[-1][i]) >= 0.5
        time.sleep(0.05)
    watched = time.time() - start
    running = desk.program_pids()
    deactivate()
    stopped = time.time()
    left = desk.program_pids()
    while left and time.time() - stopped < 10:
        time.sleep(0.05)
        left = desk.program_pids()
    gone = time.time() - stopped

    problems = []
    for i in range(2):
        print("head %d: %s" % (i, "shows the scene" if shown[i] else "does not show the scene"))
        if not shown[i]:
            problems.append("head %d does not show the scene (its last picture: %s-head%d.ppm)" % (i, name, i))
            save_ppm("%s-head%d.ppm" % (name, i), pictures[-1][i])
        elif not filled[i]:
            problems.append("head %d (%dx%d) is not filled to its edges (its last picture: %s-head%d.ppm)"
                            % (i, HEADS[i][0], HEADS[i][1], name, i))
            save_ppm("%s-head%d.ppm" % (name, i), pictures[-1][i])
    print("watched for %.0f s: %d processes started (%d running at the end), expected %d"
          % (watched, len(seen), len(running), expected))
    if len(seen) != expected:
        problems.append("%d processes started in %.0f s, not %d" % (len(seen), watched, expected))
    print("processes that opened the sound device: %d" % len(sounding))
    if len(sounding) != 1:
        problems.append("%d processes opened the sound device, not 1" % len(sounding))
    print("all ended %.1f s after deactivating" % gone if not left else "%d still running after 10 s" % len(left))
    if gone > GONE_AFTER:
        problems.append("processes still running %g s after deactivating" % GONE_AFTER)
    if problems:
        fail("; ".join(problems))
    print("passed")


def wait_for(check, seconds, what):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if check():
            return
        time.sleep(0.2)
    fail(what)


def destdir_install(build, desk_home):
    """`cmake --install` of the build into a DESTDIR with prefix /usr."""
    dest = os.path.join(desk_home, "dest")
    r = subprocess.run(["cmake", "--install", build, "--prefix", "/usr"], env=dict(os.environ, DESTDIR=dest),
                       capture_output=True, text=True)
    if r.returncode != 0:
        fail("cmake --install failed:\n" + r.stdout + r.stderr)
    return dest


def installed_over_usr(build):
    """Installs the build into a DESTDIR and runs this test again in a private
    mount namespace where that tree lies over /usr, as if installed there
    (the daemons' hack and entry directories are fixed). Returns the DESTDIR
    in the namespace."""
    if os.environ.get("DM_OVER_USR"):
        return os.environ["DM_OVER_USR"]
    probe = subprocess.run(["unshare", "-m", "true"], capture_output=True)
    if probe.returncode != 0:
        skip("cannot make a private mount namespace to lay the installed tree over /usr (needs root): "
             + probe.stderr.decode().strip())
    scratch = tempfile.mkdtemp(prefix="dm-dest-")
    os.chmod(scratch, 0o755)
    dest = destdir_install(build, scratch)
    script = 'mount -t overlay overlay -o "lowerdir=$1/usr:/usr" /usr && shift && exec "$@"'
    r = subprocess.run(["unshare", "-m", "sh", "-c", script, "sh", dest, sys.executable] + sys.argv,
                       env=dict(os.environ, DM_OVER_USR=dest))
    shutil.rmtree(scratch, ignore_errors=True)
    sys.exit(r.returncode)


# --- the daemons ---

def xscreensaver(build):
    need("Xvfb", "Xephyr", "xrandr", "xscreensaver", "xscreensaver-command")
    with Desktop(os.path.join(build, "duskmoor")) as desk:
        with open(os.path.join(desk.home, ".xscreensaver"), "w") as f:
            f.write("mode: one\nselected: 0\ntimeout: 1:00:00\ncycle: 0:00:00\nlock: False\nfade: False\n"
                    "unfade: False\nsplash: False\ndpmsEnabled: False\ngrabDesktopImages: False\n"
                    'programs: "Duskmoor" %s -root \\n\n' % desk.program)
        desk.start(["xscreensaver", "--no-splash", "--verbose"], log="xscreensaver.log")
        wait_for(lambda: desk.run(["xscreensaver-command", "-version"]).returncode == 0, 20,
                 "xscreensaver did not start")
        desk.run(["xscreensaver-command", "-activate"])
        watch(desk, "xscreensaver", 2, lambda: desk.run(["xscreensaver-command", "-deactivate"]))


def xsecurelock(build):
    need("Xvfb", "Xephyr", "xrandr", "xsecurelock")
    with Desktop(os.path.join(build, "duskmoor")) as desk:
        dest = destdir_install(build, desk.home)
        module = os.path.join(dest, "usr/libexec/xsecurelock/saver_duskmoor")
        desk.program = os.path.realpath(os.path.join(dest, "usr/lib/duskmoor/duskmoor"))
        # Locking is activating; xsecurelock is unlocked by ending it, which
        # ends its saver modules.
        lock = desk.start(["xsecurelock"], env=dict(desk.env, XSECURELOCK_SAVER=module), log="xsecurelock.log")
        watch(desk, "xsecurelock", 2, lambda: lock.send_signal(signal.SIGTERM))


def mate(build):
    need("Xvfb", "Xephyr", "xrandr", "mate-screensaver", "mate-screensaver-command", "dbus-run-session",
         "gsettings", "unshare")
    installed_over_usr(build)
    with Desktop("/usr/lib/duskmoor/duskmoor") as desk:
        env = dict(desk.env, GSETTINGS_BACKEND="keyfile", NO_AT_BRIDGE="1")
        bus = os.path.join(desk.home, "bus")
        # The installed entry, chosen as the one saver; no lock, so
        # deactivating needs no password.
        setup = ("gsettings set org.mate.screensaver mode single && "
                 "gsettings set org.mate.screensaver themes \"['screensavers-duskmoor']\" && "
                 "gsettings set org.mate.screensaver lock-enabled false && "
                 'echo "$DBUS_SESSION_BUS_ADDRESS" >"%s" && exec mate-screensaver --no-daemon --debug' % bus)
        desk.start(["dbus-run-session", "--", "sh", "-c", setup], env=env, log="mate-screensaver.log")
        wait_for(lambda: os.path.exists(bus) and os.path.getsize(bus) > 0, 20, "no session bus")
        with open(bus) as f:
            env["DBUS_SESSION_BUS_ADDRESS"] = f.read().strip()
        command = lambda *args: desk.run(["mate-screensaver-command"] + list(args), env=env)
        wait_for(lambda: command("--query").returncode == 0, 20, "mate-screensaver did not start")
        command("--activate")
        # It makes one window per monitor that GTK reports (here one over
        # both heads, as it finds no RandR outputs for them) and runs the
        # saver once in each.
        time.sleep(2)
        with open(os.path.join(desk.home, "mate-screensaver.log"), errors="replace") as f:
            windows = re.findall(r"Creating (\d+) windows", f.read())
        if not windows:
            fail("mate-screensaver made no windows")
        watch(desk, "mate", int(windows[-1]), lambda: command("--deactivate"))


def dialog(build):
    need("Xvfb", "Xephyr", "xrandr", "xscreensaver-settings", "unshare")
    installed_over_usr(build)
    options = ["--scene=1", "--clouds=off", "--rain=off", "--sound=off", "--bats=40", "--mode=640x480x16"]
    with Desktop("/usr/lib/duskmoor/duskmoor") as desk:
        # The options as xscreensaver-settings writes them: it rebuilds the
        # command line from the description's widgets, dropping what they
        # do not know.
        with open(os.path.join(desk.home, ".xscreensaver"), "w") as f:
            f.write('mode: one\nselected: 0\nsplash: False\nprograms: "Duskmoor" duskmoor -root %s \\n\n'
                    % " ".join(options))
        log = os.path.join(desk.home, "settings.log")
        desk.start(["xscreensaver-settings", "--debug"], log="settings.log")

        def previewing():
            with open(log, errors="replace") as f:
                text = f.read()
            return "reading /usr/share/xscreensaver/config/duskmoor.xml" in text and re.search(
                r"duskmoor\.xml.*\n(.*\n)*.*scheduling preview", text)
        wait_for(previewing, 30, "xscreensaver-settings did not read the installed description")
        with open(log, errors="replace") as f:
            text = f.read()
        if "WARNING: duskmoor" in text:
            fail("the description does not know an option: " + re.search(r"WARNING: duskmoor.*", text).group(0))
        after = text[text.index("duskmoor.xml"):]
        command = re.search(r'scheduling preview "([^"]*)"', after).group(1).split()
        print("the dialog's command line: " + " ".join(command))
        missing = [o for o in options if o not in command]
        if missing:
            fail("the dialog dropped " + " ".join(missing))
        # Its preview runs the installed program with them, which takes them.
        wait_for(desk.program_pids, 30, "the preview did not start the program")
        sounding = set()
        for _ in range(50):
            sounding |= desk.sounding(desk.program_pids())
            time.sleep(0.1)
        pids = desk.program_pids()
        if not pids:
            fail("the preview's program ended: it did not take the options")
        with open("/proc/%d/cmdline" % pids[0], "rb") as f:
            argv = f.read().decode().split("\0")
        print("the preview runs: " + " ".join(argv))
        if [o for o in options if o not in argv]:
            fail("the preview's program was not given the options")
        if sounding:
            fail("--sound=off did not keep the preview silent")
        print("passed")


def main():
    global GONE_AFTER
    if len(sys.argv) not in (3, 4) or sys.argv[1] not in ("xscreensaver", "xsecurelock", "mate", "dialog"):
        print(__doc__)
        sys.exit(2)
    build = os.path.realpath(sys.argv[2])
    if len(sys.argv) == 4:
        GONE_AFTER = float(sys.argv[3])
    try:
        {"xscreensaver": xscreensaver, "xsecurelock": xsecurelock, "mate": mate, "dialog": dialog}[sys.argv[1]](build)
    except Failure as e:
        print("FAILED: %s" % e)
        sys.exit(1)


if __name__ == "__main__":
    main()
