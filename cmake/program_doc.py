#!/usr/bin/env python3
"""Turns one program's documentation source (docs/man/<program>.txt) into the text its --help
prints (a C++ header) and its manual page (roff, gzip'd as Debian wants it).

Source format:

    Name: zorreport
    Summary: make usage reports from ZOR report log folders, with no server
    Section: 1                       (optional, default 1)

    ## SYNOPSIS
    zorreport -Xmlfile:<definition> ...        (lines as they stand)

    ## DESCRIPTION [man]             ([man]: only in the manual page, not in --help)
    A paragraph: lines joined, blank lines between paragraphs.

    ## OPTIONS
    -Xmlfile:<file>
      An item: a line at the margin, its description indented below it.

        An example line: indented four blanks, kept as it stands.

In the manual page <placeholders> of an item's term are italic and the rest bold.
"""

import argparse
import gzip
import os
import re
import sys
import textwrap
import time

WIDTH = 79


class Doc:
    def __init__(self):
        self.fields = {}
        self.sections = []  # (title, man_only, blocks)


def parse(text: str, path: str) -> Doc:
    doc = Doc()
    lines = text.splitlines()
    i = 0
    while i < len(lines) and not lines[i].startswith("## "):
        line = lines[i].strip()
        if line:
            key, sep, value = line.partition(":")
            if not sep:
                sys.exit(f"{path}:{i + 1}: expected 'Key: value' before the first section")
            doc.fields[key.strip().lower()] = value.strip()
        i += 1
    for key in ("name", "summary"):
        if key not in doc.fields:
            sys.exit(f"{path}: the field '{key.capitalize()}:' is missing")
    current = None
    for number, line in enumerate(lines[i:], start=i + 1):
        if line.startswith("## "):
            title = line[3:].strip()
            man_only = title.endswith("[man]")
            title = title.removesuffix("[man]").strip()
            current = (title.upper(), man_only, [])
            doc.sections.append(current)
            continue
        current[2].append(line)
    if not any(title == "SYNOPSIS" for title, _, _ in doc.sections):
        sys.exit(f"{path}: the section '## SYNOPSIS' is missing")
    doc.sections = [(t, m, blocks_of(t, body)) for t, m, body in doc.sections]
    return doc


def blocks_of(title: str, body):
    """('verbatim', lines) / ('para', text) / ('items', [(term, description)])."""
    if title == "SYNOPSIS":
        return [("synopsis", [l for l in body if l.strip()])]
    blocks = []
    chunk = []
    for line in body + [""]:
        if line.strip():
            chunk.append(line.rstrip())
            continue
        if not chunk:
            continue
        if all(l.startswith("    ") for l in chunk):
            blocks.append(("verbatim", [l[4:] for l in chunk]))
        elif len(chunk) > 1 and chunk[1].startswith("  "):
            items = []
            for l in chunk:
                if l.startswith(" "):
                    term, description = items[-1]
                    items[-1] = (term, (description + " " + l.strip()).strip())
                else:
                    items.append((l.strip(), ""))
            blocks.append(("items", items))
        else:
            blocks.append(("para", " ".join(l.strip() for l in chunk)))
        chunk = []
    return blocks


# --help ------------------------------------------------------------------------------------------


def usage_text(doc: Doc) -> str:
    out = []
    for title, man_only, blocks in doc.sections:
        if man_only:
            continue
        if title == "SYNOPSIS":
            synopsis = blocks[0][1]
            out.append("Usage: " + synopsis[0])
            out.extend("       " + l for l in synopsis[1:])
            out.append("")
            summary = doc.fields["summary"]
            out.append(summary[0].upper() + summary[1:] + ".")
            continue
        out.append("")
        out.append(title.capitalize() + ":")
        for kind, content in blocks:
            if kind == "para":
                out.extend(textwrap.wrap(content, WIDTH, initial_indent="  ",
                                         subsequent_indent="  ", break_on_hyphens=False))
            elif kind == "verbatim":
                out.extend("    " + l for l in content)
            else:
                for term, description in content:
                    lead = "  " + term
                    if len(lead) <= 24 and description:
                        wrapped = textwrap.wrap(description, WIDTH, initial_indent=lead.ljust(26),
                                                subsequent_indent=" " * 26,
                                                break_on_hyphens=False)
                    else:
                        wrapped = [lead] + textwrap.wrap(description, WIDTH,
                                                         initial_indent=" " * 26,
                                                         subsequent_indent=" " * 26,
                                                         break_on_hyphens=False)
                    out.extend(wrapped)
    return "\n".join(out).rstrip("\n") + "\n"


def header_text(doc: Doc, version: str) -> str:
    usage = usage_text(doc)
    delimiter = "zorusage"
    if ")" + delimiter + '"' in usage:
        sys.exit("the usage text holds the raw string's end")
    return (
        "// Generated from docs/man/" + doc.fields["name"] + ".txt by cmake/program_doc.py;"
        " edit the source.\n"
        "#pragma once\n\n"
        '#include "foundation/ProgramUsage.h"\n\n'
        "namespace zor {\n\n"
        "inline constexpr ProgramUsage kProgramUsage{\n"
        f'    "{doc.fields["name"]}", "{version}",\n'
        f'    R"{delimiter}({usage}){delimiter}"}};\n\n'
        "}  // namespace zor\n"
    )


# man page ----------------------------------------------------------------------------------------


def roff_escape(text: str) -> str:
    text = text.replace("\\", "\\e")
    # A hyphen that starts a word is a minus sign: options print as they must be typed.
    text = re.sub(r"(^|(?<=[\s\[(|\"'`]))-", r"\\-", text)
    text = re.sub(r"(?<=\\-)-", r"\\-", text)
    return text


def roff_line(text: str) -> str:
    text = roff_escape(text)
    return "\\&" + text if text.startswith((".", "'")) else text


def roff_term(term: str) -> str:
    parts = re.split(r"(<[^>]*>)", term)
    out = ""
    for part in parts:
        if not part:
            continue
        if part.startswith("<"):
            out += "\\fI" + roff_escape(part[1:-1]) + "\\fR"
        else:
            out += "\\fB" + roff_escape(part) + "\\fR"
    return "\\&" + out


def man_text(doc: Doc, version: str, date: str) -> str:
    name = doc.fields["name"]
    section = doc.fields.get("section", "1")
    out = [
        f'.\\" Generated from docs/man/{name}.txt by cmake/program_doc.py; edit the source.',
        f'.TH "{name.upper()}" "{section}" "{date}" "ZOR Monitor {version}" "ZOR Monitor"',
        ".SH NAME",
        f"{roff_escape(name)} \\- {roff_escape(doc.fields['summary'])}",
    ]
    for title, _, blocks in doc.sections:
        out.append(f'.SH "{title}"')
        for kind, content in blocks:
            if kind == "synopsis":
                out.append(".nf")
                out.extend(roff_line(l) for l in content)
                out.append(".fi")
            elif kind == "para":
                out.append(".PP")
                out.append(roff_line(content))
            elif kind == "verbatim":
                out.append(".PP")
                out.append(".nf")
                out.append(".RS 4")
                out.extend(roff_line(l) for l in content)
                out.append(".RE")
                out.append(".fi")
            else:
                for term, description in content:
                    out.append(".TP")
                    out.append(roff_term(term))
                    out.append(roff_line(description) if description else "\\&")
    return "\n".join(out) + "\n"


def source_date(path: str) -> str:
    stamp = os.environ.get("SOURCE_DATE_EPOCH")
    seconds = int(stamp) if stamp and stamp.isdigit() else int(os.path.getmtime(path))
    return time.strftime("%Y-%m-%d", time.gmtime(seconds))


def write_if_changed(path: str, data: bytes):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--header", required=True, help="the C++ header with the --help text")
    parser.add_argument("--man", required=True, help="the gzip'd manual page")
    args = parser.parse_args()
    with open(args.source, encoding="utf-8") as f:
        doc = parse(f.read(), args.source)
    expected = os.path.basename(args.source).removesuffix(".txt")
    if doc.fields["name"] != expected:
        sys.exit(f"{args.source}: Name is '{doc.fields['name']}', the file says '{expected}'")
    write_if_changed(args.header, header_text(doc, args.version).encode("utf-8"))
    man = man_text(doc, args.version, source_date(args.source)).encode("utf-8")
    # Best compression and no name or time in the gzip header, as Debian's checks want.
    write_if_changed(args.man, gzip.compress(man, compresslevel=9, mtime=0))


if __name__ == "__main__":
    main()
