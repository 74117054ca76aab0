#!/usr/bin/env python3
"""Fails when a source file of the product includes a header of a layer above its own.

From the bottom up: foundation, platform, server, serverdata, reporting, ui, app. The file seam
(platform/FileSystem.h and its fake) lies below them all, since every layer reads and writes
files. tools/, tests/, fuzz/ and bench/ may use every layer.
"""

import pathlib
import re
import sys

LAYERS = ["foundation", "platform", "server", "serverdata", "reporting", "ui", "app"]
BELOW_ALL = {"platform/FileSystem.h", "platform/FaultyFileSystem.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def layer_of(relative: str):
    top = relative.split("/", 1)[0]
    return LAYERS.index(top) if top in LAYERS else None


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    faults = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp") or "build" in path.relative_to(root).parts[:1]:
            continue
        relative = path.relative_to(root).as_posix()
        own = layer_of(relative)
        if own is None:
            continue
        for header in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            if header in BELOW_ALL:
                continue
            used = layer_of(header)
            if used is not None and used > own:
                faults.append(f"{relative}: includes {header} ({LAYERS[used]} is above {LAYERS[own]})")
    for fault in faults:
        print(fault)
    print(f"layers: {len(faults)} includes of a layer above")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
