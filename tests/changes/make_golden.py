#!/usr/bin/python3
"""Writes the golden cases of the change report: one folder per case under
golden/, each with old.xlsx, new.xlsx, old.xls and new.xls (two issues of a
Hyundai sheet) and expected.txt: the counts of each class and the lines of
the report in the golden text form.

The expected lines come from a plain model written from the rules of the
report, independent of the C++ code: each line of the new issue takes the
first line of the old issue with an equal origin, via word and container that
no new line took before it; differences are worked out in exact decimals.
Run with Debian's /usr/bin/python3 from any folder; commit what it writes.
"""

import decimal
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "hyundai"))
from hyundai_fixture import Err, describe_value, issue, read_hyundai, values_equal, write_both  # noqa: E402

CLASSES = ["increased", "decreased", "unchanged", "changed", "new", "removed"]


CASES = {
    # CNSHA on two routes (via BUSAN, via KAOHSIUNG), listed the other way
    # round in the new issue; CNNGB DIRECT twice in both: first with first.
    "repeated_origin_two_vias": (
        issue([("CNSHA", 1000.0, 2000.0, 2100.0, "SHANGHAI VIA BUSAN"), ("CNSHA", 1100.0, 2000.0, 2100.0, "VIA KAOHSIUNG"),
               ("CNNGB", 1500.0, 2500.0, 2600.0, "DIRECT"), ("CNNGB", 1600.0, 2500.0, 2600.0, "DIRECT")]),
        issue([("CNSHA", 1150.0, 2000.0, 2050.0, "KAOHSIUNG"), ("CNSHA", 1000.0, 2100.0, 2100.0, "VIA BUSAN"),
               ("CNNGB", 1550.0, 2500.0, 2600.0, "DIRECT"), ("CNNGB", 1600.0, 2400.0, 2600.0, "DIRECT")])),
    # CNXMN vanishes, CNTAO appears, and CNNGB DIRECT comes twice where it came once.
    "added_and_removed": (
        issue([("CNSHA", 1000.0, 2000.0, 2100.0, "BUSAN"), ("CNXMN", 800.0, 1600.0, 1700.0, "BUSAN"),
               ("CNNGB", 1500.0, 2500.0, 2600.0, "DIRECT")]),
        issue([("CNTAO", 900.0, 1900.0, 2000.0, "BUSAN"), ("CNSHA", 1000.0, 2000.0, 2000.0, "BUSAN"),
               ("CNNGB", 1500.0, 2500.0, 2600.0, "DIRECT"), ("CNNGB", 1400.0, 2400.0, 2500.0, "DIRECT")])),
    # A text rate against a number, equal texts, a boolean against the number
    # it equals, equal error codes, decimals, an old rate of 0; an origin as
    # text in one issue and as a number in the other is two routes.
    "text_against_number": (
        issue([("CNSHA", "1000", "ON REQUEST", "ON REQUEST", "BUSAN"), ("CNNGB", True, Err(42), 1000.2, "BUSAN"),
               ("CNXMN", 0.0, 1250.5, 99.99, "BUSAN"), ("7", 10.0, 20.0, 30.0, "BUSAN")]),
        issue([("CNSHA", 1000.0, "ON REQUEST", 1200.0, "BUSAN"), ("CNNGB", 1.0, Err(42), 1100.5, "BUSAN"),
               ("CNXMN", 50.0, 1250.25, 100.01, "BUSAN"), (7.0, 10.0, 20.0, 30.0, "BUSAN")])),
    # Empty rate cells: against a number either way, and against each other.
    "empty_rate": (
        issue([("CNSHA", 1000.0, None, 2000.0, "BUSAN"), ("CNNGB", 1500.0, None, 2600.0, "DIRECT")]),
        issue([("CNSHA", 1000.0, 900.0, None, "BUSAN"), ("CNNGB", 1500.0, None, 2600.0, "DIRECT")])),
}


def kind(v):
    if v is None or isinstance(v, str):
        return "text"
    if isinstance(v, bool):
        return "boolean"
    if isinstance(v, Err):
        return "error"
    return "number"


def lines_of(conversion):
    filled, cubic, routes = conversion[0], conversion[1], conversion[2]
    get = lambda book, r, c: book.get((r, c), (None, False))[0]
    return [((get(filled, n + 1, 1), get(filled, n + 1, 3), get(filled, n + 1, 7)), get(cubic, n, 1))
            for n in range(1, 3 * routes + 1)]


def exact(x):
    return decimal.Decimal(repr(x))


def classify(a, b):
    """(class, difference, percent) of an old and a new rate."""
    if kind(a) == "number" and kind(b) == "number":
        cls = "increased" if b > a else "decreased" if b < a else "unchanged"
        difference = float(exact(b) - exact(a))
        percent = None if a == 0 else round((b - a) / a * 100.0, 2)
        return cls, difference, percent
    if kind(a) == kind(b) and values_equal(a, b):
        return "unchanged", None, None
    return "changed", None, None


def report(old, new):
    old_lines, new_lines = lines_of(old), lines_of(new)
    partner = [None] * len(old_lines)
    new_only = []
    for b, (key_b, _) in enumerate(new_lines):
        for a, (key_a, _) in enumerate(old_lines):
            if partner[a] is None and all(values_equal(x, y) for x, y in zip(key_a, key_b)):
                partner[a] = b
                break
        else:
            new_only.append(b)
    out = []
    for a, (key, rate) in enumerate(old_lines):
        if partner[a] is None:
            out.append(key + ("removed", rate, "none", None, None))
        else:
            new_rate = new_lines[partner[a]][1]
            cls, difference, percent = classify(rate, new_rate)
            out.append(key + (cls, rate, new_rate, difference, percent))
    for b in new_only:
        key, rate = new_lines[b]
        out.append(key + ("new", "none", rate, None, None))
    return out


def described(v):
    return "none" if v == "none" else describe_value(v)


def described_number(x):
    return "none" if x is None else describe_value(x)


def main():
    root = os.path.join(HERE, "golden")
    shutil.rmtree(root, ignore_errors=True)
    for name, (old_cells, new_cells) in CASES.items():
        folder = os.path.join(root, name)
        os.makedirs(folder)
        write_both(folder, "old", old_cells)
        write_both(folder, "new", new_cells)
        lines = report(read_hyundai(old_cells, False, mapped=False), read_hyundai(new_cells, False, mapped=False))
        with open(os.path.join(folder, "expected.txt"), "w") as f:
            f.write("[Summary]\n")
            for cls in CLASSES:
                f.write("%s %d\n" % (cls, sum(1 for line in lines if line[3] == cls)))
            f.write("[Lines]\n")
            for n, (origin, via, container, cls, old_rate, new_rate, difference, percent) in enumerate(lines, 1):
                f.write("%d: origin %s; via %s; container %s; class %s; old_rate %s; new_rate %s; difference %s; "
                        "percent %s\n" % (n, describe_value(origin), describe_value(via), describe_value(container),
                                          cls, described(old_rate), described(new_rate),
                                          described_number(difference), described_number(percent)))


if __name__ == "__main__":
    main()
