"""The built program, started and driven as a user drives it: clicks at the places the window's
design gives its buttons, keys typed into its real file dialogs, Alt+F4 through the window
manager. Its process's life and its files are judged from outside: the exit status, the time it
took, the bytes on the disk."""

import os
import subprocess
import time

from desktop import Desktop

# The main window's buttons and list, by their centres in the window's client area (96 dpi).
DATA_BUTTON = (284, 20)
DEFINITION_BUTTON = (284, 52)
CONVERT_BUTTON = (284, 84)
METHOD_LIST = (180, 82)

MAIN_TITLE = "kolvarin ver0.1"


class Program:
    """One run of the program. `command` starts it; `open_title` and `save_title` name the file
    dialogs as the toolkit shows them; `path_for` turns a test's path into what the user types."""

    open_title = "開く"
    save_title = "名前を付けて保存"

    def __init__(self, desktop, command, env=None):
        self.desktop = desktop
        self.process = subprocess.Popen(command, env=env or desktop.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = Desktop.wait_for(
            lambda: self.own_windows("^%s$" % MAIN_TITLE.replace(".", r"\.")), 60,
            "the main window")[0]
        self.desktop.activate(self.window)

    def own_windows(self, name="."):
        return self.desktop.visible_windows(self.process.pid, name)

    def path_for(self, path):
        return path

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(10)

    def _wait_for_dialog(self, title, seconds=20):
        def dialog():
            active = self.desktop.active_window()
            if active is not None and active != self.window and active in self.own_windows(
                    "^%s$" % title):
                return active
            return None
        return Desktop.wait_for(dialog, seconds, "the dialog '%s'" % title)

    def _confirm_path(self, title, path):
        dialog = self._wait_for_dialog(title)
        # Whatever the name box proposes is replaced.
        self.desktop.keys("ctrl+a")
        self.desktop.type(self.path_for(path))
        # One Enter accepts a typed path, whether or not the completion list shows.
        self.desktop.keys("Return")
        Desktop.wait_for(lambda: dialog not in self.own_windows(), 20,
                         "the dialog '%s' to close after one Enter" % title)

    def choose_files(self, data, definition):
        self.desktop.activate(self.window)
        self.desktop.click(self.window, *DATA_BUTTON)
        self._confirm_path(self.open_title, data)
        self.desktop.activate(self.window)
        self.desktop.click(self.window, *DEFINITION_BUTTON)
        self._confirm_path(self.open_title, definition)

    def choose_method(self, method):
        """From a list with nothing chosen yet, as at the start: each Down moves one item on,
        the first reaching "sas->csv", the second "sas->spss"."""
        self.desktop.activate(self.window)
        # The click gives the list the focus and drops it down, a window of its own; Escape folds
        # it up again. The keys then reach the program before anything the test does next.
        before = set(self.own_windows())
        self.desktop.click(self.window, *METHOD_LIST)
        Desktop.wait_for(lambda: set(self.own_windows()) - before, 10,
                         "the method list to drop down")
        self.desktop.keys("Escape")
        Desktop.wait_for(lambda: not set(self.own_windows()) - before, 10,
                         "the method list to fold up")
        self.desktop.keys(*["Down"] * (1 if method == "sas->csv" else 2))

    def press_convert(self, output):
        """Presses "変換" and names the output in the save dialog; returns when it has closed,
        the moment the conversion starts."""
        self.desktop.activate(self.window)
        self.desktop.click(self.window, *CONVERT_BUTTON)
        self._confirm_path(self.save_title, output)
        return time.monotonic()

    def close_main_window(self):
        """Alt+F4 on the main window through the window manager; returns the moment right before
        the keys were sent."""
        self.desktop.activate(self.window)
        sent = time.monotonic()
        self.desktop.keys("alt+F4")
        return sent

    def wait_for_exit(self, seconds, since):
        """The exit status and the seconds from `since` to the end, or None when it did not end
        within `seconds` of now."""
        try:
            status = self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            return None, time.monotonic() - since
        return status, time.monotonic() - since


def folder_state(folder):
    """Every name in the folder with its bytes (or its kind when it is no regular file)."""
    state = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.isfile(path) and not os.path.islink(path) and os.path.getsize(path) < 1 << 20:
            with open(path, "rb") as file:
                state[name] = file.read()
        else:
            state[name] = "<%d bytes>" % os.lstat(path).st_size
    return state
