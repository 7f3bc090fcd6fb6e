"""A desktop of the tests' own, on which the built program runs as a user runs it.

Xvfb numbers its display itself (-displayfd), so no other server can answer for it, and keeps
its state when its last client leaves (-noreset), as between the checks for openbox; openbox
manages the windows as a desktop's window manager would; a D-Bus session carries the
accessibility bus, through which the tests read what a screen reader reads (the texts of the
windows on the screen), while every click and key goes through the X server as a user's does.
"""

import ctypes
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time


def _ends_with_us():
    """In the child before its program starts: it is told to end when the tests' process dies,
    however that dies, so that no display or bus of a killed run stays behind."""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


class Desktop:
    def __init__(self):
        self._processes = []
        # A home and a runtime folder of its own: the accessibility bus's launcher puts its socket
        # there, which would otherwise be one fixed path in the caller's home, shared with every
        # other run and program of the same user, and left behind.
        self._home = tempfile.mkdtemp(prefix="kolvarin-e2e-home-")
        runtime = os.path.join(self._home, "runtime")
        os.mkdir(runtime, 0o700)
        own = dict(HOME=self._home, XDG_RUNTIME_DIR=runtime,
                   XDG_CONFIG_HOME=os.path.join(self._home, ".config"),
                   XDG_CACHE_HOME=os.path.join(self._home, ".cache"),
                   XDG_DATA_HOME=os.path.join(self._home, ".local", "share"))
        base = dict(os.environ, **own)
        read_end, write_end = os.pipe()
        server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), env=base, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True, preexec_fn=_ends_with_us)
        os.close(write_end)
        self._processes.append(server)
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()
        if not number:
            self.close()
            raise RuntimeError("Xvfb did not start")
        bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=base,
            start_new_session=True, preexec_fn=_ends_with_us)
        self._processes.append(bus)
        address = bus.stdout.readline().strip()
        bus.stdout.close()
        self.env = dict(base, DISPLAY=":" + number, DBUS_SESSION_BUS_ADDRESS=address,
                        QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", NO_AT_BRIDGE="0")
        for name in ("QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "WAYLAND_DISPLAY"):
            self.env.pop(name, None)
        # The reader below talks to this desktop's buses, and only to them.
        os.environ.update(own, DISPLAY=self.env["DISPLAY"], DBUS_SESSION_BUS_ADDRESS=address)
        self._start_window_manager()

    def _start_window_manager(self):
        """openbox, up within a third of a second as a rule; seen once in a two-core run not to
        be up after 10 s. The tests' own tool, not what they judge: it is started once more, and
        what it said is shown."""
        managed = lambda: b"window id" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
            capture_output=True).stdout
        for attempt in (1, 2):
            with tempfile.TemporaryFile() as errors:
                manager = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL,
                                           stderr=errors, start_new_session=True,
                                           preexec_fn=_ends_with_us)
                self._processes.append(manager)
                try:
                    self.wait_for(managed, 10, "openbox to start")
                    return
                except AssertionError:
                    errors.seek(0)
                    said = errors.read().decode(errors="replace").strip()
            print("openbox not up after 10 s (attempt %d, %s)%s" % (
                attempt, "still running" if manager.poll() is None
                else "ended with status %d" % manager.returncode, ": " + said if said else ""))
            self._processes.remove(manager)
            try:
                os.killpg(manager.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            manager.wait(10)
        self.close()
        raise AssertionError("waited 10 s for openbox to start, twice")

    def close(self):
        # Each started in a session of its own: the services the bus started go with it.
        for process in reversed(self._processes):
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            process.wait(10)
        self._processes = []
        shutil.rmtree(self._home, ignore_errors=True)

    @staticmethod
    def wait_for(condition, seconds, what):
        deadline = time.monotonic() + seconds
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError("waited %g s for %s" % (seconds,
                                                            what() if callable(what) else what))
            time.sleep(0.02)

    def xdotool(self, *arguments, check=True):
        result = subprocess.run(["xdotool", *arguments], env=self.env, capture_output=True,
                                text=True, timeout=30)
        if check and result.returncode != 0:
            raise AssertionError("xdotool %s: %s" % (" ".join(arguments), result.stderr))
        return result.stdout.split()

    def visible_windows(self, pid, name="."):
        return [int(w) for w in self.xdotool("search", "--onlyvisible", "--pid", str(pid),
                                             "--name", name, check=False)]

    def describe(self, window):
        """A window as a test failure names it: its id, its title, and whether it is mapped."""
        if window is None:
            return "none"
        name = self.xdotool("getwindowname", str(window), check=False)
        state = subprocess.run(["xwininfo", "-id", str(window)], env=self.env,
                               capture_output=True, text=True, timeout=30).stdout
        mapped = re.search(r"Map State: (\w+)", state)
        return "%d %r (%s)" % (window, " ".join(name), mapped.group(1) if mapped else "gone")

    def is_popup(self, window):
        """Whether the window is a pop-up (a list, a menu) that no window manager frames."""
        state = subprocess.run(["xwininfo", "-id", str(window)], env=self.env,
                               capture_output=True, text=True, timeout=30).stdout
        return "Override Redirect State: yes" in state

    def active_window(self):
        found = self.xdotool("getactivewindow", check=False)
        return int(found[0]) if found else None

    def activate(self, window):
        self.xdotool("windowactivate", "--sync", str(window), check=False)

    def top_level(self, window):
        """The child of the root window that holds the window: the frame the window manager put
        around it."""
        while True:
            tree = subprocess.run(["xwininfo", "-tree", "-id", str(window)], env=self.env,
                                  capture_output=True, text=True, timeout=30).stdout
            root = re.search(r"Root window id: (0x[0-9a-f]+)", tree)
            parent = re.search(r"Parent window id: (0x[0-9a-f]+)", tree)
            if not root or not parent or parent.group(1) == root.group(1):
                return window
            window = int(parent.group(1), 16)

    def covers(self, window, x, y):
        """Whether the window is the one on top at that point of its client area; the pointer is
        moved there."""
        self.xdotool("mousemove", "--window", str(window), str(x), str(y))
        found = dict(line.split("=", 1) for line in
                     self.xdotool("getmouselocation", "--shell", check=False) if "=" in line)
        return int(found.get("WINDOW", "0")) == self.top_level(window)

    def click(self, window, x, y):
        """A left click at a point of the window's client area."""
        self.xdotool("mousemove", "--window", str(window), str(x), str(y), "click", "1")

    def click_on_screen(self, x, y):
        self.xdotool("mousemove", str(x), str(y), "click", "1")

    def keys(self, *keys):
        self.xdotool("key", "--clearmodifiers", *keys)

    def type(self, text):
        self.xdotool("type", "--delay", "4", "--clearmodifiers", text)


class ScreenReader:
    """What the accessibility bus tells of a program's windows, as a screen reader hears it."""

    def __init__(self):
        import pyatspi  # only once the desktop's bus is in the environment
        self._atspi = pyatspi

    def _application(self, pid):
        desktop = self._atspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            application = desktop.getChildAtIndex(index)
            try:
                if application is not None and application.get_process_id() == pid:
                    return application
            except Exception:  # an application that has just gone
                continue
        return None

    def _each_window(self, pid, read):
        """`read` of each showing top-level window of the process; a window that has just gone
        is left out."""
        application = self._application(pid)
        if application is None:
            return []
        found = []
        for index in range(application.childCount):
            window = application.getChildAtIndex(index)
            try:
                if window is not None and window.getState().contains(self._atspi.STATE_SHOWING):
                    found.append(read(window))
            except Exception:
                continue
        return found

    def windows(self, pid):
        """Each showing top-level window of the process: its name and its texts, in order."""
        return self._each_window(pid, lambda window: (window.name, self._texts(window)))

    def described(self, pid):
        """Each showing top-level window of the process as a screen reader announces it: its role
        and name, and for each control in it its role, its name, and the roles of what it is the
        label of."""
        def describe(window):
            controls, stack = [], [window]
            while stack:
                accessible = stack.pop()
                for index in range(accessible.childCount):
                    child = accessible.getChildAtIndex(index)
                    if child is None:
                        continue
                    labels = [relation.getTarget(0).getRoleName()
                              for relation in child.getRelationSet()
                              if relation.getRelationType() == self._atspi.RELATION_LABEL_FOR
                              and relation.getNTargets() > 0]
                    controls.append((child.getRoleName(), child.name, labels))
                    stack.append(child)
            return window.getRoleName(), window.name, controls
        return self._each_window(pid, describe)

    def _texts(self, accessible):
        texts = []
        for index in range(accessible.childCount):
            child = accessible.getChildAtIndex(index)
            if child is None:
                continue
            if child.getRole() == self._atspi.ROLE_LABEL and child.name:
                texts.append(child.name)
            texts.extend(self._texts(child))
        return texts

    def _showing(self, pid, role):
        """Each showing accessible of that role in the process's windows."""
        application = self._application(pid)
        stack = [application] if application is not None else []
        while stack:
            accessible = stack.pop()
            for index in range(accessible.childCount):
                child = accessible.getChildAtIndex(index)
                if child is None:
                    continue
                if child.getRole() == role and child.getState().contains(
                        self._atspi.STATE_SHOWING):
                    yield child
                stack.append(child)

    def lists(self, pid):
        """Each showing drop-down list of the process: what it shows (its chosen item), and
        whether it is dropped down."""
        return [(self._shown_text(combo), combo.getState().contains(self._atspi.STATE_EXPANDED))
                for combo in self._showing(pid, self._atspi.ROLE_COMBO_BOX)]

    def _shown_text(self, combo):
        """A list's chosen item: its text where it offers one, else its name."""
        try:
            text = combo.queryText()
            return text.getText(0, text.characterCount)
        except NotImplementedError:
            return combo.name

    def button_centre(self, pid, name):
        """The centre on the screen of a showing button of that name, or None."""
        for button in self._showing(pid, self._atspi.ROLE_PUSH_BUTTON):
            if button.name == name:
                box = button.queryComponent().getExtents(self._atspi.DESKTOP_COORDS)
                return box.x + box.width // 2, box.y + box.height // 2
        return None
