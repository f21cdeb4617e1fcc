#!/usr/bin/python3
"""A private FTP server for the client's tests: pyftpdlib on a free loopback port.

Prints "PORT <n>" once it listens. Every command line it receives is appended to --log.
--no-new-files DIR (relative to the root, repeatable) refuses STOR of files that do not exist
yet in DIR, as a folder does where the user may only overwrite what is there.
--read-only DIR (relative to the root, repeatable) refuses every STOR and rename in DIR.
"""
import argparse
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--address", default="127.0.0.1")
    parser.add_argument("--no-new-files", action="append", default=[])
    parser.add_argument("--read-only", action="append", default=[])
    args = parser.parse_args()

    logging.basicConfig(level=logging.CRITICAL)
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    refused = [os.path.realpath(os.path.join(args.root, d)) for d in args.no_new_files]
    read_only = [os.path.realpath(os.path.join(args.root, d)) for d in args.read_only]
    log = open(args.log, "a", buffering=1, encoding="utf-8", errors="surrogateescape")

    class Handler(FTPHandler):
        def pre_process_command(self, line, cmd, arg):
            log.write(line + "\n")
            return super().pre_process_command(line, cmd, arg)

        def ftp_STOR(self, file, mode="w"):
            folder = os.path.realpath(os.path.dirname(file))
            if folder in refused and not os.path.exists(file):
                self.respond("550 No new files may be made here.")
                return
            if folder in read_only:
                self.respond("553 Permission denied: read-only folder.")
                return
            return super().ftp_STOR(file, mode)

        def ftp_RNFR(self, path):
            if os.path.realpath(os.path.dirname(path)) in read_only:
                self.respond("553 Permission denied: read-only folder.")
                return
            return super().ftp_RNFR(path)

    Handler.authorizer = authorizer
    Handler.permit_foreign_addresses = False
    server = FTPServer((args.address, 0), Handler)
    print("PORT %d" % server.socket.getsockname()[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    sys.exit(main())
