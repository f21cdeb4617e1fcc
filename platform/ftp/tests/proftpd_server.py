#!/usr/bin/python3
"""A private proftpd for the client's tests, on a free loopback port, in the foreground.

Writes its own configuration into --dir: a virtual user in an AuthUserFile, scoreboard and pid
file in that folder, overwrites and restarts allowed, MODE Z (mod_deflate) and digests
(mod_digest) on. Every command is logged to --log as "VERB argument". Prints "PORT <n>" once the
server listens; the server goes when this script goes.
"""
import argparse
import crypt
import ctypes
import os
import signal
import socket
import subprocess
import sys
import time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def die_with_parent():
    libc = ctypes.CDLL("libc.so.6", use_errno=True)
    libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--dir", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()

    port = args.port or free_port()
    uid, gid = os.getuid(), os.getgid()
    passwd = os.path.join(args.dir, "passwd")
    group = os.path.join(args.dir, "group")
    for path, text in ((passwd, "%s:%s:%d:%d::%s:/bin/sh\n" % (
            args.user, crypt.crypt(args.password, crypt.mksalt(crypt.METHOD_SHA512)), uid, gid, args.root)),
                       (group, "testers:x:%d:\n" % gid)):
        with open(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as f:
            f.write(text)
    import pwd, grp
    conf = os.path.join(args.dir, "proftpd.conf")
    with open(conf, "w") as f:
        f.write("""ServerType standalone
ServerName "test"
Port {port}
DefaultAddress 127.0.0.1
SocketBindTight on
UseIPv6 off
User {uname}
Group {gname}
PidFile {dir}/proftpd.pid
ScoreboardFile {dir}/proftpd.scoreboard
DelayTable none
WtmpLog off
UseReverseDNS off
RequireValidShell off
RootLogin on
AuthOrder mod_auth_file.c
AuthUserFile {passwd}
AuthGroupFile {group}
DefaultRoot ~
AllowOverwrite on
AllowStoreRestart on
AllowRetrieveRestart on
ModulePath /usr/lib/proftpd
LoadModule mod_deflate.c
LoadModule mod_digest.c
DeflateEngine on
DeflateLog {dir}/deflate.log
LogFormat commands "%m %J"
ExtendedLog {log} ALL commands
TransferLog none
SystemLog {dir}/system.log
TimeoutIdle 600
MaxInstances 50
""".format(port=port, uname=pwd.getpwuid(uid).pw_name, gname=grp.getgrgid(gid).gr_name, dir=args.dir,
           passwd=passwd, group=group, log=args.log))
    server = subprocess.Popen(["/usr/sbin/proftpd", "-n", "-q", "-c", conf], preexec_fn=die_with_parent)
    signal.signal(signal.SIGTERM, lambda *_: (server.terminate(), sys.exit(0)))
    deadline = time.time() + 60
    while time.time() < deadline:
        if server.poll() is not None:
            sys.stderr.write("proftpd ended: %d\n" % server.returncode)
            return 1
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                break
        except OSError:
            time.sleep(0.05)
    print("PORT %d" % port, flush=True)
    server.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
