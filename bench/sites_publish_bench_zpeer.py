#!/usr/bin/python3
"""An FTP server that takes compressed uploads (MODE Z) at the speed of zlib, for the publish
benchmark: pyftpdlib on a free loopback port, inflating each store's stream as it arrives.

It stands in for a server whose own inflating is not the bottleneck, so the figure shows what
the client's compressing path can do. Prints "PORT <n>" once it listens.
"""
import argparse
import logging
import zlib

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


class InflatingDTPHandler(DTPHandler):
    ac_in_buffer_size = 256 * 1024

    def enable_receiving(self, type, cmd):
        super().enable_receiving(type, cmd)
        if getattr(self.cmd_channel, "mode_z", False):
            self._data_wrapper = zlib.decompressobj().decompress


class Handler(FTPHandler):
    dtp_handler = InflatingDTPHandler
    mode_z = False

    def ftp_MODE(self, line):
        mode = line.upper()
        if mode in ("S", "Z"):
            self.mode_z = mode == "Z"
            self.respond("200 Transfer mode set to: " + mode)
        else:
            self.respond("504 Unimplemented MODE type.")

    def ftp_FEAT(self, line):
        self._extra_feats = list(set(self._extra_feats) | {"MODE Z"})
        super().ftp_FEAT(line)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    args = parser.parse_args()
    logging.basicConfig(level=logging.CRITICAL)
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    Handler.authorizer = authorizer
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
