#!/usr/bin/python3
"""A recording FTP proxy gateway for the client's tests.

Greets like a proxy, records every line the client sends (one per line in --log), understands
the six log-in forms (HOST, OPEN, site!user, user@site, proxy USER/PASS then SITE) and then
relays the session to the real server on 127.0.0.1:--upstream-port. Prints "PORT <n>".
"""
import argparse
import socket
import sys
import threading


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--upstream-port", type=int, required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()
    log = open(args.log, "a", buffering=1, encoding="utf-8", errors="surrogateescape")
    lock = threading.Lock()

    def record(line):
        with lock:
            log.write(line + "\n")

    def session(client):
        reader = client.makefile("rb")
        upstream = None

        def send(text):
            client.sendall((text + "\r\n").encode())

        def read_line():
            raw = reader.readline()
            if not raw:
                return None
            line = raw.rstrip(b"\r\n").decode("utf-8", "surrogateescape")
            record(line)
            return line

        def open_upstream(first_user):
            up = socket.create_connection(("127.0.0.1", args.upstream_port))
            upreader = up.makefile("rb")
            while True:   # the server's greeting
                greeting = upreader.readline()
                if not greeting or greeting[3:4] == b" ":
                    break
            up.sendall(("USER %s\r\n" % first_user).encode())
            return up, upreader

        def relay(up, upreader):
            def down():
                try:
                    while True:
                        data = upreader.read1(65536)
                        if not data:
                            break
                        client.sendall(data)
                finally:
                    try:
                        client.shutdown(socket.SHUT_RDWR)
                    except OSError:
                        pass
            threading.Thread(target=down, daemon=True).start()
            try:
                while True:
                    raw = reader.readline()
                    if not raw:
                        break
                    record(raw.rstrip(b"\r\n").decode("utf-8", "surrogateescape"))
                    up.sendall(raw)
            finally:
                try:
                    up.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

        try:
            send("220 Gateway ready")
            while upstream is None:
                line = read_line()
                if line is None:
                    return
                verb, _, rest = line.partition(" ")
                verb = verb.upper()
                if verb in ("HOST", "OPEN", "SITE"):
                    send("220 Site %s chosen" % rest)
                elif verb == "USER" and "!" in rest:
                    upstream = open_upstream(rest.split("!", 1)[1])
                elif verb == "USER" and "@" in rest:
                    upstream = open_upstream(rest.rsplit("@", 1)[0])
                elif verb == "USER" and getattr(session, "site_chosen", False):
                    upstream = open_upstream(rest)
                elif verb == "USER":
                    send("331 Proxy password please")
                elif verb == "PASS":
                    send("230 Proxy user logged in")
                else:
                    send("500 Log in first")
                if verb in ("HOST", "OPEN", "SITE"):
                    session.site_chosen = True
            relay(*upstream)
        finally:
            session.site_chosen = False
            client.close()

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print("PORT %d" % listener.getsockname()[1], flush=True)
    while True:
        client, _ = listener.accept()
        session(client)   # one session at a time: the tests log in one client after another


if __name__ == "__main__":
    sys.exit(main())
