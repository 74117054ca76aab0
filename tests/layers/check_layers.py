#!/usr/bin/env python3
"""Fails when a layer uses one above it: a source file of the product that includes a header of a
layer above its own, or a library or program of a layer that links a library of a layer above.

From the bottom up: foundation, platform, server, serverdata, monitoring, reporting, usage, ui,
app. The file library zor_files (platform/FileSystem.h, its fake and what else
platform/CMakeLists.txt builds into it) lies below them all, since every layer reads and writes
files. The settings and language resources of app/ that the window reads (the library
zor_app_services) lie between usage and ui: they may use nothing above serverdata. tools/, tests/, fuzz/ and bench/ may use every layer.
"""

import pathlib
import re
import sys

LAYERS = ["foundation", "platform", "server", "serverdata", "monitoring", "reporting", "usage", "ui",
          "app"]
FILE_LIBRARY = "zor_files"
SERVICES_LIBRARY = "zor_app_services"
# Ranks: each layer twice its index, the app services one below ui.
SERVICES_RANK = 2 * LAYERS.index("ui") - 1
SERVICES = set()  # the services' files (without suffix), filled from the build files
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
CMAKE_CALL = re.compile(
    r"\b(add_library|add_executable|zor_layer|target_link_libraries)\s*\(([^()]*)\)", re.IGNORECASE
)
CMAKE_WORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "STATIC", "SHARED", "OBJECT", "DEPS", "EXCLUDE"}


def layer_of(relative: str):
    """The rank of a file or folder: twice its layer's index, or the services' rank."""
    if str(pathlib.PurePosixPath(relative).with_suffix("")) in SERVICES:
        return SERVICES_RANK
    top = relative.split("/", 1)[0]
    return 2 * LAYERS.index(top) if top in LAYERS else None


def name_of(rank: int) -> str:
    return "the app services" if rank == SERVICES_RANK else LAYERS[rank // 2]


def product_files(root: pathlib.Path, pattern: str):
    for layer in LAYERS:
        for path in sorted((root / layer).rglob(pattern)):
            yield path, path.relative_to(root).as_posix()


def cmake_calls(text: str):
    """(command, words) of each call we read; comments dropped, quotes kept off the words."""
    text = re.sub(r"#[^\n]*", "", text)
    for command, body in CMAKE_CALL.findall(text):
        yield command.lower(), [w.strip('"') for w in body.split()]


def link_graph(root: pathlib.Path):
    """Our libraries and programs by name with the folder that builds them, and their links."""
    built = {}
    links = {}
    for path, relative in product_files(root, "CMakeLists.txt"):
        folder = relative.rsplit("/", 1)[0]
        for command, words in cmake_calls(path.read_text(encoding="utf-8")):
            if not words:
                continue
            name = words[0]
            if command in ("add_library", "add_executable"):
                built[name] = (folder, [w for w in words[1:] if w not in CMAKE_WORDS])
            elif command == "zor_layer":
                built[name] = (folder, [])
                deps = words[words.index("DEPS") + 1 :] if "DEPS" in words else []
                if "EXCLUDE" in deps:
                    deps = deps[: deps.index("EXCLUDE")]
                links.setdefault(name, []).extend(deps)
            else:
                links.setdefault(name, []).extend(w for w in words[1:] if w not in CMAKE_WORDS)
    return built, links


def below_all_headers(built) -> set:
    """The headers of the file library's sources."""
    folder, sources = built.get(FILE_LIBRARY, ("", []))
    return {f"{folder}/{pathlib.PurePosixPath(s).with_suffix('.h')}" for s in sources}


def include_faults(root: pathlib.Path, below_all: set):
    for path, relative in product_files(root, "*"):
        if path.suffix not in (".h", ".cpp"):
            continue
        own = layer_of(relative)
        for header in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            if header in below_all:
                continue
            used = layer_of(header)
            if used is not None and used > own:
                yield f"{relative}: includes {header} ({name_of(used)} is above {name_of(own)})"


def link_faults(built, links):
    for name, deps in sorted(links.items()):
        if name not in built or name == FILE_LIBRARY:
            continue
        own = SERVICES_RANK if name == SERVICES_LIBRARY else layer_of(built[name][0])
        for dep in deps:
            if dep not in built:
                continue  # a library from outside, or an option
            if dep == FILE_LIBRARY:
                continue
            used = SERVICES_RANK if dep == SERVICES_LIBRARY else layer_of(built[dep][0])
            if used > own:
                yield f"{built[name][0]}: {name} links {dep} ({name_of(used)} is above {name_of(own)})"


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    built, links = link_graph(root)
    if FILE_LIBRARY not in built:
        print(f"layers: {FILE_LIBRARY} is built nowhere")
        return 1
    folder, sources = built.get(SERVICES_LIBRARY, ("", []))
    SERVICES.update(f"{folder}/{pathlib.PurePosixPath(s).with_suffix('')}" for s in sources)
    faults = list(include_faults(root, below_all_headers(built)))
    faults += link_faults(built, links)
    for fault in faults:
        print(fault)
    print(f"layers: {len(faults)} uses of a layer above")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
