"""The windows of Windows programs under wine, as user32 tells another program: read through
kolvarin_window_texts.exe, which runs beside them in the same prefix."""

import subprocess


class WindowTexts:
    """`endings`: the file names of the processes whose windows are read (kolvarin.exe when
    none)."""

    def __init__(self, helper, endings=(), env=None):
        self._helper = subprocess.Popen(["wine", helper, *endings], env=env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)

    def read(self):
        """Each visible top-level window: its title, its labels' texts, its buttons' centres on
        the screen by their texts, and what its drop-down lists show."""
        self._helper.stdin.write(b"list\n")
        self._helper.stdin.flush()
        windows = []
        while True:
            line = self._helper.stdout.readline().decode("utf-8").rstrip("\r\n")
            if line in ("end", ""):
                return windows
            kind, _, rest = line.partition("\t")
            if kind == "window":
                windows.append({"title": rest, "labels": [], "buttons": {}, "lists": []})
            elif windows and kind == "label":
                windows[-1]["labels"].append(rest)
            elif windows and kind == "list":
                text, dropped = rest.rsplit("\t", 1)
                windows[-1]["lists"].append((text, dropped == "1"))
            elif windows and kind == "button":
                name, x, y = rest.split("\t")
                windows[-1]["buttons"][name] = (int(x), int(y))

    def close(self):
        self._helper.stdin.close()
        self._helper.wait(10)
