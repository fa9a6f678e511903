#!/usr/bin/python3
"""Serves the files of a folder through FUSE, and holds a copy midway on command.

    heldfs.py BACKING MOUNTPOINT CONTROL HOLD_AT [writable]

Once mounted it creates CONTROL/ready. The first read that reaches past HOLD_AT bytes of a
file creates CONTROL/held and CONTROL/NAME.held (NAME: the file's name) and then waits until
CONTROL/go or CONTROL/NAME.go exists: a test can look at, change or kill the program copying
from it at that moment, without guessing how long anything takes. Each file is held once, so
that several tests can share one mount, each with a file of its own name.
Read-only, unless "writable" follows: then files can also be made, written, renamed and
removed, and the first write that reaches past HOLD_AT bytes of a file is held the same way,
as a share that stops answering while a copy is written to it.
Runs in the foreground until the mount point is unmounted. As root no fusermount is needed.
"""
import errno
import os
import sys
import threading
import time

from fusepy import FUSE, FuseOSError, Operations


class HeldFs(Operations):
    def __init__(self, backing, control, hold_at):
        self.backing = backing
        self.control = control
        self.hold_at = hold_at
        self.hold_lock = threading.Lock()
        self.held = set()

    def _path(self, path):
        return os.path.join(self.backing, path.lstrip("/"))

    def init(self, path):
        open(os.path.join(self.control, "ready"), "w").close()

    def getattr(self, path, fh=None):
        try:
            st = os.lstat(self._path(path))
        except OSError as error:
            raise FuseOSError(error.errno)
        keys = ("st_mode", "st_size", "st_uid", "st_gid", "st_nlink",
                "st_atime", "st_mtime", "st_ctime")
        return {key: getattr(st, key) for key in keys}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._path(path))

    def open(self, path, flags):
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise FuseOSError(errno.EROFS)
        return os.open(self._path(path), os.O_RDONLY)

    def read(self, path, size, offset, fh):
        if offset + size > self.hold_at:
            self._hold(os.path.basename(path))
        return os.pread(fh, size, offset)

    def release(self, path, fh):
        os.close(fh)

    def _hold(self, name):
        with self.hold_lock:
            if name in self.held:
                return
            self.held.add(name)
        for marker in ("held", name + ".held"):
            open(os.path.join(self.control, marker), "w").close()
        gos = [os.path.join(self.control, marker) for marker in ("go", name + ".go")]
        while not any(os.path.exists(go) for go in gos):
            time.sleep(0.01)


class WritableHeldFs(HeldFs):
    """The same, with what a copy into the folder calls; writes are held as reads are."""

    def _call(self, call, *arguments):
        try:
            return call(*arguments)
        except OSError as error:
            raise FuseOSError(error.errno)

    def open(self, path, flags):
        return self._call(os.open, self._path(path), flags)

    def create(self, path, mode, fi=None):
        return self._call(os.open, self._path(path), os.O_WRONLY | os.O_CREAT | os.O_EXCL, mode)

    def write(self, path, data, offset, fh):
        if offset + len(data) > self.hold_at:
            self._hold(os.path.basename(path))
        return self._call(os.pwrite, fh, data, offset)

    def truncate(self, path, length, fh=None):
        self._call(os.truncate, fh if fh is not None else self._path(path), length)

    def fsync(self, path, datasync, fh):
        self._call(os.fsync, fh)

    def unlink(self, path):
        self._call(os.unlink, self._path(path))

    def rename(self, old, new):
        self._call(os.rename, self._path(old), self._path(new))

    def link(self, target, source):
        self._call(os.link, self._path(source), self._path(target))

    def chmod(self, path, mode):
        self._call(os.chmod, self._path(path), mode)

    def chown(self, path, uid, gid):
        self._call(os.chown, self._path(path), uid, gid)

    def utimens(self, path, times=None):
        self._call(os.utime, self._path(path), times)

    def mkdir(self, path, mode):
        self._call(os.mkdir, self._path(path), mode)

    def rmdir(self, path):
        self._call(os.rmdir, self._path(path))

    def statfs(self, path):
        st = self._call(os.statvfs, self._path(path))
        keys = ("f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree",
                "f_files", "f_flag", "f_frsize", "f_namemax")
        return {key: getattr(st, key) for key in keys}


def main():
    backing, mountpoint, control, hold_at = sys.argv[1:5]
    writable = sys.argv[5:6] == ["writable"]
    server = (WritableHeldFs if writable else HeldFs)(backing, control, int(hold_at))
    FUSE(server, mountpoint, foreground=True, ro=not writable)


if __name__ == "__main__":
    main()
