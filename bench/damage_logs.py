#!/usr/bin/env python3
"""Makes the damaged twin of a folder of generated day logs: every day file is hard-linked (no
copy of its bytes), and beside it a standby log of the same day holds damaged lines, about
`--percent` of the day's lines: a user and domain run together (14 fields, the item list where
the bundle belongs), a date that cannot be read, an action code no log uses. The analysis must
refuse them all, so the twin gives the clean folder's figures.

    python3 bench/damage_logs.py CLEAN DAMAGED [--percent 1] [--seed 7]
"""
import argparse
import os
import random
import re
import sys

BYTES_PER_LINE = 307  # a generated line in UTF-16LE with CR LF, on average


def damaged_line(kind, number, day, second, rng):
    d, m, y = day
    time = "%02d:%02d:%02d" % (second // 3600, second // 60 % 60, second % 60)
    date = "%d.%d.%d" % (d, m, y)
    user = rng.choice(["anna.keller", "KR\u00c9", "ben.huber", "j\u00fcrgen.wolf"])
    systems = "%d/%d/%d/%d/0/0/0" % (1001 + rng.randrange(12), 5 + rng.randrange(40),
                                     rng.randrange(40), 1 + rng.randrange(9))
    modules = "%d/%d/%d/2/0/0/0" % (2001 + rng.randrange(20), 5 + rng.randrange(30),
                                    rng.randrange(30))
    group = "2/%s.%d.%d.%d/0/0" % (date, second // 3600, second // 60 % 60, second % 60)
    connection = str(1000 + rng.randrange(90000))
    if kind == 0:  # user and domain run together: one field short, everything moved up
        fields = ["#%d" % number, date, time, user + "CORP", "PC-%04d" % rng.randrange(2000),
                  connection, "%08X" % rng.randrange(1 << 32), "20", "0", "0", "Engineering",
                  systems, modules, group]
    elif kind == 1:  # a date that cannot be read
        bad = rng.choice(["31.2.%d" % y, "0.0.0", "", "%d/%d/%d" % (d, m, y)])
        fields = ["#%d" % number, bad, time, user, "CORP", "PC-0001", connection, "0A0B0C0D",
                  "20", "0", "0", "Engineering", systems, modules, group]
    else:  # an action code no log uses
        fields = ["#%d" % number, date, time, user, "CORP", "PC-0001", connection, "0A0B0C0D",
                  str(rng.choice([0, 5, 25, 99, 150])), "0", "0", "Engineering", systems,
                  modules, group]
    return "\t".join(fields) + "\r\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("clean")
    parser.add_argument("damaged")
    parser.add_argument("--percent", type=float, default=1.0)
    parser.add_argument("--seed", type=int, default=7)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    os.makedirs(args.damaged, exist_ok=True)
    names = sorted(n for n in os.listdir(args.clean) if re.fullmatch(r"Zor\d{8}u\.rlog", n))
    if not names:
        sys.exit("damage_logs: no day files in " + args.clean)
    total = 0
    for name in names:
        source = os.path.join(args.clean, name)
        target = os.path.join(args.damaged, name)
        if os.path.exists(target):
            os.remove(target)
        os.link(source, target)
        digits = name[3:11]
        day = (int(digits[6:8]), int(digits[4:6]), int(digits[0:4]))
        count = int(os.path.getsize(source) / BYTES_PER_LINE * args.percent / 100)
        seconds = sorted(rng.randrange(86400) for _ in range(count))
        text = "".join(damaged_line(i % 3, 900000000 + i, day, s, rng)
                       for i, s in enumerate(seconds))
        with open(os.path.join(args.damaged, "StandbyZor%su.rlog" % digits), "wb") as out:
            out.write(b"\xff\xfe" + text.encode("utf-16-le"))
        total += count
    print("damage_logs: %d day files linked, %d damaged lines beside them" % (len(names), total))


if __name__ == "__main__":
    main()
