"""A small FTP server for the tests, on 127.0.0.1, with faults the tests ask for.

Prints "PORT <n>" once it listens. The password of both users comes from the environment
(FTP_TEST_PASSWORD), never from the command line.
"""
import argparse
import errno
import stat
import itertools
import os
import socket
import struct
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import ThreadedFTPServer

parser = argparse.ArgumentParser()
parser.add_argument("--root", required=True)
parser.add_argument("--port", type=int, default=0, help="listen on this port (0: a free one)")
parser.add_argument("--user", default="web")
parser.add_argument("--readonly-user", default="leser")
parser.add_argument("--refuse", action="append", default=[], help="STOR of a name holding this is refused with 550")
parser.add_argument("--drop-at", type=int, default=0, help="the n-th STOR closes the connection without a reply (once)")
parser.add_argument("--slow", default="", help="STOR of a name holding this waits --slow-seconds first")
parser.add_argument("--slow-seconds", type=float, default=3.0)
parser.add_argument("--log", default="", help="every command received is written here")
parser.add_argument("--no-mlsd", action="store_true", help="MLSD and MLST are unknown commands (500), as on vsftpd")
parser.add_argument("--no-epsv", action="store_true", help="EPSV is an unknown command (500)")
parser.add_argument("--pasv-address", default="", help="PASV replies name this address (the server stays on 127.0.0.1)")
parser.add_argument("--abort", default="", help="the data connection of every STOR whose name holds this is cut")
parser.add_argument("--stall", default="", help="the first STOR whose name holds this stops answering ...")
parser.add_argument("--stall-after", type=int, default=0, help="... after this many bytes (logged as STALLED)")
parser.add_argument("--disk-full", default="", help="every STOR whose name holds this fails as a full disk ...")
parser.add_argument("--disk-full-after", type=int, default=65536, help="... after this many bytes")
parser.add_argument("--no-rename-over", action="store_true", help="RNTO onto an existing file is refused (550)")
parser.add_argument("--no-rename", action="store_true", help="RNFR is refused (550)")
parser.add_argument("--busy-rnfr", type=int, default=0,
                    help="the first n RNFR are answered 450 (target busy; -1: every one)")
parser.add_argument("--busy-rnto", type=int, default=0,
                    help="the first n RNTO are answered 450 (target busy; -1: every one)")
parser.add_argument("--max-logins", type=int, default=0,
                    help="a user logged in on this many connections is refused further logins with "
                         "'530 Too many connections for this user.'")
parser.add_argument("--nagle", action="store_true",
                    help="the control connection leaves Nagle's algorithm on (no TCP_NODELAY)")
parser.add_argument("--pwd", default="",
                    help="PWD names this folder (quotes doubled), a CWD to that very name enters /NAME (as a server "
                         "with paths of its own form would), though the login lands in the root")
parser.add_argument("--endless-reply", default="",
                    help="the reply to this command is a line that never ends (8 MiB, then silence)")
parser.add_argument("--before-greeting", action="append", default=[],
                    help="a line sent before the greeting (a 120 reply, or the start of a multi-line one)")
parser.add_argument("--fake-entry", action="append", default=[],
                    help="every MLSD listing also names a file of this name (no such file exists)")
parser.add_argument("--fake-entries", type=int, default=0,
                    help="every MLSD listing also names this many files (no such files exist)")
parser.add_argument("--fake-name-bytes", type=int, default=0,
                    help="the --fake-entries names are this many bytes long")
parser.add_argument("--one-command-per-packet", choices=["drop", "keep"],
                    help="of what one read of the control connection brings only the first line is taken, as a "
                         "server or a router that handles one command per packet: the rest is dropped (logged as "
                         "DROPPED), or kept and its first line taken at the next read (logged as KEPT)")
parser.add_argument("--cut-every", type=int, default=0,
                    help="the data connection of every n-th STOR is cut (426)")
parser.add_argument("--reset-every", type=int, default=0,
                    help="every n-th STOR resets the control connection instead of answering")
parser.add_argument("--raw-names", action="store_true",
                    help="names are the file system's bytes both ways (a name stored in Latin-1 is listed and "
                         "found as those bytes), not UTF-8 with replacement characters")
parser.add_argument("--reply", action="append", default=[],
                    help="'CMD[:N] REPLY': the first N commands CMD (every one without ':N') are answered REPLY and "
                         "not carried out, e.g. 'PASS 530 Login incorrect.' or 'EPSV:1 451 Try again.'")
parser.add_argument("--list-form", default="",
                    help="LIST writes its lines in this form: de, fr, es, it, nl (month names of the locale first), "
                         "de-day-first, fr-day-first, iso, full-iso, numeric, no-group, dos-12, dos-24, "
                         "dos-24-short-year")
parser.add_argument("--list-line", action="append", default=[],
                    help="every LIST listing begins with this line (one of no known form, say)")
args = parser.parse_args()

password = os.environ.get("FTP_TEST_PASSWORD", "")
replies = []  # [command, how many times more (-1: always), reply]
for taught in args.reply:
    head, text = taught.split(" ", 1)
    command, _, times = head.partition(":")
    replies.append([command.upper(), int(times) if times else -1, text])
lock = threading.Lock()
state = {"stor": 0, "dropped": False, "stalled": False, "RNFR": 0, "RNTO": 0, "logins": {}}
log = open(args.log, "a", encoding="utf-8", errors="backslashreplace") if args.log else None


def write_log(line):
    if log:
        with lock:
            log.write(line + "\n")
            log.flush()


class Cut(Exception):
    """Raised by a file whose data connection is to be cut."""


class FaultyFile:
    """The file a STOR writes to, with the fault the test asked for after some bytes."""

    def __init__(self, fd, name, fault, after):
        self.fd, self.name, self.fault, self.after = fd, name, fault, after
        self.written = 0

    def write(self, chunk):
        if self.fault == "abort":
            raise Cut()
        room = self.after - self.written
        if len(chunk) > room:
            self.fd.write(chunk[:max(room, 0)])
            self.fd.flush()
            self.written += max(room, 0)
            if self.fault == "full":
                raise OSError(errno.ENOSPC, os.strerror(errno.ENOSPC))
            write_log("STALLED " + os.path.basename(self.name))
            while True:  # the server stops answering this client, until it is killed
                time.sleep(3600)
        self.written += len(chunk)
        return self.fd.write(chunk)

    def __getattr__(self, name):
        return getattr(self.fd, name)


def fault_for(name, cut=False):
    """The fault a STOR of name meets: (kind, bytes) or None; a stall comes once."""
    if cut:
        return ("abort", 0)
    with lock:
        if args.abort and args.abort in name:
            return ("abort", 0)
        if args.stall and args.stall in name and not state["stalled"]:
            state["stalled"] = True
            return ("stall", args.stall_after)
        if args.disk_full and args.disk_full in name:
            return ("full", args.disk_full_after)
    return None


class FaultyFS(AbstractedFS):
    def open(self, filename, mode):
        fd = super().open(filename, mode)
        cut = getattr(self.cmd_channel, "cut_this_transfer", False)
        fault = fault_for(os.path.basename(filename), cut) if "w" in mode else None
        return FaultyFile(fd, filename, *fault) if fault else fd

    def format_mlsx(self, basedir, listing, perms, facts, ignore_err=True):
        lines = super().format_mlsx(basedir, listing, perms, facts, ignore_err)
        if not getattr(self.cmd_channel, "listing_folder", False):
            return lines
        fake = [("type=file;size=1;modify=20240101000000; %s\r\n" % n).encode("utf8", "surrogateescape")
                for n in args.fake_entry]
        return itertools.chain(lines, fake, many_entries())

    def format_list(self, basedir, listing, ignore_err=True):
        extra = [(line + "\r\n").encode("utf8") for line in args.list_line]
        if not args.list_form:
            return itertools.chain(extra, super().format_list(basedir, listing, ignore_err))
        errors = self.cmd_channel.unicode_errors
        lines = [(list_line(args.list_form, name, os.lstat(os.path.join(basedir, name))) + "\r\n").encode("utf8", errors)
                 for name in listing]
        return iter(extra + lines)


# Month names of "ls -l" in a few locales (glibc's abbreviations).
MONTHS = {
    "de": ["Jan", "Feb", "Mär", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"],
    "fr": ["janv.", "févr.", "mars", "avril", "mai", "juin", "juil.", "août", "sept.", "oct.", "nov.", "déc."],
    "es": ["ene", "feb", "mar", "abr", "may", "jun", "jul", "ago", "sep", "oct", "nov", "dic"],
    "it": ["gen", "feb", "mar", "apr", "mag", "giu", "lug", "ago", "set", "ott", "nov", "dic"],
    "nl": ["jan", "feb", "mrt", "apr", "mei", "jun", "jul", "aug", "sep", "okt", "nov", "dec"],
}


def list_line(form, name, st):
    """One LIST line of a file or folder in the form asked for."""
    t = time.localtime(st.st_mtime)
    folder = stat.S_ISDIR(st.st_mode)
    perms = ("d" if folder else "-") + "rw-r--r--"
    size = st.st_size
    unix = "%s   1 web      web  %8d %%s %s" % (perms, size, name)
    if form in MONTHS:  # month name first, as German, Spanish, Italian ls write it
        return unix % ("%s %2d %02d:%02d" % (MONTHS[form][t.tm_mon - 1], t.tm_mday, t.tm_hour, t.tm_min))
    if form == "de-day-first":  # "15. Dez 09:05"
        return unix % ("%02d. %s %02d:%02d" % (t.tm_mday, MONTHS["de"][t.tm_mon - 1], t.tm_hour, t.tm_min))
    if form == "fr-day-first":  # "15 déc. 2024"
        return unix % ("%2d %s %d" % (t.tm_mday, MONTHS["fr"][t.tm_mon - 1], t.tm_year))
    if form == "iso":  # ls --time-style=long-iso
        return unix % time.strftime("%Y-%m-%d %H:%M", t)
    if form == "full-iso":
        return unix % (time.strftime("%Y-%m-%d %H:%M:%S", t) + ".123456789 +0100")
    if form == "numeric":
        return unix % time.strftime("%d.%m.%Y %H:%M", t)
    if form == "no-group":
        return "%s   1 web  %8d %s %s" % (perms, size, time.strftime("%b %d %H:%M", t), name)
    what = "<DIR>         " if folder else "%14d" % size
    if form == "dos-12":
        return "%s  %s %s %s" % (time.strftime("%m-%d-%y", t), time.strftime("%I:%M%p", t), what, name)
    if form == "dos-24":
        return "%s  %s %s %s" % (time.strftime("%m-%d-%Y", t), time.strftime("%H:%M", t), what, name)
    if form == "dos-24-short-year":
        return "%s  %s %s %s" % (time.strftime("%m-%d-%y", t), time.strftime("%H:%M", t), what, name)
    raise ValueError("unknown --list-form " + form)


def many_entries():
    """The --fake-entries lines, made a thousand at a time."""
    for start in range(0, args.fake_entries, 1000):
        yield b"".join(b"type=file;size=1;modify=20240101000000; %s.jpg\r\n" % (b"viele-%08d" % i).ljust(
                           args.fake_name_bytes - 4, b"x") for i in range(start, min(start + 1000, args.fake_entries)))


class FaultyDTP(DTPHandler):
    def handle_error(self):
        try:
            raise
        except Cut:
            # Cut without a goodbye: the client sees its data connection reset.
            self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self._resp = ("426 Data connection cut by the test server.", lambda *a: None)
            self.close()
        except Exception:
            super().handle_error()


class Handler(FTPHandler):
    abstracted_fs = FaultyFS
    dtp_handler = FaultyDTP

    def recv(self, buffer_size):
        data = super().recv(buffer_size)
        if not data or not args.one_command_per_packet:
            return data
        if args.one_command_per_packet == "keep":
            data = getattr(self, "kept", b"") + data
        end = data.find(b"\n")
        rest = data[end + 1:] if end >= 0 else b""
        if rest:
            what = "DROPPED " if args.one_command_per_packet == "drop" else "KEPT "
            write_log(what + rest.decode("utf8", "backslashreplace").replace("\r\n", " | "))
            data = data[:end + 1]
        if args.one_command_per_packet == "keep":
            self.kept = rest
        return data

    def handle(self):
        for line in args.before_greeting:
            self.push(line + "\r\n")
        return super().handle()

    def ftp_MLSD(self, path):
        self.listing_folder = True
        try:
            return super().ftp_MLSD(path)
        finally:
            self.listing_folder = False

    def pre_process_command(self, line, cmd, arg):
        write_log(line)
        for taught in replies:
            if taught[0] == cmd and taught[1] != 0:
                with lock:
                    taught[1] -= taught[1] > 0
                self.respond(taught[2])
                return
        if cmd == args.endless_reply:
            self.push("257 " + "x" * (8 << 20))
            return
        if args.pwd and cmd == "CWD" and arg == args.pwd:
            arg = "/" + args.pwd  # the server's own name of the login folder leads there from anywhere
        return super().pre_process_command(line, cmd, arg)

    def ftp_STOR(self, file, mode="w"):
        name = os.path.basename(file)
        with lock:
            state["stor"] += 1
            drop = args.drop_at and state["stor"] == args.drop_at and not state["dropped"]
            if drop:
                state["dropped"] = True
            reset = args.reset_every and state["stor"] % args.reset_every == 0
            self.cut_this_transfer = bool(args.cut_every and state["stor"] % args.cut_every == 0)
        if drop:
            self.close()
            return
        if reset:
            write_log("RESET")
            self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.close()
            return
        if any(r in name for r in args.refuse):
            self.respond("550 Refused by the test server.")
            return
        if args.slow and args.slow in name:
            time.sleep(args.slow_seconds)
        return super().ftp_STOR(file, mode)

    def ftp_PWD(self, line):
        if not args.pwd:
            return super().ftp_PWD(line)
        self.respond('257 "%s" is the current directory.' % args.pwd.replace('"', '""'))

    def busy(self, command):
        """Whether this RNFR or RNTO is one the test asked to be answered 450."""
        limit = args.busy_rnfr if command == "RNFR" else args.busy_rnto
        with lock:
            state[command] += 1
            if limit < 0 or state[command] <= limit:
                self._rnfr = None
                self.respond("450 Target busy, try again.")
                return True
        return False

    def ftp_PASS(self, line):
        if args.max_logins and not self.authenticated:
            with lock:
                if state["logins"].get(self.username, 0) >= args.max_logins:
                    self.respond("530 Too many connections for this user.")
                    return
        return super().ftp_PASS(line)

    def on_login(self, username):
        with lock:
            state["logins"][username] = state["logins"].get(username, 0) + 1
        self.counted_login = username

    def close(self):
        user = getattr(self, "counted_login", None)
        if user:
            self.counted_login = None
            with lock:
                state["logins"][user] -= 1
        return super().close()

    def ftp_RNFR(self, path):
        if self.busy("RNFR"):
            return
        if args.no_rename:
            self.respond("550 Renaming is not allowed here.")
            return
        return super().ftp_RNFR(path)

    def ftp_RNTO(self, path):
        if self.busy("RNTO"):
            return
        if args.no_rename_over and self._rnfr and self.fs.lexists(path):
            self._rnfr = None
            self.respond("550 File exists.")
            return
        return super().ftp_RNTO(path)


authorizer = DummyAuthorizer()
authorizer.add_user(args.user, password, args.root, perm="elradfmwMT")
authorizer.add_user(args.readonly_user, password, args.root, perm="elr")
Handler.authorizer = authorizer
if args.raw_names:
    Handler.unicode_errors = "surrogateescape"
unknown = (("MLSD", "MLST") if args.no_mlsd else ()) + (("EPSV",) if args.no_epsv else ())
Handler.proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k not in unknown}
if args.nagle:
    Handler.tcp_no_delay = False
if args.pasv_address:
    Handler.masquerade_address = args.pasv_address
Handler.passive_ports = None
server = ThreadedFTPServer(("127.0.0.1", args.port), Handler)
print("PORT %d" % server.address[1], flush=True)
server.serve_forever()
