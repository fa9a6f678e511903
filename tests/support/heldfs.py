#!/usr/bin/python3
"""Serves the files of a folder read-only through FUSE, and holds a copy midway on command.

    heldfs.py BACKING MOUNTPOINT CONTROL HOLD_AT

Once mounted it creates CONTROL/ready. The first read that reaches past HOLD_AT bytes of a
file creates CONTROL/held and CONTROL/NAME.held (NAME: the file's name) and then waits until
CONTROL/go or CONTROL/NAME.go exists: a test can look at, change or kill the program copying
from it at that moment, without guessing how long anything takes. Each file is held once, so
that several tests can share one mount, each with a file of its own name.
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


def main():
    backing, mountpoint, control, hold_at = sys.argv[1:5]
    FUSE(HeldFs(backing, control, int(hold_at)), mountpoint, foreground=True, ro=True)


if __name__ == "__main__":
    main()
