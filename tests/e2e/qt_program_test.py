"""The Qt program, built as users get it, under Xvfb with openbox.

    qt_program_test.py PROGRAM PLAIN_MODEL [unittest arguments]
"""

import sys
import unittest

import cases
from desktop import Desktop, ScreenReader
from program import Program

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


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
