#!/usr/bin/env python3
"""Every program answers --help, -h, -?, /? with its usage on standard output and --version with
its version, exit status 0 and nothing on standard error; each switch the program's code knows is
in its usage; a help switch written as a switch's value, or an unknown one, keeps its old meaning.

usage_switches.py <bin dir> <source dir> <version> <program>...
"""

import os
import re
import subprocess
import sys
import tempfile

# Where each program's code names its switches; a switch found there must be in its usage.
SWITCH_SOURCES = {
    "zormonitor": ["app/ZorMonitorArgument.cpp", "app/ReportSwitches.cpp"],
    "zorreport": ["app/zorreport/ZorReportArgument.cpp", "app/ReportSwitches.cpp"],
    "zorusage": ["app/zorusage/ZorUsageArgument.cpp"],
    "zor-setup": ["tools/setup/zor_setup_main.cpp"],
    "zor-simulator": ["tools/simulator/zor_simulator_main.cpp"],
    "zor-loggen": ["tools/loggen/zor_loggen_main.cpp"],
    "zor-check": ["app/zorcheck/CheckSwitches.cpp"],
    "zor-exporter": ["app/zorexporter/ExporterSwitches.cpp"],
}
SWITCH_LITERAL = re.compile(
    r'EqualsNoCase\((?:text|key), u"([A-Za-z]+:?)"\)|== "(--[a-z-]+)"|\{(?:nullptr|"-[A-Za-z]"), "(--[a-z-]+)"')

# Runs that must not turn into a usage answer: (program, arguments, expected status).
UNCHANGED = [
    ("zorreport", ["-Xmlfile:-h"], 2),  # a value is no switch: the definition is missing
    ("zorreport", ["--Xmlfile:-h"], 2),  # two prefix characters: ignored, no definition
    ("zorreport", ["-H"], 2),  # not a help switch: ignored as ever
    ("zor-setup", ["--bogus"], 2),
    ("zor-loggen", [], 2),
]

failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text)


def run(program, args, env, stdout=subprocess.PIPE):
    return subprocess.run([os.path.join(BIN, program)] + args, env=env, stdout=stdout,
                          stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=120)


def switches_of(program):
    found = set()
    for relative in SWITCH_SOURCES.get(program, []):
        with open(os.path.join(SOURCE, relative), encoding="utf-8") as f:
            for flag, option, listed in SWITCH_LITERAL.findall(f.read()):
                found.add(("-" + flag) if flag else (option or listed))
    return found


def check(program, env):
    answers = {}
    for arg in ["--help", "-h", "-?", "/?"]:
        for args in ([arg], ["-silent", arg]):
            result = run(program, args, env)
            name = f"{program} {' '.join(args)}"
            if result.returncode != 0:
                fail(f"{name}: exit status {result.returncode}")
            if result.stderr:
                fail(f"{name}: standard error {result.stderr[:200]!r}")
            answers[name] = result.stdout
    texts = set(answers.values())
    if len(texts) != 1:
        fail(f"{program}: the help switches answer differently")
    text = texts.pop().decode("utf-8")
    if not text.startswith(f"Usage: {program} "):
        fail(f"{program} --help: no usage line: {text[:80]!r}")
    for heading in ["Options:", "Exit status:"]:
        if heading not in text:
            fail(f"{program} --help: no '{heading}'")
    for switch in sorted(switches_of(program)):
        if not re.search(r"(^|[\s,\[(|])" + re.escape(switch), text, re.IGNORECASE):
            fail(f"{program} --help: the switch {switch} is not described")
    if program in SWITCH_SOURCES and not switches_of(program):
        fail(f"{program}: no switch found in {SWITCH_SOURCES[program]}")

    version = run(program, ["--version"], env)
    expected = f"{program} (ZOR Monitor) {VERSION}\n".encode()
    if version.returncode != 0 or version.stdout != expected or version.stderr:
        fail(f"{program} --version: {version.returncode} {version.stdout!r} {version.stderr!r}")

    # An answer that cannot be written is a failure, not a silent success.
    with open("/dev/full", "wb") as full:
        broken = run(program, ["--help"], env, stdout=full)
    if broken.returncode != 1:
        fail(f"{program} --help >/dev/full: exit status {broken.returncode}, expected 1")


BIN, SOURCE, VERSION = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
programs = sys.argv[4:]
with tempfile.TemporaryDirectory() as home:
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(ZOR_REGISTRY_DIR=os.path.join(home, "registry"), HOME=home,
               XDG_CONFIG_HOME=os.path.join(home, "config"), LANG="C.UTF-8")
    os.chdir(home)
    for program in programs:
        check(program, env)
    for program, args, status in UNCHANGED:
        if program not in programs:
            continue
        result = run(program, args, env)
        if result.returncode != status or result.stdout.startswith(b"Usage:"):
            fail(f"{program} {' '.join(args)}: exit status {result.returncode}, expected {status}"
                 f" without a usage answer")
    for program in SWITCH_SOURCES:
        if program not in programs:
            fail(f"{program} is not among the documented programs")

print(f"{len(programs)} programs checked, {len(failures)} failures")
sys.exit(1 if failures else 0)
