"""The setup program's and the uninstaller's first pages under wine, read as user32 tells any other
program (kolvarin_window_texts.exe), on the display and in the wine prefix it is run with:

    setup_pages.py WINDOW_TEXTS language SETUP
    setup_pages.py WINDOW_TEXTS uninstaller UNINSTALLER

The setup program's language window, shown before any install, is in Japanese. The uninstaller
of an install (a silent one is enough) asks no language again and names its button in full-width
katakana."""

import subprocess
import sys
import time

from window_texts import WindowTexts

WINDOW_TEXTS, MODE, PROGRAM = sys.argv[1:4]
LANGUAGE_TITLE = "言語の選択 / Language"
UNINSTALL_BUTTON = "アンインストール(&U)"


class Windows(WindowTexts):
    def __init__(self):
        # The setup program, and the uninstaller, which runs as a copy of itself in the
        # temporary folder, named Un.exe (Au_.exe by older versions of the installer system).
        super().__init__(WINDOW_TEXTS,
                         ("-setup.exe", "\\Un.exe", "\\Au_.exe", "\\uninstall.exe"))

    def wait_for(self, condition, what, seconds=60):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            for window in self.read():
                if condition(window):
                    return window
            time.sleep(0.2)
        sys.exit("FAILED: waited %d s for %s; saw %r" % (seconds, what, self.read()))


def click(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)


def cancel(windows, process, title, button):
    """Clicks the window's button and waits for the program to end. A click that came before the
    window took input (seen once in CI, on a loaded machine) is made again, and said."""
    for attempt in range(3):
        window = next((w for w in windows.read() if w["title"] == title), None)
        if window is not None and button in window["buttons"]:
            click(*window["buttons"][button])
        try:
            process.wait(10)
            return
        except subprocess.TimeoutExpired:
            print("still running 10 s after the click on %s (attempt %d)" % (button, attempt + 1))
    process.kill()
    sys.exit("FAILED: %s did not end the program" % button)


def language(windows):
    setup = subprocess.Popen(["wine", PROGRAM], stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    language = windows.wait_for(lambda w: w["title"] == LANGUAGE_TITLE, "the language window")
    if not any("言語を選んでください" in label for label in language["labels"]):
        sys.exit("FAILED: the language window says %r" % language["labels"])
    print("the setup program's language window: %r, %r" % (language["title"],
                                                          language["labels"]))
    cancel(windows, setup, LANGUAGE_TITLE, "Cancel")


def uninstaller(windows):
    uninstaller = subprocess.Popen(["wine", PROGRAM], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
    page = windows.wait_for(lambda w: w["buttons"], "the uninstaller's first page")
    if page["title"] == LANGUAGE_TITLE:
        sys.exit("FAILED: the uninstaller asks for the language again")
    if UNINSTALL_BUTTON not in page["buttons"]:
        sys.exit("FAILED: the uninstaller's buttons read %r" % list(page["buttons"]))
    print("the uninstaller, in the language chosen at install: %r, buttons %r" % (
        page["title"], list(page["buttons"])))
    cancel(windows, uninstaller, page["title"], "キャンセル")


windows = Windows()
{"language": language, "uninstaller": uninstaller}[MODE](windows)
windows.close()
