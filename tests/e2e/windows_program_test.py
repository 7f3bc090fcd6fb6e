"""The Windows program under wine, in a wine prefix of its own, on a display of its own.

    windows_program_test.py KOLVARIN_EXE WINDOW_TEXTS_EXE PLAIN_MODEL [unittest arguments]
"""

import os
import shutil
import subprocess
import sys
import unittest

import cases
from desktop import Desktop
from program import Program
from window_texts import WindowTexts

PROGRAM, WINDOW_TEXTS, PLAIN_MODEL = sys.argv[1], sys.argv[2], sys.argv[3]
WINE_HELPERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                            "lib", "wine.bash")


class WindowsProgram(Program):
    def path_for(self, path):
        return "Z:" + path.replace("/", "\\")


class ProgramWindows(WindowTexts):
    """The windows of kolvarin.exe, as the cases read them."""

    def windows(self, pid):
        return [(window["title"], window["labels"]) for window in self.read()]

    def lists(self, pid):
        return [shown for window in self.read() for shown in window["lists"]]

    def button_centre(self, pid, name):
        for window in self.read():
            if name in window["buttons"]:
                return window["buttons"][name]
        return None


class WindowsProgramTest(cases.ProgramCases, unittest.TestCase):
    plain_model = PLAIN_MODEL
    # wine's own teardown adds about a second.
    exit_within = 5.5

    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop()
        prefix = subprocess.run(
            ["bash", "-c", 'source "$1"; start_wine; echo "$WINEPREFIX"', "-", WINE_HELPERS],
            env=cls.desktop.env, check=True, capture_output=True, text=True).stdout.strip()
        cls.env = dict(cls.desktop.env, WINEPREFIX=prefix, WINEDEBUG="-all",
                       LANG="ja_JP.UTF-8", LC_ALL="ja_JP.UTF-8")
        cls.reader = ProgramWindows(WINDOW_TEXTS, env=cls.env)

    @classmethod
    def tearDownClass(cls):
        cls.reader.close()
        subprocess.run(["wineserver", "-k"], env=cls.env, check=False)
        shutil.rmtree(cls.env["WINEPREFIX"], True)
        cls.desktop.close()

    def start_program(self):
        return WindowsProgram(self.desktop, ["wine", PROGRAM], env=self.env)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=2)
