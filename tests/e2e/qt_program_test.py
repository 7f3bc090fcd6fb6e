"""The Qt program, built as users get it, under Xvfb with openbox.

    qt_program_test.py PROGRAM PLAIN_MODEL [unittest arguments]
"""

import sys
import unittest

import cases
from desktop import Desktop, ScreenReader
from program import DATA_BUTTON, MAIN_TITLE, Program

PROGRAM, PLAIN_MODEL = sys.argv[1], sys.argv[2]


class QtProgramTest(cases.ProgramCases, unittest.TestCase):
    plain_model = PLAIN_MODEL

    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop()
        cls.reader = ScreenReader()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()

    def start_program(self):
        return Program(self.desktop, [PROGRAM])

    def test_a_screen_reader_hears_each_window_by_its_role_and_each_control_by_its_label(self):
        pid = self.program.process.pid
        described = lambda title: [w for w in self.reader.described(pid) if w[1] == title]
        main = Desktop.wait_for(lambda: described(MAIN_TITLE), 20, "the main window")[0]
        self.assertEqual(main[0], "frame", "the main window is announced as a window")
        # The file dialog's boxes are tied to the labels beside them.
        self.program._open_dialog(DATA_BUTTON, self.program.open_title)
        dialog = Desktop.wait_for(lambda: described(self.program.open_title), 20,
                                  "the open dialog on the bus")[0]
        self.assertEqual(dialog[0], "dialog")
        labels = {name: targets for role, name, targets in dialog[2] if role == "label"}
        for label in ("アドレス:", "ファイルの種類:", "ファイル名(N):"):
            self.assertTrue(labels.get(label), "%s labels nothing: %r" % (label, dialog[2]))
        self.desktop.keys("Escape")
        Desktop.wait_for(lambda: not described(self.program.open_title), 20,
                         "the open dialog to close")
        # The progress bar is named by the stage above it.
        self.start_conversion(self.big_data())
        self.wait_for_text(cases.CONVERTING, 10)
        progress = Desktop.wait_for(lambda: described("kolvarin"), 20, "the progress window")[0]
        self.assertEqual(progress[0], "dialog")
        bars = [name for role, name, _ in progress[2] if role == "progress bar"]
        self.assertEqual(bars, [cases.CONVERTING], "the progress bar's name: %r" % progress[2])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
