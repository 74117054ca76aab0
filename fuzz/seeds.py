#!/usr/bin/env python3
"""Writes the seed corpus (fuzz/corpus/<target>/) and the dictionary (fuzz/dict/<target>.dict)
of every fuzz target, or with --check verifies that the ones in the tree are exactly these.

Seeds are small, well-formed (and a few just-broken) examples of each input: report definitions,
log lines of both encodings, hives, server answers, name tables, connection records, item lists.
They give the fuzzers a start past the first header check; the dictionaries hold each format's
keywords and separators. Inputs that once found a fault stay in fuzz/regressions/<target>/, kept
by hand; the CI run replays them beside the seeds.
"""

import argparse
import pathlib
import struct
import sys

ROOT = pathlib.Path(__file__).resolve().parent
CORPUS = ROOT / "corpus"
DICTS = ROOT / "dict"


def utf16(text: str) -> bytes:
    return text.encode("utf-16-le")


def name_table(systems, modules, announced=None) -> bytes:
    """A name table: 430-byte header, two tables of (number, name NUL) ended by FFFF, checksum."""
    body = bytearray(430)

    def table(entries, offset_field, count_field, count):
        struct.pack_into("<I", body, offset_field, len(body))
        struct.pack_into("<H", body, count_field, len(entries) if count is None else count)
        for number, name in entries:
            body.extend(struct.pack("<H", number) + name.encode("cp1252") + b"\0")
        body.extend(b"\xff\xff")

    table(systems, 388, 396, announced)
    table(modules, 404, 412, announced)
    total = 0
    for b in body:
        total = (((total & 0x3FFFFFFF) << 1) | (1 if total & 0xC0000000 else 0)) + b
        total &= 0xFFFFFFFF
    return bytes(body) + struct.pack("<I", total)


LOG_LINES = [
    "#1\t01.03.2024\t08:00:00\tanna.berg\tCORP\tWS-12\t4\tHID-1\t20\t0\t1001,2005\tDesign Pool\t0\t0\t0",
    "#2\t01.03.2024\t08:30:12\tben.ott\tCORP\tNB-7:!3\t5\tHID-2\t10\t0\t1001\t\t0\t0\t0",
    "#3\t01.03.2024\t12:00:00\tm\u00fcller\tEU\tPC-9\t6\tHID-3\t21\t1607\t1001,2005,2006\tPool 7\t1\t"
    "01.03.2024.12.0.0\t08.03.2024.12.0.0",
    "#4\t01.03.2024\t23:59:59\t\t\t\t0\t\t100\t0\t\t\t0\t0\t0",
    "#5\t29.02.2024\t24:00:00\tx\ty\tz\t-2\th\t30\t0\t2,-7\tb\t2\t1.1.2024\t",
    "#6\t01..02.2023\t\tu",
    "#7\t1.1.2023\t1:2:3\t6100620063\td\tc\t 42abc\th\t+31x\t0\t2,-7",
]

HIVE = (
    "Windows Registry Editor Version 5.00\r\n\r\n"
    "[Software\\Talvo\\ZorMonitor]\r\n"
    '"Language"=dword:00000409\r\n'
    '"RefreshPeriod"=dword:0000001e\r\n'
    '"LastServer"="ZORSRV01"\r\n'
    '"Escaped"="a \\"quoted\\" \\\\ path"\r\n'
    '"Wide"=hex(1):4d,00,fc,00,00,00\r\n'
    "@=\"default\"\r\n\r\n"
    "[Software\\Microsoft\\Ole]\r\n"
    '"EnableDCOM"="Y"\r\n'
)


def definition(body: str, attributes: str = 'date="%d.%m.%Y" time="%H:%M:%S"') -> bytes:
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        f'<logfile name="usage" extension="txt" path="reports" {attributes} separator="tab">\n'
        f"{body}</logfile>\n"
    ).encode()


def seeds():
    s = {}

    # Version notes: mode byte, then an image (mode 0) or bytes laid over a sound one.
    s["elf_note_fuzz"] = {
        "raw-header": b"\x00\x7fELF\x02\x01\x01" + bytes(9) + struct.pack("<HHI", 2, 62, 1),
        "over-template": b"\x01" + bytes(16),
        "over-template-tail": b"\x02FileVersion=2.0\0",
    }

    s["hive_parser_fuzz"] = {
        "settings": HIVE.encode(),
        "lf-only": HIVE.replace("\r\n", "\n").encode(),
        "utf16-bom": b"\xff\xfe" + utf16(HIVE),
        "broken-key": b"Windows Registry Editor Version 5.00\n\n[Software\\Talvo\n\"a\"=\"b\"\n",
    }

    # Item lists: two mask bytes, then records of 8 + 4 per field.
    def item(system, number, *counts):
        return f"{1 if system else 0:02X}00{number:04X}" + "".join(f"{c:04X}" for c in counts)

    s["license_list_fuzz"] = {
        "all-fields": b"\x7f\x00"
        + (item(True, 1001, 10, 3, 2, 1, 0, 0, 0) + item(False, 2005, 5, 5, 0, 0, 0, 0, 0)).encode(),
        "counters": b"\x0f\x00" + (item(True, 5, 3, 1, 0, 0) + item(False, 12, 1, 0, 0, 0)).encode(),
        "short-record": b"\x0f\x00" + b"0100000500",
        "nul-inside": b"\x01\x00" + item(True, 7, 1).encode() + b"\0FFFF",
    }

    # Line files: 8-bit and UTF-16 with mark, CR LF and LF, a split CR, an odd length.
    s["line_file_fuzz"] = {
        "utf16-crlf": b"\xff\xfe" + utf16("[Server]\r\nNetworkAddress=ZORSRV01:47110\r\nKey=\u00e9\r\n"),
        "ansi-lf": b"[Server]\nNetworkAddress=zorsrv02\nName=M\xfcller\n",
        "crcrlf": b"a=1\r\r\nb=2\r",
        "utf16-odd": b"\xff\xfe" + utf16("x=1\n") + b"\x0a",
        "no-newline": b"NetworkAddress=[::1]:47110",
    }

    s["lit_file_fuzz"] = {
        "demo": name_table([(1001, "Structura Design"), (7, "Hydrolink")], [(2005, "Steel Connections")]),
        "empty": name_table([], []),
        "announced-zero": name_table([(1, "A")], [(2, "B")], announced=0),
        "eight-bit": name_table([(300, "Fieldbook M\u00fcller")], []),
    }

    def pattern(options, pat, subject):
        return bytes([options]) + utf16(pat) + b"\0\0" + utf16(subject)

    s["pattern_fuzz"] = {
        "anchored": pattern(1, "^(anna|ben)\\.", "anna.berg"),
        "classes": pattern(0, "[[:alpha:]]+[0-9]{2,4}$", "ws1234"),
        "bundle": pattern(1, "^Design Pool$", "design pool"),
        "backrefs": pattern(0, "(a*)*b\\1|x?", "aaaaaaaaaaaaaaaaac"),
        "umlaut": pattern(1, "m\u00fcller.*", "M\u00dcLLER"),
    }

    s["report_definition_fuzz"] = {
        "list": definition(
            "<head><text>Server %SERVER from %FROMDATE to %TODATE</text></head>\n"
            '<list sortorigin="False"><username header="User" value="^(anna|ben)\\."/>'
            '<action header="Action" intvalue="10-22"/><module header="Module"/>'
            '<time header="Time" format="%H:%M"/></list>\n'
        ),
        "summary": definition(
            '<summary value="action"><bundle header="Bundle" value="^Design Pool$"/>'
            '<inuse header="In use"/><total header="Total"/></summary>\n'
            '<summary><bundle header="Default"/></summary>\n'
        ),
        "present": definition('<list value="all"><username header="User"/><computer/></list>\n'),
        "entity": b'<?xml version="1.0"?>\n<!DOCTYPE l [<!ENTITY e SYSTEM "file:///etc/passwd">]>\n'
        b'<logfile name="&e;"/>\n',
        "broken": b'<logfile name="x"><list><username header="U"',
    }
    for example in sorted((ROOT.parent / "examples").glob("*.xml")):
        s["report_definition_fuzz"]["example-" + example.stem] = example.read_bytes()

    s["report_record_fuzz"] = {}
    for i, line in enumerate(LOG_LINES):
        s["report_record_fuzz"][f"utf16-{i}"] = utf16(line) + b"\x11"
        s["report_record_fuzz"][f"ansi-{i}"] = line.encode("cp1252", "replace")

    s["resource_bundle_fuzz"] = {
        "raw-magic": b"\x00qres\x00\x00\x00\x03" + bytes(16),
        "template-v1": b"\x01" + bytes(8),
        "template-v3": b"\x05\x00\x00\x00\x14",
    }

    # Server answers: per question a pick byte, a value word, a length byte and bytes, a NUL flag
    # and a size mode. The last one leaves a generation-2 text without its NUL.
    def answer(pick, value, payload, nul=1, size_mode=0, size=b""):
        return bytes([pick]) + struct.pack(">i", value) + bytes([len(payload)]) + payload + \
            bytes([nul, size_mode]) + size

    s["server_answer_fuzz"] = {
        "gen3-good": b"\x02" + answer(0, 1, b"7.1.4") + answer(0, 0, b"000700010009000") +
        answer(0, 3, b"Pool 7") + answer(0, 0, b"1.3.2024.12.0.0"),
        "gen2-busy": b"\x01" + answer(3, 0, b"") * 3 + answer(0, 5, b"ZORSRV01"),
        "gen1-lost": b"\x00" + answer(0, 0, b"x") + b"\xff",
        "oversize": b"\x02" + answer(0, 0, b"E" * 40, nul=0, size_mode=1, size=b"\x01\x00\x00\x00"),
    }

    s["type_library_fuzz"] = {
        "v7": b"ZorTypeLibrary=1\nLibraryId={B94B8CC5-65AD-46EC-A98C-0FC80292D568}\nVersion=7.1\n",
        "v5-crlf": b"ZorTypeLibrary=1\r\nLibraryId={b94b8cc5-65ad-46ec-a98c-0fc80292d568}\r\nVersion=5.3\r\n",
        "bad-version": b"ZorTypeLibrary=1\nLibraryId={B94B8CC5-65AD-46EC-A98C-0FC80292D568}\nVersion=70000.1\n",
    }

    s["user_data_fuzz"] = {
        "client": b"\xff\x0f" + b"PC1:!7;user1;App1;x;02060A5F;2.6;1.2.2023.8.0.0;HID1;0;0",
        "borrow": b"\xff\x0f" + b"NB2;user2;App1;x;0;2.6;0;HID2;5.3.2023.0.0.0;3",
        "monitor": b"\x3f\x00" + b"MON1;admin;ZorMonitor x64;2.9.3;1.2.2023.8.0.0;HID8",
        "hex-local": b"\x0f\xc0" + "".join(f"{ord(c):02X}00" for c in "PC\u00e9").encode() + b";4A00FC00",
    }
    return s


DICTIONARIES = {
    "elf_note_fuzz": ['"\\x7fELF"', '"ZOR\\x00"', '"GNU\\x00"', '"FileVersion="', '"CompanyName="',
                      '".note.zor.version"'],
    "hive_parser_fuzz": ['"Windows Registry Editor Version 5.00"', '"["', '"]"', '"\\x22="', '"=dword:"',
                         '"=hex(1):"', '"@="', '"\\\\"', '"\\x0d\\x0a"', '"\\xff\\xfe"'],
    "license_list_fuzz": ['"0100"', '"0000"', '"FFFF"', '"000A"', '"\\x00"'],
    "line_file_fuzz": ['"\\xff\\xfe"', '"\\x0d\\x0a"', '"\\x0d\\x00\\x0a\\x00"', '"\\x0a\\x00"', '"\\x0d\\x0d"',
                       '"NetworkAddress="', '"\\xfc"'],
    "lit_file_fuzz": ['"\\xff\\xff"', '"\\x00\\x00\\x00\\x00"', '"\\xae\\x01\\x00\\x00"'],
    "pattern_fuzz": ['"^\\x00"', '"$\\x00"', '"(\\x00"', '")\\x00"', '"[\\x00"', '"]\\x00"', '"*\\x00"',
                     '"+\\x00"', '"?\\x00"', '"|\\x00"', '"\\\\\\x00"', '"{\\x002\\x00}\\x00"',
                     '"[\\x00:\\x00a\\x00l\\x00p\\x00h\\x00a\\x00:\\x00]\\x00"', '"\\x00\\x00"'],
    "report_definition_fuzz": ['"<logfile"', '"</logfile>"', '"<head>"', '"<text>"', '"<list"', '"<summary"',
                               '"<defaultbundle"', '"value=\\x22all\\x22"', '"value=\\x22action\\x22"',
                               '"intvalue="', '"header="', '"format="', '"sortorigin="', '"separator="',
                               '"extension="', '"path="', '"date="', '"time="', '"%ZOR_LICENSEENDDATE"',
                               '"%DATE"', '"%TIME"', '"%FFYEAR"', '"%FTDAY"', '"<username"', '"<action"',
                               '"<module"', '"<bundle"', '"<computer"', '"<!ENTITY"', '"&#"'],
    "report_record_fuzz": ['"#"', '"\\x09"', '"#\\x00"', '"\\x09\\x00"', '","', '"."', '":"', '"01.03.2024"',
                           '"23:59:59"', '"1001,2005"', '"6100"'],
    "resource_bundle_fuzz": ['"qres"', '"strings.txt"', '"version"', '"icons"', '"ui"', '".svg"'],
    "server_answer_fuzz": ['"\\xff"', '"\\x00\\x00\\x00\\x00"', '"\\x7f\\xff\\xff\\xff"', '"\\x00\\x01\\x00\\x00"',
                           '"EEEE"'],
    "type_library_fuzz": ['"ZorTypeLibrary=1"', '"LibraryId="', '"Version="',
                          '"{B94B8CC5-65AD-46EC-A98C-0FC80292D568}"', '"\\x0a"'],
    "user_data_fuzz": ['";"', '":!"', '"0;0"', '"1.2.2023.8.0.0"', '"00"'],
}


def expected_files():
    files = {}
    for target, entries in seeds().items():
        for name, data in entries.items():
            files[CORPUS / target / name] = data
    for target, tokens in DICTIONARIES.items():
        files[DICTS / f"{target}.dict"] = ("\n".join(tokens) + "\n").encode()
    return files


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="verify instead of writing")
    args = parser.parse_args()
    files = expected_files()
    targets = sorted(p.stem for p in ROOT.glob("*_fuzz.cpp"))
    missing = [t for t in targets if t not in DICTIONARIES or t not in seeds()]
    if missing:
        print("fuzz seeds: no seeds or dictionary for " + ", ".join(missing), file=sys.stderr)
        return 1
    present = {p for d in (CORPUS, DICTS) if d.exists() for p in d.rglob("*") if p.is_file()}
    if args.check:
        wrong = sorted(str(p.relative_to(ROOT)) for p, data in files.items()
                       if not p.exists() or p.read_bytes() != data)
        extra = sorted(str(p.relative_to(ROOT)) for p in present - set(files))
        if wrong or extra:
            print("fuzz seeds differ from fuzz/seeds.py (run it): " + ", ".join(wrong + extra),
                  file=sys.stderr)
            return 1
        print(f"fuzz seeds: {len(files)} files as written by fuzz/seeds.py")
        return 0
    for path in present - set(files):
        path.unlink()
    for path, data in files.items():
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
    print(f"fuzz seeds: wrote {len(files)} files")
    return 0


if __name__ == "__main__":
    sys.exit(main())
