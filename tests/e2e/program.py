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

    def _open_dialog(self, button, title):
        """Clicks the button until its dialog is up, and then has it take the focus. A click that
        came while the program still put the last dialog away is lost, as a user's would be, and
        a user clicks again, but only on the button: a dialog that came up late meanwhile covers
        it, and a click there would land in the dialog. A dialog the window manager shows without
        the focus is clicked."""
        dialogs = lambda: [w for w in self.own_windows("^%s$" % title) if w != self.window]
        for attempt in (1, 2, 3):
            self.desktop.activate(self.window)
            if attempt == 1 or self.desktop.covers(self.window, *button):
                self.desktop.click(self.window, *button)
            try:
                dialog = Desktop.wait_for(dialogs, 15, lambda: "the dialog '%s'; seen: %r"
                                          % (title, self.own_windows()))[0]
                break
            except AssertionError:
                if attempt == 3:
                    raise
                print("the dialog '%s' did not come up after a click; clicked again" % title)
        def focused():
            if self.desktop.active_window() == dialog:
                return True
            self.desktop.activate(dialog)  # as a user clicks on a dialog shown without the focus
            return False
        Desktop.wait_for(focused, 10, lambda: "the dialog %s to take the focus; active: %s; the "
                         "program's windows: %s" % (
                             self.desktop.describe(dialog),
                             self.desktop.describe(self.desktop.active_window()),
                             ", ".join(map(self.desktop.describe, self.own_windows()))))
        return dialog

    def _confirm_path(self, button, title, path):
        dialog = self._open_dialog(button, title)
        # Whatever the name box proposes is replaced.
        self.desktop.keys("ctrl+a")
        self.desktop.type(self.path_for(path))
        # One Enter accepts a typed path, whether or not the completion list shows.
        self.desktop.keys("Return")
        # The dialog gone, and the pop-ups it showed with it (its completion list), so that the
        # next click goes to the window below; a progress window or a message may come next.
        left = lambda: [w for w in self.own_windows() if w != self.window and (
            w == dialog or self.desktop.is_popup(w))]
        Desktop.wait_for(lambda: not left(), 20,
                         lambda: "the dialog '%s' to close after one Enter; seen: %s" % (
                             title, ", ".join(map(self.desktop.describe, self.own_windows()))))

    def choose_files(self, data, definition):
        self._confirm_path(DATA_BUTTON, self.open_title, data)
        self._confirm_path(DEFINITION_BUTTON, self.open_title, definition)

    def choose_method(self, method, reader):
        """The click gives the list the focus and drops it down, Escape folds it up again, Home
        takes the first item ("sas->csv") and Down the next ("sas->spss"), until `reader` (the
        platform's screen reader) says the list shows the method. On a busy machine the click's
        release may land in the dropped list and fold it up before it is seen, and an Escape may
        come before the list takes the keyboard: each is done again, as a user would."""
        dropped = lambda: any(down for _, down in reader.lists(self.process.pid))
        shows = lambda: [text for text, _ in reader.lists(self.process.pid)]
        for attempt in (1, 2, 3):
            self.desktop.activate(self.window)
            self.desktop.click(self.window, *METHOD_LIST)
            try:
                Desktop.wait_for(dropped, 5, "the method list to drop down")
                for escape in (1, 2, 3):
                    self.desktop.keys("Escape")
                    try:
                        Desktop.wait_for(lambda: not dropped(), 5, "the method list to fold up")
                        break
                    except AssertionError:
                        if escape == 3:
                            raise
                        print("the method list did not fold up after Escape; pressed again")
                self.desktop.keys("Home", *(["Down"] if method == "sas->spss" else []))
                Desktop.wait_for(lambda: method in shows(), 10,
                                 lambda: "the method list to show %s; it shows %r"
                                 % (method, shows()))
                return
            except AssertionError as seen:
                if attempt == 3:
                    raise
                print("%s; the list is chosen again" % seen)

    def press_convert(self, output):
        """Presses "変換" and names the output in the save dialog; returns when it has closed,
        the moment the conversion starts."""
        self._confirm_path(CONVERT_BUTTON, self.save_title, output)
        return time.monotonic()

    def close_main_window(self):
        """Alt+F4 on the main window through the window manager; returns the moment right before
        the keys were sent. A close the program heard takes its window off the screen at once,
        whatever it does. One that came while a dialog that has just gone still held the window
        (Qt drops a close then, on a busy machine for a moment longer) leaves it there: the keys
        are sent again, as a user presses them again, and the time counts from the close heard."""
        def focused():
            if self.desktop.active_window() == self.window:
                return True
            self.desktop.activate(self.window)
            return False
        for attempt in (1, 2, 3):
            # The window manager sends Alt+F4's close to the window that has the focus.
            Desktop.wait_for(focused, 10, lambda: "the main window to take the focus; active: %r"
                             % self.desktop.active_window())
            sent = time.monotonic()
            self.desktop.keys("alt+F4")
            try:
                Desktop.wait_for(lambda: self.process.poll() is not None
                                 or self.window not in self.own_windows(), 5,
                                 "the main window to leave the screen")
                return sent
            except AssertionError:
                if attempt == 3:
                    return sent  # judged by the caller, which waits for the end
                print("the main window still showed 5 s after Alt+F4; pressed again")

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
