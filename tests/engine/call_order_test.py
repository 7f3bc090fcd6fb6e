"""The order of the system calls that replace an output, as the kernel saw them (strace).

    call_order_test.py CONVERT_TOOL

Only a whole output on the disk may take the old one's place: the temporary file's data is synced
before it gets the old file's rights (so that no one reads a part of it), synced again with them
before the rename, and the folder is synced after the rename, before "complete!".
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

CONVERT = sys.argv[1]
CALL = re.compile(r"^(\d+\s+)?(\w+)\((.*)\)\s+=\s+(-?\d+)")


def traced_conversion(folder, output):
    data, definition = os.path.join(folder, "data.dat"), os.path.join(folder, "layout.def")
    with open(data, "w") as file:
        file.write("AB 1.5\nCD 2.0\n" * 1000)
    with open(definition, "w") as file:
        file.write("213\n")
    trace = os.path.join(folder, "trace")
    result = subprocess.run(
        ["strace", "-f", "-qq", "-o", trace, "-e",
         "trace=openat,open,fsync,fdatasync,fchmod,fchown,fsetxattr,fremovexattr,linkat,"
         "rename,renameat,renameat2,close",
         CONVERT, data, definition, output], capture_output=True, text=True)
    with open(trace) as file:
        lines = file.read().splitlines()
    os.unlink(trace)
    return result.stdout.strip(), lines


def calls(lines):
    """Each successful call: its name, its arguments, its result."""
    for line in lines:
        match = CALL.match(line)
        if match and not match.group(4).startswith("-"):
            yield match.group(2), match.group(3), int(match.group(4))


class CallOrderTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="kolvarin-order-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def test_the_data_is_synced_before_the_rights_and_the_folder_after_the_rename(self):
        output = os.path.join(self.folder, "out.csv")
        with open(output, "w") as file:
            file.write("old\n")
        os.chmod(output, 0o640)
        said, lines = traced_conversion(self.folder, output)
        self.assertEqual(said, "complete!")
        opened = {}  # descriptor: the path it was opened on, while it is open
        temporary = None  # the temporary file's descriptor, while it is open
        seen_temporary = False
        events = []
        for name, arguments, result in calls(lines):
            if name in ("openat", "open"):
                path = re.search(r'"([^"]*)"', arguments).group(1)
                # A folder opened again through a descriptor held on it is that folder.
                at = re.match(r"(\d+),", arguments)
                if at and path == ".":
                    path = opened.get(int(at.group(1)), path)
                opened[result] = path
                if "O_TMPFILE" in arguments or ".kolvarin-" in path:
                    temporary, seen_temporary = result, True
                continue
            fd = re.match(r"(\d+)", arguments)
            fd = int(fd.group(1)) if fd else None
            if name == "close":
                opened.pop(fd, None)
                if fd == temporary:
                    temporary = None
                continue
            if name in ("fsync", "fdatasync") and fd == temporary:
                events.append("sync the output")
            elif name in ("fchmod", "fchown", "fsetxattr", "fremovexattr") and fd == temporary:
                events.append("rights")
            elif name.startswith("rename"):
                events.append("rename")
            elif name in ("fsync", "fdatasync") and opened.get(fd) == self.folder:
                events.append("sync the folder")
        self.assertTrue(seen_temporary, "no temporary file was seen")
        first_rights = events.index("rights")
        rename = events.index("rename")
        self.assertIn("sync the output", events[:first_rights],
                      "the rights came before the data was on the disk: %s" % events)
        self.assertEqual(events[rename - 1], "sync the output",
                         "the rights were not synced before the rename: %s" % events)
        self.assertIn("sync the folder", events[rename + 1:],
                      "the folder was not synced after the rename: %s" % events)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
