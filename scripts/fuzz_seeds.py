#!/usr/bin/env python3
"""Seed corpora for the fuzz targets, cut from the show's own data archive.

usage: fuzz_seeds.py VYR_DAT VYRTOOL OUTDIR
Writes OUTDIR/<target>/ for the archive, inflate, image_loaders and load3ds
targets: small archives packed from real members, raw Deflate streams behind
the inflate target's 13-byte request, pictures behind the loader choice byte,
and the model files.
"""
import os
import struct
import subprocess
import sys
import tempfile

SEED_LIMIT = 65536  # longer seeds only slow the fuzzer down


def local_members(zip_bytes):
    """(name, method, compressed bytes) of each local header, in order."""
    at = 0
    while at + 30 <= len(zip_bytes) and zip_bytes[at:at + 4] == b"PK\x03\x04":
        method, = struct.unpack_from("<H", zip_bytes, at + 8)
        size, = struct.unpack_from("<I", zip_bytes, at + 18)
        name_len, extra = struct.unpack_from("<HH", zip_bytes, at + 26)
        name = zip_bytes[at + 30:at + 30 + name_len].decode("latin-1")
        data = at + 30 + name_len + extra
        yield name, method, zip_bytes[data:data + size]
        at = data + size


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def member(vyrtool, archive, name):
    return subprocess.run([vyrtool, "cat", archive, name], check=True, capture_output=True).stdout


def main():
    archive, vyrtool, out = sys.argv[1:4]
    with open(archive, "rb") as f:
        zip_bytes = f.read()
    members = list(local_members(zip_bytes))
    safe = lambda name: name.replace("/", "_").replace("\\", "_")
    for name, method, compressed in members:
        if method == 8:
            # Request: output from 0, 16 KiB of it, no checkpoint, no window.
            request = struct.pack("<HH", 0, 1024) + bytes(9)
            write(f"{out}/inflate/{safe(name)}", request + compressed[:SEED_LIMIT])
        data = member(vyrtool, archive, name)
        lower = name.lower()
        if lower.endswith(".pcx"):
            write(f"{out}/image_loaders/{safe(name)}", b"\x7f" + data[:SEED_LIMIT])
        elif lower.endswith(".dvk"):
            write(f"{out}/image_loaders/{safe(name)}", b"\xff" + data[:SEED_LIMIT])
        elif lower.endswith(".3ds"):
            write(f"{out}/load3ds/{safe(name)}", data)
    # Small archives of real members: one stored, one deflated, one large
    # enough to carry checkpoints in its index.
    with tempfile.TemporaryDirectory() as tmp:
        picks = {"small": ["credz/drav.pcx", "all/up.dvk"], "indexed": ["credz/mask.pcx"]}
        for label, names in picks.items():
            files = []
            for name in names:
                path = os.path.join(tmp, name)
                write(path, member(vyrtool, archive, name))
                files.append(name)
            for stored in ([], ["--stored"]):
                target = os.path.join(tmp, f"{label}{'-stored' if stored else ''}.zip")
                subprocess.run([vyrtool, "pack", target] + stored + files, check=True, cwd=tmp,
                               capture_output=True)
                with open(target, "rb") as f:
                    write(f"{out}/archive/{os.path.basename(target)}", f.read())
    return 0


if __name__ == "__main__":
    sys.exit(main())
