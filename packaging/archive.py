#!/usr/bin/env python3
"""Writes a .zip or .tar.gz of one folder the same to the byte on every run:
members sorted, times from SOURCE_DATE_EPOCH, fixed owners and modes.

usage: archive.py zip|tar.gz OUTPUT BASE_DIR FOLDER  (FOLDER inside BASE_DIR)"""
import gzip
import io
import os
import sys
import tarfile
import time
import zipfile


def members(base, folder):
    found = []
    for top, dirs, files in os.walk(os.path.join(base, folder)):
        dirs.sort()
        rel = os.path.relpath(top, base)
        found.append((rel, True))
        found += [(os.path.join(rel, f), False) for f in sorted(files)]
    return sorted(found)


def write_zip(output, base, folder, epoch):
    stamp = time.gmtime(max(epoch, 315532800))[:6]  # zip times start in 1980
    with zipfile.ZipFile(output, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name, is_dir in members(base, folder):
            info = zipfile.ZipInfo(name.replace(os.sep, "/") + ("/" if is_dir else ""), stamp)
            info.create_system = 3  # Unix, so the modes below hold
            info.external_attr = ((0o40755 if is_dir else 0o100644) << 16) | (0x10 if is_dir else 0)
            if is_dir:
                z.writestr(info, b"")
            else:
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(os.path.join(base, name), "rb") as f:
                    z.writestr(info, f.read())


def write_tar_gz(output, base, folder, epoch):
    data = io.BytesIO()
    with tarfile.open(fileobj=data, mode="w", format=tarfile.GNU_FORMAT) as t:
        for name, is_dir in members(base, folder):
            path = os.path.join(base, name)
            info = tarfile.TarInfo(name)
            info.mtime = epoch
            info.uid = info.gid = 0
            info.uname = info.gname = "root"
            if is_dir:
                info.type = tarfile.DIRTYPE
                info.mode = 0o755
                t.addfile(info)
            else:
                info.mode = 0o644
                info.size = os.path.getsize(path)
                with open(path, "rb") as f:
                    t.addfile(info, f)
    with open(output, "wb") as raw:
        with gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9, mtime=epoch) as g:
            g.write(data.getvalue())


def main(kind, output, base, folder):
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "0"))
    if kind == "zip":
        write_zip(output, base, folder, epoch)
    elif kind == "tar.gz":
        write_tar_gz(output, base, folder, epoch)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    main(*sys.argv[1:])
