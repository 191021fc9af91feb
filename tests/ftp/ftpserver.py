"""A small FTP server for the tests, on 127.0.0.1, with faults the tests ask for.

Prints "PORT <n>" once it listens. The password of both users comes from the environment
(FTP_TEST_PASSWORD), never from the command line.
"""
import argparse
import errno
import itertools
import os
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import ThreadedFTPServer

parser = argparse.ArgumentParser()
parser.add_argument("--root", required=True)
parser.add_argument("--user", default="web")
parser.add_argument("--readonly-user", default="leser")
parser.add_argument("--refuse", action="append", default=[], help="STOR of this name is refused with 550")
parser.add_argument("--drop-at", type=int, default=0, help="the n-th STOR closes the connection without a reply (once)")
parser.add_argument("--slow", default="", help="STOR of this name waits --slow-seconds first")
parser.add_argument("--slow-seconds", type=float, default=3.0)
parser.add_argument("--log", default="", help="every command received is written here")
parser.add_argument("--no-mlsd", action="store_true", help="MLSD and MLST are unknown commands (500), as on vsftpd")
parser.add_argument("--disk-full", default="", help="STOR of this name fails with a full disk (426) after 64 KiB")
parser.add_argument("--fake-entry", action="append", default=[],
                    help="every MLSD listing also names a file of this name (no such file exists)")
args = parser.parse_args()

password = os.environ.get("FTP_TEST_PASSWORD", "")
lock = threading.Lock()
state = {"stor": 0, "dropped": False}
log = open(args.log, "a", encoding="utf-8", errors="backslashreplace") if args.log else None


class FullDisk:
    """A file that takes 64 KiB, then fails as a full disk does."""

    def __init__(self, f):
        self._f = f
        self._left = 65536

    def write(self, data):
        if len(data) > self._left:
            self._f.write(data[:self._left])
            self._left = 0
            raise OSError(errno.ENOSPC, os.strerror(errno.ENOSPC))
        self._left -= len(data)
        return self._f.write(data)

    def __getattr__(self, name):
        return getattr(self._f, name)


class FileSystem(AbstractedFS):
    def open(self, filename, mode):
        f = super().open(filename, mode)
        if "w" in mode and args.disk_full and os.path.basename(filename) == args.disk_full:
            return FullDisk(f)
        return f

    def format_mlsx(self, basedir, listing, perms, facts, ignore_err=True):
        lines = super().format_mlsx(basedir, listing, perms, facts, ignore_err)
        if not getattr(self.cmd_channel, "listing_folder", False):
            return lines
        fake = [("type=file;size=1;modify=20240101000000; %s\r\n" % n).encode("utf8", "surrogateescape")
                for n in args.fake_entry]
        return itertools.chain(lines, fake)


class Handler(FTPHandler):
    abstracted_fs = FileSystem

    def ftp_MLSD(self, path):
        self.listing_folder = True
        try:
            return super().ftp_MLSD(path)
        finally:
            self.listing_folder = False

    def pre_process_command(self, line, cmd, arg):
        if log:
            with lock:
                log.write(line + "\n")
                log.flush()
        return super().pre_process_command(line, cmd, arg)

    def ftp_STOR(self, file, mode="w"):
        name = os.path.basename(file)
        with lock:
            state["stor"] += 1
            drop = args.drop_at and state["stor"] == args.drop_at and not state["dropped"]
            if drop:
                state["dropped"] = True
        if drop:
            self.close()
            return
        if name in args.refuse:
            self.respond("550 Refused by the test server.")
            return
        if args.slow and name == args.slow:
            time.sleep(args.slow_seconds)
        return super().ftp_STOR(file, mode)


authorizer = DummyAuthorizer()
authorizer.add_user(args.user, password, args.root, perm="elradfmwMT")
authorizer.add_user(args.readonly_user, password, args.root, perm="elr")
Handler.authorizer = authorizer
if args.no_mlsd:
    Handler.proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k not in ("MLSD", "MLST")}
Handler.passive_ports = None
server = ThreadedFTPServer(("127.0.0.1", 0), Handler)
print("PORT %d" % server.address[1], flush=True)
server.serve_forever()
