"""Who may read and write an output, as the system itself decides, run as ordinary users.

    rights_test.py CONVERT_TOOL

Every case runs the real conversion (CONVERT_TOOL: the engine and its file seam, one press of
"変換") as an ordinary user through setpriv with numeric ids, and compares the output's mode,
owner, group and getfacl with what the system gives in the same place: a file made by `touch` for
a new output, the old file for a replaced one, the kernel's own open by the same user for links.
No account is added to the machine. Needs root, to become those users.
"""

import contextlib
import fcntl
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest

CONVERT = sys.argv[1]
ME, OTHER, INTRUDER = 4242, 4243, 4244  # users
MINE, SHARED, SECRET = 4250, 4251, 4252  # groups: ME's own, ME's and OTHER's, nobody's we run as
KERNEL_REFUSED = "出力ファイルを作成できません"


def as_user(uid, gid, groups, *command, umask="022"):
    return subprocess.run(
        ["setpriv", "--reuid=%d" % uid, "--regid=%d" % gid,
         "--groups=" + ",".join(str(g) for g in groups) if groups else "--clear-groups",
         "sh", "-c", 'umask "$1"; shift; exec "$@"', "-", umask, *command],
        capture_output=True, text=True)


@contextlib.contextmanager
def kernel_setting(name, value):
    """The machine-wide setting /proc/sys/fs/NAME at VALUE for a moment, then as it was. Another
    run of these tests at the same time waits meanwhile, so that neither takes the other's moment
    for how the machine was."""
    setting = "/proc/sys/fs/" + name
    with open("/run/lock/kolvarin-kernel-settings", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        with open(setting) as file:
            saved = file.read().strip()
        with open(setting, "w") as file:
            file.write(value)
        try:
            yield
        finally:
            with open(setting, "w") as file:
                file.write(saved)


def fifo_holds(fd):
    """How many bytes wait in the FIFO open as fd."""
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]


def rights(path):
    """Mode, owner, group and ACL of a file, as stat and getfacl tell them."""
    status = os.lstat(path)
    acl = subprocess.run(["getfacl", "--omit-header", "--numeric", "--absolute-names", path],
                         capture_output=True, text=True, check=True).stdout
    return "%o %d:%d\n%s" % (status.st_mode & 0o7777, status.st_uid, status.st_gid, acl)


@unittest.skipUnless(os.geteuid() == 0, "needs root to run the cases as other users")
class RightsTest(unittest.TestCase):
    def setUp(self):
        self.top = tempfile.mkdtemp(prefix="kolvarin-rights-")
        os.chmod(self.top, 0o755)
        self.addCleanup(shutil.rmtree, self.top, True)
        self.data = os.path.join(self.top, "data.dat")
        self.definition = os.path.join(self.top, "layout.def")
        with open(self.data, "w") as file:
            file.write("AB 1.5\nCD 2.0\n")
        with open(self.definition, "w") as file:
            file.write("213\n")
        self.folder = os.path.join(self.top, "folder")
        os.mkdir(self.folder)
        os.chmod(self.folder, 0o777)

    def convert(self, output, uid=ME, gid=MINE, groups=(MINE,), umask="022"):
        result = as_user(uid, gid, groups, CONVERT, self.data, self.definition, output,
                         umask=umask)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.strip()

    def in_folder(self, name):
        return os.path.join(self.folder, name)

    def assert_new_output_as_touch_makes_it(self, umask, what):
        reference, output = self.in_folder("made-by-touch"), self.in_folder("out.csv")
        made = as_user(ME, MINE, (MINE,), "touch", reference, umask=umask)
        self.assertEqual(made.returncode, 0, made.stderr)
        self.assertEqual(self.convert(output, umask=umask), "complete!", what)
        self.assertEqual(rights(output).replace(output, "F"),
                         rights(reference).replace(reference, "F"), what)
        os.unlink(reference)
        os.unlink(output)

    def test_a_new_output_has_what_touch_gives_a_new_file(self):
        for umask in ("022", "077", "002"):
            self.assert_new_output_as_touch_makes_it(umask, "umask " + umask)

    def test_a_folders_default_acl_applies_as_to_any_new_file(self):
        for default in ("u:65534:rw,g::r-x,o::---", "u:65534:rw,m::r--"):
            subprocess.run(["setfacl", "-b", "-d", "-m", default, self.folder], check=True)
            for umask in ("022", "077"):
                self.assert_new_output_as_touch_makes_it(umask, default + ", umask " + umask)

    def test_a_setgid_folders_group_goes_to_new_outputs(self):
        os.chown(self.folder, 0, SHARED)
        os.chmod(self.folder, 0o2777)
        self.assert_new_output_as_touch_makes_it("022", "a setgid folder")

    def test_another_users_old_output_gives_no_one_new_rights(self):
        for sticky in (False, True):
            what = "a sticky folder" if sticky else "a group-writable folder"
            os.chown(self.folder, 0, SHARED)
            os.chmod(self.folder, 0o3775 if sticky else 0o2775)
            output = self.in_folder("out.csv")
            with open(output, "w") as file:
                file.write("old\n")
            os.chown(output, OTHER, SECRET)
            os.chmod(output, 0o640)
            subprocess.run(["setfacl", "-m", "u:%d:rw" % ME, output], check=True)
            readers_before = self.readers(output)
            self.assertEqual(self.convert(output, groups=(MINE, SHARED)), "complete!", what)
            with open(output, "rb") as file:
                self.assertEqual(file.read(), b"AB,,15,,\r\nCD,,20,,\r\n", what)
            # Each user and group that may read or write it now, asked of the kernel itself.
            self.assertLessEqual(self.readers(output), readers_before, what)
            os.unlink(output)

    def test_no_one_gains_a_right_over_every_kind_of_old_output(self):
        """Owners, groups, modes and ACLs of the old output, in a plain, a setgid and a sticky
        folder, replaced by ME (a member of MINE and SHARED): whoever else could not read or write
        the old file cannot read or write the new one, as the kernel answers for each user. Where
        the conversion is refused, the old file is as it was."""
        output = self.in_folder("out.csv")
        gained, replaced = [], 0
        for folder_mode in (0o777, 0o2777, 0o1777):
            os.chown(self.folder, 0, SHARED)
            os.chmod(self.folder, folder_mode)
            for owner in (ME, OTHER, 0):
                for group in (MINE, SHARED, SECRET):
                    for mode in (0o606, 0o460, 0o640, 0o666, 0o602):
                        for acl in (None, "u:%d:rw" % INTRUDER, "g:4253:r"):
                            what = "folder %o, old %d:%d %o%s" % (
                                folder_mode, owner, group, mode, " " + acl if acl else "")
                            with open(output, "w") as file:
                                file.write("old\n")
                            os.chown(output, owner, group)
                            os.chmod(output, mode)
                            if acl:
                                subprocess.run(["setfacl", "-m", acl, output], check=True)
                            before, rights_before = self.readers(output), rights(output)
                            said = self.convert(output, groups=(MINE, SHARED))
                            if said == "complete!":
                                replaced += 1
                                # ME, the new file's owner, is not one of the others here.
                                others = lambda who: {w for w in who if w[0] != ME}
                                if not others(self.readers(output)) <= others(before):
                                    gained.append(what)
                            else:
                                self.assertEqual(said, KERNEL_REFUSED, what)
                                self.assertEqual(rights(output), rights_before, what)
                            os.unlink(output)
        self.assertEqual(gained, [], "someone gained a right")
        self.assertGreater(replaced, 100)

    def test_a_group_that_cannot_be_kept_lets_none_of_its_members_in(self):
        """The old output is root's, of a group the user is not in, whose members the mode keeps
        out; the new file cannot have that group, and its members, others now, gain nothing."""
        os.chown(self.folder, 0, MINE)
        os.chmod(self.folder, 0o775)
        output = self.in_folder("out.csv")
        # With an ACL too, whose mask lets a named user in while the group's own entry keeps its
        # members out.
        for mode, acl in ((0o606, None), (0o646, None), (0o666, None), (0o602, None),
                          (0o606, "u:%d:rw" % INTRUDER), (0o606, "g:4253:r")):
            what = "root:%d %o%s" % (SECRET, mode, " " + acl if acl else "")
            with open(output, "w") as file:
                file.write("old\n")
            os.chown(output, 0, SECRET)
            os.chmod(output, mode)
            if acl:
                subprocess.run(["setfacl", "-m", acl, output], check=True)
            before = self.readers(output)
            self.assertEqual(self.convert(output), "complete!", what)
            # The user, the new file's owner, has the old owner's rights: that is not this case.
            others = lambda who: {(uid, right) for uid, right in who if uid != ME}
            self.assertLessEqual(others(self.readers(output)), others(before), what)
            os.unlink(output)

    def convert_while_a_neighbour_swaps(self, swap, output=None, left=("out.csv",)):
        """A conversion by ME into ME's out.csv (or `output`) in a folder shared with OTHER,
        reading its data from a FIFO the test feeds; once the output is open (the first part of
        the data taken), OTHER runs `swap` in the folder, then the rest of the data comes. The
        message, and what `swap` printed; the output's folder then holds `left`."""
        os.chown(self.folder, 0, SHARED)
        os.chmod(self.folder, 0o2775)
        output = output or self.in_folder("out.csv")
        with open(output, "w") as file:
            file.write("old\n")
        os.chown(output, ME, SHARED)
        os.chmod(output, 0o640)
        fifo = os.path.join(self.top, "data.fifo")
        os.mkfifo(fifo)
        os.chmod(fifo, 0o644)
        writer = os.open(fifo, os.O_RDWR)  # a writer from the start, so that the reader waits
        try:
            converting = subprocess.Popen(
                ["setpriv", "--reuid=%d" % ME, "--regid=%d" % MINE,
                 "--groups=%d,%d" % (MINE, SHARED), CONVERT, fifo, self.definition, output],
                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            first = b"AB 1.5\n" * 1000
            os.write(writer, first)
            # The output is opened before any data is read: once the FIFO is empty, it is open.
            deadline = time.monotonic() + 30
            while fifo_holds(writer) > 0:
                self.assertLess(time.monotonic(), deadline, "the conversion never read its data")
                time.sleep(0.01)
            swapped = as_user(OTHER, SECRET, (SECRET, SHARED), "sh", "-c", swap, "-", output)
            self.assertEqual(swapped.returncode, 0, swapped.stderr)
            os.write(writer, b"CD 2.0\n")
        finally:
            os.close(writer)
        said, errors = converting.communicate(timeout=60)
        self.assertEqual(converting.returncode, 0, errors)
        entries = sorted(os.listdir(os.path.dirname(output)))
        self.assertEqual(entries, list(left), "something was left beside the output")
        return said.strip(), swapped.stdout

    def test_a_folder_renamed_while_converting_keeps_the_output(self):
        """The output's folder renamed mid-run, and a folder of the neighbour's own put under its
        name: the new output is where the old one was, never in the neighbour's folder."""
        project = self.in_folder("project")
        os.mkdir(project)
        os.chown(project, ME, SHARED)
        os.chmod(project, 0o2775)
        said, _ = self.convert_while_a_neighbour_swaps(
            'mv "${1%/*}" "${1%/*}/../moved" && mkdir -m 777 "${1%/*}"',
            output=os.path.join(project, "out.csv"), left=())
        self.assertEqual(said, "complete!")
        moved = self.in_folder("moved")
        self.assertEqual(sorted(os.listdir(moved)), ["out.csv"])
        # The same data from a file, converted beside the test's own files.
        whole, reference = os.path.join(self.top, "whole.dat"), os.path.join(self.top, "ref.csv")
        with open(whole, "wb") as file:
            file.write(b"AB 1.5\n" * 1000 + b"CD 2.0\n")
        subprocess.run([CONVERT, whole, self.definition, reference], check=True,
                       capture_output=True)
        with open(os.path.join(moved, "out.csv"), "rb") as file, open(reference, "rb") as ref:
            self.assertEqual(file.read(), ref.read())
        self.assertEqual(rights(os.path.join(moved, "out.csv")).split("\n")[0],
                         "640 %d:%d" % (ME, SHARED))

    def test_a_name_that_comes_and_goes_is_never_written_under_another(self):
        """Hundreds of conversions beside a loop that creates and removes the output: each ends
        with the output or with nothing, never a file of another name (such as a name read back
        from /proc for a file removed meanwhile, "out.csv (deleted)") or a temporary file."""
        output = self.in_folder("out.csv")
        running = True

        def come_and_go():
            while running:
                with contextlib.suppress(OSError):
                    os.close(os.open(output, os.O_WRONLY | os.O_CREAT, 0o644))
                with contextlib.suppress(OSError):
                    os.unlink(output)

        looping = threading.Thread(target=come_and_go)
        looping.start()
        strays = set()
        said = set()
        try:
            for _ in range(300):
                said.add(self.convert(output, uid=0, gid=0, groups=(0,)))
                strays |= set(os.listdir(self.folder)) - {"out.csv"}
        finally:
            running = False
            looping.join()
        self.assertEqual(strays, set(), "written under another name")
        self.assertIn("complete!", said)

    def test_a_link_swapped_in_while_converting_is_left_as_it_is(self):
        said, _ = self.convert_while_a_neighbour_swaps(
            'ln -s /dev/null "$1.new" && mv -f "$1.new" "$1"')
        self.assertEqual(said, "convert error!")
        self.assertEqual(os.readlink(self.in_folder("out.csv")), "/dev/null")

    def test_a_neighbours_file_swapped_in_while_converting_lends_no_rights(self):
        for mode, acl in (("666", None), ("600", "u:%d:rw" % INTRUDER)):
            what = "the neighbour's %s file%s" % (mode, " with an ACL" if acl else "")
            output = self.in_folder("out.csv")
            swap = 'printf "theirs\\n" > "$1.new" && chmod %s "$1.new"' % mode
            if acl:
                swap += ' && setfacl -m %s "$1.new"' % acl
            # The neighbour's file's rights as the system tells them, as rights() reads them.
            swap += (' && stat -c "%a %u:%g" "$1.new"'
                     ' && getfacl --omit-header --numeric --absolute-names "$1.new"')
            said, theirs = self.convert_while_a_neighbour_swaps(swap + ' && mv -f "$1.new" "$1"')
            self.assertEqual(said, "convert error!", what)
            # The neighbour's file stays theirs, and the user's data went nowhere.
            self.assertEqual(rights(output).replace(output, "F"),
                             theirs.replace(output + ".new", "F"), what)
            with open(output, "rb") as file:
                self.assertEqual(file.read(), b"theirs\n", what)
            os.unlink(output)
            os.unlink(os.path.join(self.top, "data.fifo"))

    def readers(self, path):
        """Who of a few users the kernel lets open the file for reading or writing."""
        who = set()
        for uid, gid, groups in ((ME, MINE, (MINE,)), (OTHER, SECRET, (SECRET,)),
                                 (INTRUDER, SHARED, (SHARED,)), (4245, 4253, (4253,))):
            for flag, name in (("r", "reads"), ("w", "writes")):
                test = 'test -%s "$1"' % flag
                if as_user(uid, gid, groups, "sh", "-c", test, "-", path).returncode == 0:
                    who.add((uid, name))
        return who

    def test_a_planted_link_is_followed_as_the_kernel_follows_it(self):
        sticky = os.path.join(self.top, "shared")
        os.mkdir(sticky)
        os.chmod(sticky, 0o1777)
        private = os.path.join(self.top, "private")
        os.mkdir(private)
        os.chown(private, ME, MINE)
        notes = os.path.join(private, "notes.txt")
        with open(notes, "w") as file:
            file.write("my notes\n")
        os.chown(notes, ME, MINE)
        link = os.path.join(sticky, "out.csv")
        planted = as_user(INTRUDER, SECRET, (SECRET,), "ln", "-s", notes, link)
        self.assertEqual(planted.returncode, 0, planted.stderr)
        with kernel_setting("protected_symlinks", "1"):
            kernel = as_user(ME, MINE, (MINE,), "sh", "-c", ': >> "$1"', "-", link)
            self.assertNotEqual(kernel.returncode, 0, "the kernel let the link be followed")
            self.assertEqual(self.convert(link), KERNEL_REFUSED)
        with open(notes) as file:
            self.assertEqual(file.read(), "my notes\n")
        self.assertTrue(os.path.islink(link))

    def test_another_users_file_in_a_sticky_folder_is_written_as_the_kernel_allows(self):
        sticky = os.path.join(self.top, "shared")
        os.mkdir(sticky)
        os.chmod(sticky, 0o1777)
        output = os.path.join(sticky, "out.csv")
        for protected in ("0", "1"):
            with open(output, "w") as file:
                file.write("old\n")
            os.chown(output, OTHER, SECRET)
            os.chmod(output, 0o666)
            with kernel_setting("protected_regular", protected):
                # The kernel's own answer to the same user's open for writing, as cp makes it.
                kernel = as_user(ME, MINE, (MINE,), "sh", "-c", ': > "$1"', "-", output)
                with open(output, "r+b") as file:  # no O_CREAT, which the rule is about
                    file.write(b"old\n")
                    file.truncate()
                said = self.convert(output)
            what = "fs.protected_regular=" + protected
            self.assertEqual(said, "complete!" if kernel.returncode == 0 else KERNEL_REFUSED, what)
            with open(output, "rb") as file:
                self.assertEqual(file.read(), b"AB,,15,,\r\nCD,,20,,\r\n"
                                 if kernel.returncode == 0 else b"old\n", what)
            self.assertEqual(os.stat(output).st_uid, OTHER, what)
            self.assertEqual(sorted(os.listdir(sticky)), ["out.csv"], what)
            os.unlink(output)

    def test_a_chain_of_41_links_is_refused_as_the_kernel_refuses_it(self):
        target = self.in_folder("target.csv")
        with open(target, "w") as file:
            file.write("old\n")
        os.chown(target, ME, MINE)
        previous = target
        for hop in range(41):
            link = self.in_folder("link%02d" % hop)
            os.symlink(previous, link)
            previous = link
        kernel = as_user(ME, MINE, (MINE,), "sh", "-c", ': >> "$1"', "-", previous)
        self.assertNotEqual(kernel.returncode, 0)
        self.assertIn("many levels", kernel.stderr)
        before = sorted(os.listdir(self.folder))
        self.assertEqual(self.convert(previous), KERNEL_REFUSED)
        self.assertEqual(sorted(os.listdir(self.folder)), before)
        for hop in range(41):
            self.assertTrue(os.path.islink(self.in_folder("link%02d" % hop)), hop)
        with open(target) as file:
            self.assertEqual(file.read(), "old\n")

    def test_chains_of_links_to_a_file_not_there_yet_are_followed_as_the_kernel_follows_them(self):
        for links in (40, 41):
            folder = os.path.join(self.folder, "chain%d" % links)
            os.mkdir(folder)
            os.chmod(folder, 0o777)
            previous = os.path.join(folder, "new.csv")  # not there yet
            for hop in range(links):
                link = os.path.join(folder, "link%02d" % hop)
                os.symlink(previous, link)
                previous = link
            # The kernel's own answer: the same user's open that creates what the chain ends at.
            kernel = as_user(ME, MINE, (MINE,), "sh", "-c", ': >> "$1"', "-", previous)
            made = os.path.exists(os.path.join(folder, "new.csv"))
            if made:
                os.unlink(os.path.join(folder, "new.csv"))
            self.assertEqual(made, kernel.returncode == 0, links)
            said = self.convert(previous)
            self.assertEqual(said, "complete!" if made else KERNEL_REFUSED, "%d links" % links)
            self.assertEqual(os.path.exists(os.path.join(folder, "new.csv")), made, links)

    def test_an_append_only_folder_keeps_no_stray_file(self):
        for existing in (True, False):
            folder = tempfile.mkdtemp(dir=self.top)
            os.chmod(folder, 0o777)
            output = os.path.join(folder, "out.csv")
            if existing:
                with open(output, "w") as file:
                    file.write("old\n")
                os.chmod(output, 0o666)
            if subprocess.run(["chattr", "+a", folder], capture_output=True).returncode != 0:
                self.skipTest("this file system has no append-only flag")
            try:
                self.assertEqual(self.convert(output), "complete!")
                self.assertEqual(sorted(os.listdir(folder)), ["out.csv"])
            finally:
                subprocess.run(["chattr", "-a", folder], check=True)

    def test_without_proc_the_output_is_still_replaced(self):
        output = self.in_folder("out.csv")
        with open(output, "w") as file:
            file.write("old\n")
        os.chmod(output, 0o640)
        before = rights(output).replace(output, "F")
        # A mount namespace of its own, where /proc is gone, as in some containers.
        result = subprocess.run(
            ["unshare", "--mount", "--propagation", "private", "sh", "-c",
             'umount -l /proc && exec "$@"', "-", CONVERT, self.data, self.definition, output],
            capture_output=True, text=True)
        if result.returncode != 0 and "umount" in result.stderr:
            self.skipTest("no mount namespace here: " + result.stderr.strip())
        self.assertEqual(result.stdout.strip(), "complete!", result.stderr)
        self.assertEqual(rights(output).replace(output, "F"), before)
        self.assertEqual(sorted(os.listdir(self.folder)), ["out.csv"])

    def test_a_hard_linked_output_is_written_in_place_for_both_names(self):
        output, other = self.in_folder("out.csv"), self.in_folder("other-name.csv")
        with open(output, "w") as file:
            file.write("old\n")
        os.chown(output, ME, MINE)
        os.chmod(output, 0o640)
        os.link(output, other)
        before = rights(output).replace(output, "F")
        self.assertEqual(self.convert(output), "complete!")
        self.assertTrue(os.path.samefile(output, other), "the two names were parted")
        self.assertEqual(rights(output).replace(output, "F"), before)
        with open(other, "rb") as file:
            self.assertEqual(file.read(), b"AB,,15,,\r\nCD,,20,,\r\n")

    def test_an_immutable_output_is_refused_as_the_kernel_refuses_it(self):
        output = self.in_folder("out.csv")
        with open(output, "w") as file:
            file.write("old\n")
        os.chown(output, ME, MINE)
        if subprocess.run(["chattr", "+i", output], capture_output=True).returncode != 0:
            self.skipTest("this file system has no immutable flag")
        try:
            kernel = as_user(ME, MINE, (MINE,), "sh", "-c", ': >> "$1"', "-", output)
            self.assertNotEqual(kernel.returncode, 0)
            self.assertEqual(self.convert(output), KERNEL_REFUSED)
            self.assertEqual(sorted(os.listdir(self.folder)), ["out.csv"])
        finally:
            subprocess.run(["chattr", "-i", output], check=True)
        with open(output) as file:
            self.assertEqual(file.read(), "old\n")

    def test_a_fat_drive_takes_new_and_replaced_outputs_as_any_file_there(self):
        if not os.path.exists("/dev/fuse") or not shutil.which("fusefat") or not shutil.which(
                "mkfs.vfat"):
            self.skipTest("no /dev/fuse, fusefat or mkfs.vfat here: the FAT case is not run")
        image, mount = os.path.join(self.top, "fat.img"), os.path.join(self.top, "fat")
        os.mkdir(mount)
        with open(image, "wb") as file:
            file.truncate(16 << 20)
        subprocess.run(["mkfs.vfat", image], check=True, capture_output=True)
        subprocess.run(["fusefat", "-o", "rw+", image, mount], check=True, capture_output=True)
        self.addCleanup(subprocess.run, ["umount", mount], capture_output=True)
        reference = os.path.join(mount, "touched")
        subprocess.run(["touch", reference], check=True)
        old = os.path.join(mount, "old.csv")
        with open(old, "w") as file:
            file.write("old\n")
        for output in (os.path.join(mount, "new.csv"), old):
            result = subprocess.run([CONVERT, self.data, self.definition, output],
                                    capture_output=True, text=True)
            self.assertEqual(result.stdout.strip(), "complete!", output)
            with open(output, "rb") as file:
                self.assertEqual(file.read(), b"AB,,15,,\r\nCD,,20,,\r\n")
            self.assertEqual(rights(output).replace(output, "F"),
                             rights(reference).replace(reference, "F"))
        self.assertEqual(sorted(os.listdir(mount)), ["new.csv", "old.csv", "touched"])


if __name__ == "__main__":
    result = unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2, exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    # Nothing run at all (not root): CTest reports a skip, not a pass.
    sys.exit(77 if result.testsRun == len(result.skipped) else 0)
