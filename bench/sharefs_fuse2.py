#!/usr/bin/python3
"""Serves a folder read-write through FUSE as a network share would: every request waits a
fixed time before it is answered, and every request is counted by its kind.

    sharefs_fuse2.py BACKING MOUNTPOINT CONTROL LATENCY_MS

The libfuse 2 form of the share (python3-fusepy), kept for comparison with the share of
sharefs.cpp: libfuse 2 does not tell the kernel that lookups may run at once, so the kernel
looks up one name of a folder at a time, and what waits and is counted is each call of the
high-level interface (a create is answered by two: create and getattr).

Once mounted it creates CONTROL/ready. When CONTROL/dump appears, it writes the counts since
the last dump to CONTROL/counts (one "kind number" line each, written under another name and
renamed, so a reader never sees half of it), starts counting anew and removes CONTROL/dump.
Requests are answered on several threads at once, as a share answers several requests in
flight. Runs in the foreground until the mount point is unmounted. As root no fusermount is
needed.
"""
import collections
import os
import sys
import threading
import time

from fusepy import FUSE, FuseOSError, Operations


class ShareFs(Operations):
    def __init__(self, backing, control, latency):
        self.backing = backing
        self.control = control
        self.latency = latency
        self.counts = collections.Counter()
        self.counts_lock = threading.Lock()
        # SHAREFS_TRACE names a file that gets every request and its path, to see which call
        # of a program made which requests.
        trace = os.environ.get("SHAREFS_TRACE")
        self.trace = open(trace, "w", buffering=1) if trace else None

    def __call__(self, op, *args):
        if op not in ("init", "destroy"):
            with self.counts_lock:
                self.counts[op] += 1
                if self.trace:
                    self.trace.write("%s %s\n" % (op, args[0] if args else ""))
            time.sleep(self.latency)
        try:
            return super().__call__(op, *args)
        except OSError as error:
            raise FuseOSError(error.errno)

    def _path(self, path):
        return os.path.join(self.backing, path.lstrip("/"))

    def init(self, path):
        threading.Thread(target=self._serve_dumps, daemon=True).start()
        open(os.path.join(self.control, "ready"), "w").close()

    def _serve_dumps(self):
        request = os.path.join(self.control, "dump")
        while True:
            if os.path.exists(request):
                with self.counts_lock:
                    counts, self.counts = self.counts, collections.Counter()
                staged = os.path.join(self.control, "counts.new")
                with open(staged, "w") as out:
                    for kind, number in sorted(counts.items()):
                        out.write("%s %d\n" % (kind, number))
                os.rename(staged, os.path.join(self.control, "counts"))
                os.unlink(request)
            time.sleep(0.005)

    def getattr(self, path, fh=None):
        st = os.lstat(self._path(path)) if fh is None else os.fstat(fh)
        keys = ("st_mode", "st_size", "st_uid", "st_gid", "st_nlink", "st_ino",
                "st_atime", "st_mtime", "st_ctime")
        return {key: getattr(st, key) for key in keys}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._path(path))

    def open(self, path, flags):
        return os.open(self._path(path), flags)

    def create(self, path, mode, fi=None):
        return os.open(self._path(path), os.O_WRONLY | os.O_CREAT | os.O_EXCL, mode)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        if fh is None:
            os.truncate(self._path(path), length)
        else:
            os.ftruncate(fh, length)

    def flush(self, path, fh):
        return 0

    def fsync(self, path, datasync, fh):
        os.fsync(fh)

    def release(self, path, fh):
        os.close(fh)

    def chmod(self, path, mode):
        os.chmod(self._path(path), mode)

    def chown(self, path, uid, gid):
        os.chown(self._path(path), uid, gid)

    def utimens(self, path, times=None):
        os.utime(self._path(path), ns=None if times is None else
                 tuple(int(t * 1e9) for t in times))

    def unlink(self, path):
        os.unlink(self._path(path))

    def rename(self, old, new):
        os.rename(self._path(old), self._path(new))

    def link(self, target, source):
        os.link(self._path(source), self._path(target))

    def mkdir(self, path, mode):
        os.mkdir(self._path(path), mode)

    def rmdir(self, path):
        os.rmdir(self._path(path))

    def setxattr(self, path, name, value, options, position=0):
        os.setxattr(self._path(path), name, value, options)

    def getxattr(self, path, name, position=0):
        try:
            return os.getxattr(self._path(path), name)
        except OSError as error:
            raise FuseOSError(error.errno)


def main():
    backing, mountpoint, control, latency_ms = sys.argv[1:5]
    FUSE(ShareFs(backing, control, float(latency_ms) / 1000.0), mountpoint, foreground=True,
         nothreads=False)


if __name__ == "__main__":
    main()
