#!/usr/bin/python3
"""Serves a folder read-write through FUSE with answers that cannot be trusted.

    untrustedfs.py BACKING MOUNTPOINT CONTROL MODE [OFFSET [allow_other]]

MODE "coarse": as FAT, or a share that caches what the server said: times in steps of two
seconds, the change time the same as the modification time (FAT keeps none), and one file
number per name for as long as the server runs, whatever file is put under it (as sshfs
keeps its numbers per path). A file rewritten with its time put back, or replaced by a
rename, looks exactly as before.

MODE "flip": a card or a stick that stores a wrong byte and says nothing: the byte at file
offset OFFSET of every file is stored with its lowest bit flipped, the write succeeding.
With MODE "failread" reads of a file past OFFSET fail with EIO instead.

"allow_other" lets other users than the one who mounted it use the mount.

Once mounted it creates CONTROL/ready. Runs in the foreground until the mount point is
unmounted. As root no fusermount is needed.
"""
import errno
import os
import sys
import threading

from fusepy import FUSE, FuseOSError, Operations


class UntrustedFs(Operations):
    def __init__(self, backing, control, mode, offset):
        self.backing = backing
        self.control = control
        self.mode = mode
        self.offset = offset
        self.numbers = {}
        self.numbers_lock = threading.Lock()

    def _path(self, path):
        return os.path.join(self.backing, path.lstrip("/"))

    def _number(self, path):
        with self.numbers_lock:
            return self.numbers.setdefault(path, len(self.numbers) + 2)

    def init(self, path):
        open(os.path.join(self.control, "ready"), "w").close()

    def getattr(self, path, fh=None):
        st = os.lstat(self._path(path))
        keys = ("st_mode", "st_size", "st_uid", "st_gid", "st_nlink",
                "st_atime", "st_mtime", "st_ctime")
        answer = {key: getattr(st, key) for key in keys}
        # The numbers are the server's own (use_ino): the backing file's, but in "coarse".
        answer["st_ino"] = st.st_ino
        if self.mode == "coarse":
            step = int(st.st_mtime) // 2 * 2
            answer.update(st_mtime=step, st_ctime=step, st_atime=step,
                          st_ino=self._number(path))
        return answer

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._path(path))

    def access(self, path, mode):
        if not os.access(self._path(path), mode):
            raise FuseOSError(errno.EACCES)

    def open(self, path, fi):
        fi.fh = os.open(self._path(path), fi.flags & ~os.O_CREAT)
        return 0

    def create(self, path, mode, fi):
        fi.fh = os.open(self._path(path), fi.flags | os.O_CREAT, mode)
        return 0

    def read(self, path, size, offset, fi):
        if self.mode == "failread" and offset + size > self.offset:
            raise FuseOSError(errno.EIO)
        return os.pread(fi.fh, size, offset)

    def write(self, path, data, offset, fi):
        if self.mode == "flip" and offset <= self.offset < offset + len(data):
            at = self.offset - offset
            data = data[:at] + bytes([data[at] ^ 1]) + data[at + 1:]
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

    def rename(self, old, new):
        os.rename(self._path(old), self._path(new))

    def link(self, target, source):
        os.link(self._path(source), self._path(target))

    def statfs(self, path):
        st = os.statvfs(self._path(path))
        keys = ("f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree",
                "f_files", "f_flag", "f_frsize", "f_namemax")
        return {key: getattr(st, key) for key in keys}


def main():
    backing, mountpoint, control, mode = sys.argv[1:5]
    offset = int(sys.argv[5]) if len(sys.argv) > 5 else 0
    others = len(sys.argv) > 6 and sys.argv[6] == "allow_other"
    fs = UntrustedFs(backing, control, mode, offset)
    FUSE(fs, mountpoint, foreground=True, raw_fi=True, use_ino=True, allow_other=others)


if __name__ == "__main__":
    main()
