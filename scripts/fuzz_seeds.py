#!/usr/bin/env python3
"""Seed corpora for the fuzz targets, cut from the show's own data archive.

usage: fuzz_seeds.py VYR_DAT VYRTOOL OUTDIR
Writes OUTDIR/<target>/ for the archive, inflate, image_loaders and load3ds
targets: small archives packed from real members, raw Deflate streams behind
the inflate target's 13-byte request, pictures behind the loader choice byte,
and the model files; beside them, a crafted model and a crafted archive that
once cost cubic and quadratic time (interleaved_model, many_member_archive).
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


def chunk(chunk_id, length, body=b""):
    return struct.pack("<HI", chunk_id, length) + body


def interleaved_model(count):
    """A 3DS file of count editors, count named objects and count meshes, in
    that order at the main level. Each editor's one child reaches over the
    other editors to the named objects, and each named object's child over the
    other objects to the meshes: scans that ran past the end of their own chunk
    met count^3 headers here."""
    editors_at = 6
    objects_at = editors_at + 12 * count
    meshes_at = objects_at + 14 * count
    out = bytearray()
    for i in range(count):
        at = editors_at + 12 * i
        out += chunk(0x3D3D, 12) + chunk(0x0001, objects_at - (at + 6))
    for i in range(count):
        at = objects_at + 14 * i
        out += chunk(0x4000, 14, b"A\0") + chunk(0x4001, meshes_at - (at + 8))
    for _ in range(count):
        out += chunk(0x4100, 6)
    return chunk(0x4D4D, 6 + len(out)) + bytes(out)


def many_member_archive(members, records):
    """A ZIP archive of empty stored members, all named "", with an "OMZ" index
    of records checkpoints for that name: once applied in members x records."""
    local = bytearray()
    central = bytearray()
    for _ in range(members):
        offset = len(local)
        local += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0)
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               offset)
    index = bytearray(b"OMZ") + b"\0"
    for i in range(records):
        index += struct.pack("<IIIHH", 100 + i, 1000 * i, 0, 0, 0)
    index += b"\xff"
    count = min(members, 0xFFFF)
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, len(central), len(local), len(index))
    return bytes(local + central + end + index)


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
    write(f"{out}/load3ds/interleaved.3ds", interleaved_model(300))
    write(f"{out}/archive/many-members.zip", many_member_archive(700, 85))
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
