#!/usr/bin/env python3
"""Runs a program on a pseudo-terminal and answers its prompts.

    pty_answer.py TRANSCRIPT PROMPT=ANSWER [PROMPT=ANSWER ...] -- PROGRAM ARGS...

Each answer is typed (with a line end) when its prompt text has appeared in the output since the
last answer; the answer ^C is the terminal's interrupt key instead. The whole output goes to
TRANSCRIPT; the exit status is the program's. Waits are bounded: a prompt that does not come
within PTY_ANSWER_SECONDS (60 s unless set) ends the run with status 124.
"""
import os
import pty
import select
import sys
import time


def main():
    transcript = sys.argv[1]
    split = sys.argv.index("--")
    pairs = [arg.split("=", 1) for arg in sys.argv[2:split]]
    command = sys.argv[split + 1:]
    pid, fd = pty.fork()
    if pid == 0:
        os.execvp(command[0], command)
    output = b""
    seen = 0
    patience = float(os.environ.get("PTY_ANSWER_SECONDS", "60"))
    deadline = time.monotonic() + patience
    while True:
        if pairs and pairs[0][0].encode() in output[seen:]:
            seen = output.index(pairs[0][0].encode(), seen) + len(pairs[0][0])
            answer = pairs[0][1]
            os.write(fd, b"\x03" if answer == "^C" else answer.encode() + b"\n")
            pairs.pop(0)
            deadline = time.monotonic() + patience
            continue
        if time.monotonic() > deadline:
            os.kill(pid, 9)
            break
        ready, _, _ = select.select([fd], [], [], 0.2)
        if ready:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            output += chunk
    _, status = os.waitpid(pid, 0)
    with open(transcript, "wb") as out:
        out.write(output)
    if pairs:
        sys.stderr.write("no prompt %r came\n" % pairs[0][0])
        return 124
    return os.waitstatus_to_exitcode(status)


if __name__ == "__main__":
    sys.exit(main())
