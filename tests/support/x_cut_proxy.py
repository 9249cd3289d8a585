#!/usr/bin/env python3
"""An X display that breaks: forwards the display :PROXY to the real display
:REAL and, once CUT bytes have passed in both directions together (over every
connection), closes every connection and refuses new ones. With CUT 0 it
forwards until it receives SIGUSR1, then cuts.

    x_cut_proxy.py REAL PROXY CUT

It prints "ready" on a line once the proxy's socket listens.
"""
import os
import selectors
import signal
import socket
import sys

real, proxy, cut = sys.argv[1], sys.argv[2], int(sys.argv[3])
path = f"/tmp/.X11-unix/X{proxy}"
try:
    os.unlink(path)
except FileNotFoundError:
    pass
listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
listener.bind(path)
listener.listen(16)
sel = selectors.DefaultSelector()
sel.register(listener, selectors.EVENT_READ)
peers = {}  # socket -> the socket it forwards to
passed = 0
broken = False


def close_all():
    for s in list(peers):
        sel.unregister(s)
        s.close()
    peers.clear()


def cut_now(*_):
    global broken
    broken = True


signal.signal(signal.SIGUSR1, cut_now)
signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
print("ready", flush=True)
if os.environ.get("X_CUT_PROXY_LOG"):
    log = open(os.environ["X_CUT_PROXY_LOG"], "w")
else:
    log = None
try:
    while True:
        try:
            events = sel.select(timeout=0.05)
        except InterruptedError:
            events = []
        if broken and peers:
            close_all()
        for key, _ in events:
            s = key.fileobj
            if s is listener:
                client, _ = listener.accept()
                if broken:
                    client.close()
                    continue
                server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                server.connect(f"/tmp/.X11-unix/X{real}")
                peers[client], peers[server] = server, client
                sel.register(client, selectors.EVENT_READ)
                sel.register(server, selectors.EVENT_READ)
                continue
            if s not in peers:
                continue
            try:
                data = s.recv(65536)
            except OSError:
                data = b""
            if not data:
                other = peers.pop(s)
                peers.pop(other, None)
                for x in (s, other):
                    sel.unregister(x)
                    x.close()
                continue
            if cut and passed + len(data) >= cut:
                data = data[: cut - passed]
                broken = True
            passed += len(data)
            if log:
                print(passed, file=log, flush=True)
            try:
                peers[s].sendall(data)
            except OSError:
                pass
            if broken:
                close_all()
finally:
    os.unlink(path)
