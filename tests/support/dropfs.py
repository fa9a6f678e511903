#!/usr/bin/python3
"""Serves a folder read-write through FUSE, as a share whose link drops every few bytes.

    dropfs.py BACKING MOUNTPOINT CONTROL DROP_EVERY

Every DROP_EVERY bytes written (over all files; 0: never) the link "drops": the write that
would cross that mark fails, and so does every further read, write, flush and sync of each
handle open at that moment, as on a real share, whose server knows nothing of the handles
of a connection that is gone. A new open works. CONTROL/ready appears once mounted;
CONTROL/written holds the bytes the folder took so far and CONTROL/drops how often it
dropped, both updated after each drop and each close. CONTROL/reset sets both back to 0
and the next drop DROP_EVERY bytes later (it is removed when taken).
A file whose name ends in ".short" claims SHORT_BY (1 MiB) more than it holds: its reads end
early, as those of a source whose link dropped in the middle of a read and was answered with
an end of file (sshfs does so).
Runs in the foreground until the mount point is unmounted. As root no fusermount is needed.
"""
import errno
import os
import sys
import threading

SHORT_BY = 1 << 20

from fusepy import FUSE, FuseOSError, Operations


class DropFs(Operations):
    def __init__(self, backing, control, drop_every):
        self.backing = backing
        self.control = control
        self.drop_every = drop_every
        self.guard = threading.Lock()
        self.handles = {}  # our handle number: the backing file's descriptor
        self.dead = set()  # handles open at a drop
        self.next_handle = 1
        self.written = 0
        self.since_drop = 0
        self.drops = 0

    def _path(self, path):
        return os.path.join(self.backing, path.lstrip("/"))

    def _publish(self):
        for name, value in (("written", self.written), ("drops", self.drops)):
            scratch = os.path.join(self.control, name + ".new")
            with open(scratch, "w") as out:
                out.write(str(value))
            os.replace(scratch, os.path.join(self.control, name))

    def _take_reset(self):
        marker = os.path.join(self.control, "reset")
        if os.path.exists(marker):
            os.remove(marker)
            self.written = self.since_drop = self.drops = 0

    def _descriptor(self, fh):
        with self.guard:
            if fh in self.dead:
                raise FuseOSError(errno.EIO)
            return self.handles[fh]

    def _hand_out(self, descriptor):
        with self.guard:
            self._take_reset()
            fh = self.next_handle
            self.next_handle += 1
            self.handles[fh] = descriptor
            return fh

    def init(self, path):
        self._publish()
        open(os.path.join(self.control, "ready"), "w").close()

    def getattr(self, path, fh=None):
        try:
            st = os.lstat(self._path(path))
        except OSError as error:
            raise FuseOSError(error.errno)
        keys = ("st_mode", "st_size", "st_uid", "st_gid", "st_nlink",
                "st_atime", "st_mtime", "st_ctime", "st_ino")
        attributes = {key: getattr(st, key) for key in keys}
        if path.endswith(".short"):
            attributes["st_size"] += SHORT_BY
        return attributes

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._path(path))

    def statfs(self, path):
        st = os.statvfs(self._path(path))
        keys = ("f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree",
                "f_files", "f_flag", "f_frsize", "f_namemax")
        return {key: getattr(st, key) for key in keys}

    def _call(self, function, *args):
        try:
            return function(*args)
        except OSError as error:
            raise FuseOSError(error.errno)

    def mkdir(self, path, mode):
        return self._call(os.mkdir, self._path(path), mode)

    def rmdir(self, path):
        return self._call(os.rmdir, self._path(path))

    def unlink(self, path):
        return self._call(os.unlink, self._path(path))

    def rename(self, old, new):
        return self._call(os.rename, self._path(old), self._path(new))

    def chmod(self, path, mode):
        return self._call(os.chmod, self._path(path), mode)

    def chown(self, path, uid, gid):
        return self._call(os.chown, self._path(path), uid, gid)

    def utimens(self, path, times=None):
        return self._call(os.utime, self._path(path), times)

    def truncate(self, path, length, fh=None):
        if fh is not None:
            return self._call(os.ftruncate, self._descriptor(fh), length)
        return self._call(os.truncate, self._path(path), length)

    def open(self, path, flags):
        return self._hand_out(self._call(os.open, self._path(path), flags))

    def create(self, path, mode, fi=None):
        flags = os.O_WRONLY | os.O_CREAT | os.O_TRUNC
        return self._hand_out(self._call(os.open, self._path(path), flags, mode))

    def read(self, path, size, offset, fh):
        return self._call(os.pread, self._descriptor(fh), size, offset)

    def write(self, path, data, offset, fh):
        descriptor = self._descriptor(fh)
        with self.guard:
            if self.drop_every and self.since_drop + len(data) > self.drop_every:
                self.dead.update(self.handles)
                self.since_drop = 0
                self.drops += 1
                self._publish()
                raise FuseOSError(errno.EIO)
        written = self._call(os.pwrite, descriptor, data, offset)
        with self.guard:
            self.written += written
            self.since_drop += written
        return written

    def flush(self, path, fh):
        self._descriptor(fh)
        return 0

    def fsync(self, path, datasync, fh):
        return self._call(os.fsync, self._descriptor(fh))

    def release(self, path, fh):
        with self.guard:
            descriptor = self.handles.pop(fh)
            self.dead.discard(fh)
            self._publish()
        os.close(descriptor)
        return 0


def main():
    backing, mountpoint, control, drop_every = sys.argv[1:5]
    # direct_io: reads reach the server as asked, not cut at the size the kernel was told.
    FUSE(DropFs(backing, control, int(drop_every)), mountpoint, foreground=True,
         nothreads=False, use_ino=True, allow_other=True, direct_io=True)


if __name__ == "__main__":
    main()
