#!/usr/bin/python3
"""Serves a folder read-write through FUSE with the answers of FAT through FUSE (fusefat).

    nolinkfs.py BACKING MOUNTPOINT CONTROL LINK_ERROR [APPEARS [HOW]]

There are no files without a name (O_TMPFILE fails with EOPNOTSUPP), no rename that refuses
to replace (RENAME_NOREPLACE fails with EINVAL) and no hard links: link() fails with
LINK_ERROR, an errno name such as EPERM (as FAT) or EROFS (as fusepy answers by default).
Creating, writing and renaming files work. LINK_ERROR "none" lets link() work, as a libfuse 2
share server that has hard links answers.

With APPEARS, a file name in the mount's root: the first create or rename onto that name
first puts a file holding "came meanwhile" there, as another program would at that very
moment, so that a test holds the gap between a look at the name and its use open without
racing. HOW says what comes: "full" (the default) that file, "empty" an empty file, "fills"
nothing before, but "came meanwhile" written into the file just created, as another program
that opened it at once would.

Once mounted it creates CONTROL/ready. Runs in the foreground until the mount point is
unmounted. As root no fusermount is needed.
"""
import errno
import os
import sys
import threading

from fusepy import FUSE, FuseOSError, Operations


class NoLinkFs(Operations):
    def __init__(self, backing, control, link_error, appears, how):
        self.backing = backing
        self.control = control
        self.link_error = link_error
        self.appears = appears
        self.how = how
        self.appears_lock = threading.Lock()

    def _path(self, path):
        return os.path.join(self.backing, path.lstrip("/"))

    def _is_appearing(self, path, hows):
        with self.appears_lock:
            if self.appears is None or path.lstrip("/") != self.appears or self.how not in hows:
                return False
            self.appears = None
            return True

    def _maybe_appear(self, path):
        if self._is_appearing(path, ("full", "empty")):
            with open(self._path(path), "wb") as intruder:
                if self.how == "full":
                    intruder.write(b"came meanwhile")

    def _maybe_fill(self, path):
        if self._is_appearing(path, ("fills",)):
            with open(self._path(path), "r+b") as intruder:
                intruder.write(b"came meanwhile")

    def init(self, path):
        open(os.path.join(self.control, "ready"), "w").close()

    def getattr(self, path, fh=None):
        st = os.lstat(self._path(path))
        keys = ("st_mode", "st_size", "st_uid", "st_gid", "st_nlink",
                "st_atime", "st_mtime", "st_ctime")
        return {key: getattr(st, key) for key in keys}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._path(path))

    def access(self, path, mode):
        if not os.access(self._path(path), mode):
            raise FuseOSError(errno.EACCES)

    def open(self, path, fi):
        fi.fh = os.open(self._path(path), fi.flags & ~os.O_CREAT)
        return 0

    def create(self, path, mode, fi):
        self._maybe_appear(path)
        fi.fh = os.open(self._path(path), fi.flags | os.O_CREAT, mode)
        self._maybe_fill(path)
        return 0

    def read(self, path, size, offset, fi):
        return os.pread(fi.fh, size, offset)

    def write(self, path, data, offset, fi):
        return os.pwrite(fi.fh, data, offset)

    def truncate(self, path, length, fi=None):
        if fi is not None:
            os.ftruncate(fi.fh, length)
        else:
            os.truncate(self._path(path), length)

    def flush(self, path, fi):
        return 0

    def fsync(self, path, datasync, fi):
        os.fsync(fi.fh)

    def release(self, path, fi):
        os.close(fi.fh)

    def chmod(self, path, mode):
        os.chmod(self._path(path), mode)

    def chown(self, path, uid, gid):
        os.chown(self._path(path), uid, gid)

    def utimens(self, path, times=None):
        os.utime(self._path(path), times)

    def unlink(self, path):
        os.unlink(self._path(path))

    def mkdir(self, path, mode):
        os.mkdir(self._path(path), mode)

    def rmdir(self, path):
        os.rmdir(self._path(path))

    def rename(self, old, new):
        self._maybe_appear(new)
        os.rename(self._path(old), self._path(new))

    def link(self, target, source):
        if self.link_error is None:
            os.link(self._path(source), self._path(target))
        else:
            raise FuseOSError(self.link_error)

    def statfs(self, path):
        st = os.statvfs(self._path(path))
        keys = ("f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree",
                "f_files", "f_flag", "f_frsize", "f_namemax")
        return {key: getattr(st, key) for key in keys}


def main():
    backing, mountpoint, control, link_error = sys.argv[1:5]
    appears = sys.argv[5] if len(sys.argv) > 5 else None
    how = sys.argv[6] if len(sys.argv) > 6 else "full"
    fs = NoLinkFs(backing, control, None if link_error == "none" else getattr(errno, link_error),
                  appears, how)
    FUSE(fs, mountpoint, foreground=True, raw_fi=True)


if __name__ == "__main__":
    main()
