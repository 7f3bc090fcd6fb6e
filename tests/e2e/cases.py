"""The cases both programs must pass, driven through their real windows and dialogs. A module
that runs them gives `make_program(case)` and the bounds its platform allows."""

import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest

from desktop import Desktop
from program import folder_state

# Messages and the progress window's texts, as the user reads them.
COMPLETE = "complete!"
CANCELLED = "変換を中止しました"
CONVERTING = "変換しています…"
STOPPING = "中止しています…"
PROGRESS_TEXTS = ("ファイルを開いています…", CONVERTING, STOPPING, "保存しています…")
CANCEL = "キャンセル"

OLD_OUTPUT = b"the old output, which must stay whole\r\n"

# Shift-JIS names, a decimal point, blanks, CR LF, a short last line and Ctrl-Z with bytes after
# it: every rule the converter applies, in a few records.
SMALL_DATA = (b"001\x8eR\x93c\x89\xd4134 12.5\r\n"
              b"002\x97\xe9\x96\xd8  2 7 3.0\r\n"
              b"003ab.cd9\r\n"
              b"\x1athese bytes are past the end\r\n")
SMALL_DEFINITION = b"36125\r\n"


class FifoWriter(threading.Thread):
    """The far end of a FIFO: it opens for writing, then sends `chunk` for ever, or nothing at all
    when `chunk` is empty, until told to stop or the reader goes away."""

    def __init__(self, path, chunk=b""):
        super().__init__(daemon=True)
        os.mkfifo(path)
        self.path, self.chunk = path, chunk
        self.finished = threading.Event()

    def run(self):
        try:
            fd = os.open(self.path, os.O_WRONLY)
        except OSError:
            return
        try:
            while not self.finished.is_set():
                if self.chunk:
                    os.write(fd, self.chunk)
                else:
                    self.finished.wait(0.05)
        except OSError:
            pass
        finally:
            os.close(fd)

    def stop(self):
        self.finished.set()
        # A writer still waiting in its open is let go by an open of the other end.
        try:
            os.close(os.open(self.path, os.O_RDONLY | os.O_NONBLOCK))
        except OSError:
            pass
        self.join(10)


def process_state(pid):
    """The kernel's one-letter state of the process's main thread ("Z": it has ended), or None."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None


class HungDrive:
    """A FAT drive through fusefat, whose server the test can stop, so that a read from it waits
    in the kernel and no program can cut it short; as a network share that has gone away. Used as
    a context: on leaving, the server goes on and the drive is unmounted."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="kolvarin-e2e-drive-")
        self.image = os.path.join(self.folder, "drive.img")
        self.mount = os.path.join(self.folder, "mnt")
        os.mkdir(self.mount)
        self.server = None

    def __enter__(self):
        subprocess.run(["mkfs.fat", "-C", self.image, str(300 << 10)], check=True,
                       capture_output=True)
        self._mount()
        return self

    def _mount(self):
        # In the foreground of a process of our own, so that the test can stop it.
        self.server = subprocess.Popen(["fusefat", "-f", "-o", "rw+", self.image, self.mount],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        Desktop.wait_for(lambda: os.path.ismount(self.mount), 10, "the FAT drive to mount")

    def _unmount(self):
        for flags in ("-u", "-uz"):  # lazily when something still has it open
            if subprocess.run(["fusermount", flags, self.mount], capture_output=True).returncode == 0:
                break
        try:
            self.server.wait(10)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait(10)

    def file(self, name, size):
        """A file of `size` bytes of records, read through the drive from its first byte: it is
        mounted afresh once written, so that no byte of it is in the system's cache."""
        path = os.path.join(self.mount, name)
        with open(path, "wb") as file:
            record = b"AB 1.5\r\n" * (1 << 13)
            for _ in range(size // len(record)):
                file.write(record)
        self._unmount()
        self._mount()
        return path

    def stop_answering(self):
        self.server.send_signal(signal.SIGSTOP)

    def answer_again(self):
        self.server.send_signal(signal.SIGCONT)

    def __exit__(self, *exception):
        self.answer_again()
        self._unmount()
        shutil.rmtree(self.folder, True)


class ProgramCases:
    """Mixed into a unittest.TestCase that gives `desktop`, `reader`, `start_program()`,
    `plain_model` (the path of the model command) and the bounds below."""

    # Bounds that a busy two-core machine does not break; the times are printed, and the
    # promises (1.5 s each) measured in bench/LeaveBenchmark.cpp.
    exit_within = 4.0  # seconds from the close to the process's end
    stop_within = 4.0  # seconds from Escape or キャンセル to the progress window's leaving

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="kolvarin-e2e-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.data = self.path("small.dat")
        self.definition = self.path("small.def")
        self.output = self.path("out.csv")
        self.write(self.data, SMALL_DATA)
        self.write(self.definition, SMALL_DEFINITION)
        self.write(self.output, OLD_OUTPUT)
        self.program = self.start_program()
        self.addCleanup(self.program.kill)

    def path(self, name):
        return os.path.join(self.folder, name)

    @staticmethod
    def write(path, data):
        with open(path, "wb") as file:
            file.write(data)

    def big_data(self):
        """A data file that takes seconds to convert: 8 GiB of zero bytes, holes on the disk."""
        path = self.path("big.dat")
        with open(path, "wb") as file:
            file.truncate(8 << 30)
        return path

    def windows(self):
        return self.reader.windows(self.program.process.pid)

    def wait_for_text(self, text, seconds=20):
        def window():
            for name, texts in self.windows():
                if text in texts:
                    return name, texts
            return None
        return Desktop.wait_for(window, seconds, lambda: "a window saying '%s'; seen: %r"
                                % (text, self.windows()))

    def wait_for_figures_to_change(self, times):
        """Until the progress window's amount read ("356 KB / 8.0 GB") has changed that often."""
        seen = []
        def changed():
            for _, texts in self.windows():
                for text in texts:
                    if " / " in text and (not seen or seen[-1] != text):
                        seen.append(text)
            return len(seen) > times
        Desktop.wait_for(changed, 20, lambda: "the figures to change %d times; seen %r"
                         % (times, seen))

    def progress_window_up(self):
        return any(set(texts) & set(PROGRESS_TEXTS) for _, texts in self.windows())

    def start_conversion(self, data, method="sas->csv"):
        self.program.choose_files(data, self.definition)
        self.program.choose_method(method, self.reader)
        return self.program.press_convert(self.output)

    def expected_output(self, data, method):
        return subprocess.run([self.plain_model, data, self.definition,
                               "csv" if method == "sas->csv" else "spss"],
                              check=True, capture_output=True).stdout

    def assert_old_output_kept(self, before):
        self.assertEqual(folder_state(self.folder), before,
                         "the folder must hold what it held before: the old output whole, and "
                         "no file of the conversion's")

    def assert_closed_in_time(self, what):
        return self.assert_ended_in_time(what, self.program.close_main_window())

    def assert_windows_leave_before_the_end(self, what, windows, closed):
        """A close during a job takes the program's windows (`windows`, seen before the close) off
        the screen at once, while the job still lets go: each must be seen gone while the process
        still runs."""
        self.assertIn(self.program.window, windows, "%s: the main window was not up" % what)
        deadline = closed + max(10, self.exit_within * 4)
        showing = windows
        while self.program.process.poll() is None:
            showing = set(self.program.own_windows()) & windows
            if not showing:
                gone = time.monotonic() - closed
                print("%s: every window gone %.3f s after the close" % (what, gone))
                return gone
            if time.monotonic() > deadline:
                self.fail("%s: windows %r still on the screen %.1f s after the close"
                          % (what, sorted(showing), time.monotonic() - closed))
            time.sleep(0.01)
        self.fail("%s: windows %r stayed on the screen until the program ended"
                  % (what, sorted(showing)))

    def assert_ended_in_time(self, what, closed):
        status, seconds = self.program.wait_for_exit(max(10, self.exit_within * 4), closed)
        self.assertIsNotNone(status, "%s: the program still runs %g s after the close"
                             % (what, seconds))
        print("%s: ended with status %s after %.3f s" % (what, status, seconds))
        self.assertEqual(status, 0, what)
        self.assertLessEqual(seconds, self.exit_within, "%s: the end took %.2f s"
                             % (what, seconds))
        return seconds

    # The process's life.

    def test_a_close_at_idle_ends_the_program(self):
        self.assert_closed_in_time("a close at idle")

    def test_a_close_before_the_progress_window_ends_the_program(self):
        data = self.big_data()
        before = folder_state(self.folder)
        started = self.start_conversion(data)
        closed = self.program.close_main_window()
        if closed - started >= 0.5:
            # A machine too loaded to close within the half second: the case is still a close
            # during a conversion, and is judged as one.
            print("the close came %.2f s after the start, when the progress window may be up"
                  % (closed - started))
        self.assert_ended_in_time("a close before the progress window", closed)
        self.assert_old_output_kept(before)

    def test_a_close_after_the_progress_window_ends_the_program(self):
        data = self.big_data()
        before = folder_state(self.folder)
        self.start_conversion(data)
        self.wait_for_text(CONVERTING, 10)
        self.assert_closed_in_time("a close during a long conversion")
        self.assert_old_output_kept(before)

    def test_a_close_while_a_fifo_stalls_ends_the_program(self):
        writer = FifoWriter(self.path("stalled.dat"))
        writer.start()
        self.addCleanup(writer.stop)
        before = folder_state(self.folder)
        self.start_conversion(writer.path)
        self.wait_for_text(CONVERTING, 10)
        self.assert_closed_in_time("a close while the data FIFO sends nothing")
        self.assert_old_output_kept(before)

    def test_a_close_while_a_read_hangs_hides_the_window_and_ends_the_program(self):
        """The data file on a drive that stops answering in mid-read, as a network share that has
        gone away: the read cannot be cut short, yet the windows go at once and the program ends
        in time, leaving the read behind."""
        if not os.path.exists("/dev/fuse") or not shutil.which("fusefat"):
            self.skipTest("no /dev/fuse or fusefat here: no drive can be made to hang")
        with HungDrive() as drive:
            data = drive.file("hung.dat", 256 << 20)
            before = folder_state(self.folder)
            self.start_conversion(data)
            self.wait_for_text(CONVERTING, 10)
            drive.stop_answering()
            windows = set(self.program.own_windows())
            closed = self.program.close_main_window()
            gone = self.assert_windows_leave_before_the_end("a close while a read hangs",
                                                            windows, closed)
            # Its main thread ends in time; the kernel keeps the process, a zombie, until the read
            # it left behind returns, which no program can cut short.
            def ended():
                return self.program.process.poll() is not None or process_state(
                    self.program.process.pid) == "Z"
            Desktop.wait_for(ended, max(10, self.exit_within * 4), "the program to end")
            seconds = time.monotonic() - closed
            print("a close while a read hangs: the program ended after %.3f s, but for its read"
                  % seconds)
            self.assertLessEqual(seconds, self.exit_within)
            # The windows go at the close; the program waits up to 0.7 s for the job to let go,
            # and only then ends: windows that went with the end were never hidden at the close.
            self.assertGreaterEqual(seconds - gone, 0.35,
                                    "the windows went %.3f s after the close, with the program's "
                                    "end %.3f s after it" % (gone, seconds))
            drive.answer_again()
            status, _ = self.program.wait_for_exit(10, closed)
            self.assertEqual(status, 0, "the exit once the read had returned")
            self.assert_old_output_kept(before)

    # Stopping in the progress window.

    def stop_in_progress_window(self, stop):
        data = self.big_data()
        before = folder_state(self.folder)
        self.start_conversion(data)
        self.wait_for_text(CONVERTING, 10)
        # The figures changed twice, 250 ms apart: the temporary file has grown, and the window's
        # shortest stay (0.4 s) has passed, so what follows is the stop's own time.
        self.wait_for_figures_to_change(2)
        asked = time.monotonic()
        stop()
        # The stop is told at once: the window says so, or it has gone already.
        Desktop.wait_for(lambda: any(STOPPING in texts for _, texts in self.windows())
                         or not self.progress_window_up(), self.stop_within,
                         lambda: "the stop to be told; seen: %r" % self.windows())
        shown = time.monotonic() - asked
        Desktop.wait_for(lambda: not self.progress_window_up(), self.stop_within * 2,
                         "the progress window to leave")
        gone = time.monotonic() - asked
        self.wait_for_text(CANCELLED)
        # The moment the message is up, the folder holds what it will hold: what was given up on
        # went before the message, temporary file and all.
        self.assert_old_output_kept(before)
        print("stop shown after %.3f s, progress window gone after %.3f s" % (shown, gone))
        self.assertLessEqual(gone, self.stop_within)
        self.desktop.keys("Return")
        Desktop.wait_for(lambda: not any(CANCELLED in t for _, t in self.windows()), 10,
                         "the message to be dismissed")
        self.assert_old_output_kept(before)
        self.assert_closed_in_time("a close after a stop")

    def progress_window(self):
        return Desktop.wait_for(
            lambda: [w for w in self.program.own_windows("^kolvarin$")
                     if w != self.program.window], 10,
            "the progress window")[0]

    def test_escape_stops_the_conversion(self):
        def escape():
            self.desktop.activate(self.progress_window())
            self.desktop.keys("Escape")
        self.stop_in_progress_window(escape)

    def test_cancel_stops_the_conversion(self):
        def cancel():
            centre = self.reader.button_centre(self.program.process.pid, CANCEL)
            self.assertIsNotNone(centre, "no %s button on the screen" % CANCEL)
            self.desktop.click_on_screen(*centre)
        self.stop_in_progress_window(cancel)

    # A conversion end to end.

    def convert_end_to_end(self, method):
        self.start_conversion(self.data, method)
        _, texts = self.wait_for_text(COMPLETE)
        self.assertEqual(texts, [COMPLETE])
        self.desktop.keys("Return")
        Desktop.wait_for(lambda: not any(COMPLETE in t for _, t in self.windows()), 10,
                         "the message to be dismissed")
        with open(self.output, "rb") as file:
            self.assertEqual(file.read(), self.expected_output(self.data, method))
        self.assertEqual(sorted(os.listdir(self.folder)), ["out.csv", "small.dat", "small.def"])
        self.assert_closed_in_time("a close after a conversion")

    def test_a_csv_conversion_replaces_the_old_output(self):
        self.convert_end_to_end("sas->csv")

    def test_a_tab_separated_conversion_replaces_the_old_output(self):
        self.convert_end_to_end("sas->spss")
