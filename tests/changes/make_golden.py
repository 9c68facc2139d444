#!/usr/bin/python3
"""Writes the golden cases of the change report: one folder per case under
golden/, each with old.xlsx, new.xlsx, old.xls and new.xls (two issues of a
Hyundai sheet) and check.txt: the counts of each class and the lines of
the report in the golden text form.

The expected lines come from a plain model written from the rules of the
report, independent of the C++ code: the lines of one origin, via word and
container are aligned by the longest run of equal rates in order (a plain
table of suffixes; on a tie the old line is passed first), the lines between
two equal pairs are paired in order, and what is left is new or removed;
differences and percentages are worked out in exact decimals and rounded half
away from zero; a new or removed line whose key differs from one of the other
issue's only in white space or case (Unicode's, full-width forms folded too)
is flagged.
Run with Debian's /usr/bin/python3 from any folder; commit what it writes.
"""

import decimal
import os
import shutil
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "hyundai"))
from hyundai_fixture import Err, describe_value, is_text, issue, read_hyundai, values_equal, write_both  # noqa: E402

CLASSES = ["increased", "decreased", "unchanged", "changed", "new", "removed"]


R1, R2, R3 = "ROUTE ONE VIA BUSAN", "ROUTE TWO VIA BUSAN", "ROUTE THREE VIA BUSAN"

CASES = {
    # CNSHA on two routes (via BUSAN, via KAOHSIUNG), listed the other way
    # round in the new issue; CNNGB DIRECT twice in both.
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
    # Three CNSHA routes via BUSAN; the middle one is dropped: one route
    # removed, two unchanged (paired by position, six lines would change).
    "dropped_among_repeats": (
        issue([("CNSHA", 1000.0, 2000.0, 2100.0, R1), ("CNSHA", 1100.0, 2200.0, 2300.0, R2),
               ("CNSHA", 1200.0, 2400.0, 2500.0, R3)]),
        issue([("CNSHA", 1000.0, 2000.0, 2100.0, R1), ("CNSHA", 1200.0, 2400.0, 2500.0, R3)])),
    # A route added at the front among repeats, and one changed after it.
    "added_among_repeats": (
        issue([("CNSHA", 1000.0, 2000.0, 2100.0, R1), ("CNSHA", 1200.0, 2400.0, 2500.0, R3)]),
        issue([("CNSHA", 900.0, 1800.0, 1900.0, R2), ("CNSHA", 1000.0, 2000.0, 2100.0, R1),
               ("CNSHA", 1250.0, 2400.0, 2500.0, R3)])),
    # Two routes of one key swapped: one kept, one removed and one new, as a
    # text comparison shows a moved line.
    "swapped_routes": (
        issue([("CNSHA", 1000.0, 2000.0, 2100.0, R1), ("CNSHA", 1100.0, 2200.0, 2300.0, R2)]),
        issue([("CNSHA", 1100.0, 2200.0, 2300.0, R2), ("CNSHA", 1000.0, 2000.0, 2100.0, R1)])),
    # Ties of the rounding and negative rates: 800 to 825 is 3.13 %, 200 to
    # 200.01 is 0.01 and 0.01 %; -200 to -100 increased by 50 %, -100 to -200
    # decreased by 100 %, 1 to 1.005 is 0.5 %, 0.3 to 0.1 the exact -0.2.
    "rounding_and_negative_rates": (
        issue([("CNSHA", 800.0, 200.0, -200.0, "BUSAN"), ("CNNGB", -100.0, 1.0, 0.3, "BUSAN"),
               ("CNXMN", 3.0, 1e-9, 1e300, "BUSAN")]),
        issue([("CNSHA", 825.0, 200.01, -100.0, "BUSAN"), ("CNNGB", -200.0, 1.005, 0.1, "BUSAN"),
               ("CNXMN", 2.999, 2e-9, 2e300, "BUSAN")])),
    # Keys that differ only in spacing or case: a removed and a new line
    # each, both flagged; an unrelated new route is not.
    "spacing_and_case": (
        issue([("CNSHA", 1000.0, 2000.0, 2100.0, "BUSAN"), ("CNNGB", 1500.0, 2500.0, 2600.0, "DIRECT")]),
        issue([("CNSHA ", 1000.0, 2000.0, 2100.0, "BUSAN"), ("CNNGB", 1500.0, 2500.0, 2600.0, "Direct"),
               ("CNXMN", 800.0, 1600.0, 1700.0, "BUSAN")])),
    # Keys that differ only in the case of letters past ASCII or in
    # full-width forms: flagged; a key that differs in a letter is not.
    "unicode_case_and_width": (
        issue([("\u00dcMIT", 1000.0, 2000.0, 2100.0, "BUSAN"),
               ("\uff23\uff2e\uff33\uff28\uff21", 1500.0, 2500.0, 2600.0, "DIRECT"),
               ("CNNGB", 900.0, 1900.0, 2000.0, "VIA STRASSE"), ("CNTAO", 800.0, 1800.0, 1900.0, "BUSAN")]),
        issue([("\u00fcmit", 1000.0, 2000.0, 2100.0, "BUSAN"),
               ("\uff43\uff4e\uff53\uff48\uff41", 1500.0, 2500.0, 2600.0, "DIRECT"),
               ("CNNGB", 900.0, 1900.0, 2000.0, "VIA Stra\u00dfe"), ("CNTA0", 800.0, 1800.0, 1900.0, "BUSAN")])),
}


def kind(v):
    if v is None or isinstance(v, str):
        return "text"
    if isinstance(v, bool):
        return "boolean"
    if isinstance(v, Err):
        return "error"
    return "number"


FIRST_ROUTE_ROW = 12  # issue() puts route i on Excel row 12 + i


def lines_of(cells, conversion):
    """(key, rate, row, routing) of every rate line."""
    filled, cubic, routes = conversion[0], conversion[1], conversion[2]
    get = lambda book, r, c: book.get((r, c), (None, False))[0]
    route_rows = sorted(r for (r, c), v in cells.items() if c == 2 and r >= 11 and r < 30)
    out = []
    for n in range(1, 3 * routes + 1):
        sheet_row = route_rows[(n - 1) // 3]
        out.append(((get(filled, n + 1, 1), get(filled, n + 1, 3), get(filled, n + 1, 7)), get(cubic, n, 1),
                    sheet_row + 1, cells.get((sheet_row, 10))))
    return out


def exact(x):
    return decimal.Decimal(repr(x))


def rounded_half_away(x, places):
    return float(x.quantize(decimal.Decimal(1).scaleb(-places), rounding=decimal.ROUND_HALF_UP))


def classify(a, b):
    """(class, difference, percent) of an old and a new rate."""
    if kind(a) == "number" and kind(b) == "number":
        cls = "increased" if b > a else "decreased" if b < a else "unchanged"
        with decimal.localcontext() as ctx:
            ctx.prec = 400
            difference = exact(b) - exact(a)
            percent = None if a == 0 else rounded_half_away(difference / abs(exact(a)) * 100, 2)
            return cls, float(difference), percent
    if kind(a) == kind(b) and values_equal(a, b):
        return "unchanged", None, None
    return "changed", None, None


def same_rate(a, b):
    return kind(a) == kind(b) and values_equal(a, b)


def same_key(x, y):
    return all(values_equal(p, q) for p, q in zip(x, y))


def folded(text):
    """Unicode's case folding with compatibility forms (NFKC_Casefold, near
    enough for these texts)."""
    return unicodedata.normalize("NFKC", unicodedata.normalize("NFKC", text).casefold())


def loose(key):
    return tuple("".join(ch for ch in folded(v or "") if not ch.isspace()) if is_text(v) else ("n", float(v))
                 for v in key)


def align(xs, ys):
    """Pairs (i, j) of two lists of rates: the longest run of equal rates in
    order, the rest between two such pairs paired in order."""
    m, n = len(xs), len(ys)
    longest = [[0] * (n + 1) for _ in range(m + 1)]
    for i in range(m - 1, -1, -1):
        for j in range(n - 1, -1, -1):
            longest[i][j] = (longest[i + 1][j + 1] + 1 if same_rate(xs[i], ys[j])
                             else max(longest[i + 1][j], longest[i][j + 1]))
    pairs, i, j, gi, gj = [], 0, 0, 0, 0
    while i < m and j < n:
        if same_rate(xs[i], ys[j]):
            pairs += list(zip(range(gi, i), range(gj, j)))
            pairs.append((i, j))
            i, j = i + 1, j + 1
            gi, gj = i, j
        elif longest[i + 1][j] >= longest[i][j + 1]:
            i += 1
        else:
            j += 1
    pairs += list(zip(range(gi, m), range(gj, n)))
    return pairs


def report(old_cells, new_cells):
    old_lines = lines_of(old_cells, read_hyundai(old_cells, False, mapped=False))
    new_lines = lines_of(new_cells, read_hyundai(new_cells, False, mapped=False))
    partner = [None] * len(old_lines)
    taken = [False] * len(new_lines)
    keys = []
    for a, line in enumerate(old_lines):
        if not any(same_key(line[0], k) for k in keys):
            keys.append(line[0])
    for key in keys:
        olds = [a for a, line in enumerate(old_lines) if same_key(line[0], key)]
        news = [b for b, line in enumerate(new_lines) if same_key(line[0], key)]
        for i, j in align([old_lines[a][1] for a in olds], [new_lines[b][1] for b in news]):
            partner[olds[i]] = news[j]
            taken[news[j]] = True
    removed = [old_lines[a][0] for a in range(len(old_lines)) if partner[a] is None]
    added = [new_lines[b][0] for b in range(len(new_lines)) if not taken[b]]

    def similar(key, others):
        return any(loose(key) == loose(k) and not same_key(key, k) for k in others)

    out = []
    for a, (key, rate, row, routing) in enumerate(old_lines):
        if partner[a] is None:
            out.append(key + ("removed", rate, "none", None, None, row, "none", routing, "none", similar(key, added)))
        else:
            _, new_rate, new_row, new_routing = new_lines[partner[a]]
            cls, difference, percent = classify(rate, new_rate)
            out.append(key + (cls, rate, new_rate, difference, percent, row, new_row, routing, new_routing, False))
    for b, (key, rate, row, routing) in enumerate(new_lines):
        if not taken[b]:
            out.append(key + ("new", "none", rate, None, None, "none", row, "none", routing, similar(key, removed)))
    return out


def described(v):
    return "none" if v == "none" else describe_value(v)


def described_number(x):
    return "none" if x is None else describe_value(x)


def described_row(r):
    return "none" if r == "none" else str(r)


def main():
    root = os.path.join(HERE, "golden")
    shutil.rmtree(root, ignore_errors=True)
    for name, (old_cells, new_cells) in CASES.items():
        folder = os.path.join(root, name)
        os.makedirs(folder)
        write_both(folder, "old", old_cells)
        write_both(folder, "new", new_cells)
        lines = report(old_cells, new_cells)
        with open(os.path.join(folder, "check.txt"), "w") as f:
            f.write("[Summary]\n")
            for cls in CLASSES:
                f.write("%s %d\n" % (cls, sum(1 for line in lines if line[3] == cls)))
            f.write("[Lines]\n")
            for n, (origin, via, container, cls, old_rate, new_rate, difference, percent, old_row, new_row,
                    old_routing, new_routing, similar) in enumerate(lines, 1):
                f.write("%d: origin %s; via %s; container %s; class %s; old_rate %s; new_rate %s; difference %s; "
                        "percent %s; rows %s %s; routing %s %s%s\n"
                        % (n, describe_value(origin), describe_value(via), describe_value(container), cls,
                           described(old_rate), described(new_rate), described_number(difference),
                           described_number(percent), described_row(old_row), described_row(new_row),
                           described(old_routing), described(new_routing), "; similar key" if similar else ""))


if __name__ == "__main__":
    main()
