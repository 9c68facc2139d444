"""Writes the golden cases of the HSUD conversion and the port tables they use.

Each folder under golden/ holds input.xlsx and input.xls (the same cells),
check.txt (the desk's dialogs and messages, then the job summary, or the
failure and, on the line after it, what the failure's reason must name: the
cell or row where the conversion stops) and, for a conversion,
check_filled.txt and check_cubic.txt (both workbooks in the golden text
form). port_table.txt names the table when
a case does not use port_codes.xlsx.

Run with Debian's /usr/bin/python3; commit what it writes.
"""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hsud_fixture import (Err, Fails, convert_hsud, describe_book, hsud_table, warning_text,  # noqa: E402
                          write_both, write_table)

HERE = os.path.dirname(os.path.abspath(__file__))

# Codes in A, names in E: a heading row, a name with text after a ",", a
# numeric code, a space before a "," (the lookup name "Hobart " that no
# trimmed key finds), a second "Busan" below the first, full-width punctuation
# inside names and a name without a code.
PORTS = [
    ("Code", "Port Name"),
    ("K1", "Busan"),
    ("K2", "Kobe"),
    ("AUSYD", "Sydney"),
    ("AUBNE", "Brisbane"),
    ("AUMEL", "Melbourne, VIC"),
    (3001.0, "Adelaide"),
    ("AUHBA", "Hobart ,TAS"),
    ("K9", "Busan"),
    ("JPTYO", "Tokyo\uff0cOi"),
    ("JPOSA", "Osaka\uff08Nanko\uff09"),
    (None, "Lae"),
]
TABLES = {
    "port_codes.xlsx": PORTS,
    # A row with nothing in E: its empty lookup name is what an empty port
    # name finds.
    "port_codes_empty_name.xlsx": PORTS + [("XXEMP", None), ("XXTWO", None)],
}

MAR1, MAR31 = 45352.0, 45382.0  # 2024-03-01 and 2024-03-31 in the 1900 system


def row(pol, pod, size="20", kind="GP", rate=1000.0):
    return {7: pol, 12: pod, 17: size, 18: kind, 29: rate}


def sheet(rows, pol_row=6, start=MAR1, expiry=MAR31, extra=None, below_title=True, max_cols=None):
    """An HSUD sheet: title, the validity label in B3 with its dates in C3 and
    C4, the "POL" header, two heading rows, the rate rows by row index.
    Gives (cells, date cells)."""
    cells = {(0, 0): "HSUD RATE AGREEMENT - ASIA TO OCEANIA", (2, 1): "Agr. Eff. Date", (2, 2): start,
             (3, 1): "Agr. Exp. Date", (3, 2): expiry}
    if below_title:
        cells[(1, 0)] = "All rates in USD per container"
    for col, text in {0: "No.", 7: "POL", 12: "POD", 17: "Size", 18: "Type", 29: "Rate", 30: "Remarks"}.items():
        cells[(pol_row, col)] = text
    # The two heading rows below the label are never rate rows, even when
    # they look like one.
    cells[(pol_row + 1, 29)] = "USD/box"
    cells.update({(pol_row + 2, c): v for c, v in row("Busan, Kobe", "Sydney, Brisbane", rate=1.0).items()})
    for r, values in rows.items():
        cells[(r, 0)] = float(r - pol_row - 2)
        cells.update({(r, c): v for c, v in values.items()})
    for k, v in (extra or {}).items():
        cells[k] = v
    cells = {k: v for k, v in cells.items() if v is not None and (max_cols is None or k[1] < max_cols)}
    dates = [k for k in ((2, 2), (3, 2)) if isinstance(cells.get(k), float)]
    return cells, dates


CASES = {}


def case(name, built, table="port_codes.xlsx", extra_dates=()):
    cells, dates = built
    CASES[name] = dict(cells=cells, dates=list(dates) + list(extra_dates), table=table)


# Every POL entry with every POD entry, POL first; ":" drops a region prefix;
# the dates are real date cells, written as their serials.
case("four_lines", sheet({
    9: row("Busan, Kobe", "Sydney, Brisbane (direct)", rate=1250.5),
    10: row("North Asia: Busan", "Oceania: Sydney", "40", "HC", 2300.0),
    11: row("Busan, Japan: Kobe", "Brisbane", "40", "GP", 2100.0),
}))

# A miss after a found code: three lines carry K1 and three the whole text.
case("pol_miss_after_found", sheet({
    9: row("Busan, Atlantis", "Sydney, Brisbane, Melbourne"),
}))

# A single POD name writes its lines; an empty POD cell writes none, whatever
# POL holds; a POD of white space names one empty name, which the table lacks.
case("pod_single_and_empty", sheet({
    9: row("Busan", "Sydney"),
    10: row("Kobe", None),
    11: row(None, None),
    12: row("Busan, Kobe", "  "),
    13: row("Atlantis", None),
}))

# Empty POL cells: the single "(" (or the white space and "(") in red, unless
# the table has a row without a name, whose code is then written.
EMPTY_POL = sheet({
    9: row(None, "Sydney, Brisbane"),
    10: row(" \u00a0", "Melbourne"),
    11: row("Busan", "  "),
})
case("empty_pol", EMPTY_POL)
case("empty_pol_empty_name_row", EMPTY_POL, table="port_codes_empty_name.xlsx")

# The last "POL" row and the last "Agr. Eff. Date" row count, the leftmost
# label of that row (another stands in the last column, which alone would
# fail); "POL " and "Agr. Eff. Date " are no labels. Dates held as text.
case("last_labels_win", sheet({
    9: row("Busan", "Sydney"),
    15: row("Kobe", "Sydney, Brisbane", rate=1500.0),
    16: row("Busan", "Melbourne", rate=1600.0),
}, extra={(4, 1): "Agr. Eff. Date", (4, 2): "2024-04-01", (5, 2): "2024-04-30", (4, 30): "Agr. Eff. Date",
          (8, 0): "Agr. Eff. Date ", (12, 3): "POL", (12, 7): "POL", (13, 29): "USD/box",
          (14, 7): "Busan", (14, 12): "Sydney", (16, 0): "POL "}))

# "POL" in the first of the last three rows: no rate row at all.
case("pol_in_last_three_rows", sheet({
    9: row("Busan", "Sydney"),
}, extra={(11, 7): "POL", (12, 7): "Busan", (12, 12): "Sydney", (13, 29): 1.0}))

# A start date held as text and an empty expiry, written as read.
case("start_text_empty_expiry", sheet({
    9: row("Kobe", "Brisbane, Sydney"),
}, start="01.03.2024", expiry=None))

# Every warning text at once: the POD count first.
case("both_counts", sheet({
    9: row("Atlantis", "Sydney, Lemuria"),
    10: row("busan", "Brisbane"),
    11: row("Busan", "Hobart, Sydney"),
    12: row("Kobe, Atlantis", "Sydney"),
}))

# Container text from R and S of every kind; rates in AD of every kind.
case("containers_and_rates", sheet({
    9: row("Busan", "Sydney", "20", "GP", 1250.5),
    10: row("Busan", "Sydney", 40.0, "HC", "ON REQUEST"),
    11: row("Busan", "Sydney", None, None, None),
    12: row("Busan", "Sydney", True, "RF", True),
    13: row("Busan", "Sydney", Err(7), 20.5, Err(42)),
    14: row("Busan", "Sydney", 1e16, 0.00001, 0.0),
    15: row("Busan", "Sydney", "45'", " HC ", -5.0),
}))

# Line breaks and Unicode white space around names are trimmed; full-width
# ",", "(" and ":" are ordinary characters of a name.
case("line_breaks_and_full_width", sheet({
    9: row("Busan,\nKobe", "Sydney,\r\nBrisbane"),
    10: row("Tokyo\uff0cOi", "Osaka\uff08Nanko\uff09, Sydney"),
    11: row("North Asia\uff1aBusan", "Sydney"),
    12: row("\u3000Busan\u00a0,\u2003Kobe\t", "Sydney\u202f"),
    13: row("Busan", "Brisbane\uff08direct\uff09"),
}))

# The table's rules: a numeric code, a name cut at its ",", the first of two
# rows, a name without a code; a POL text ends at its first "(", and an empty
# name between two "," is a miss.
case("table_rules", sheet({
    9: row("Busan, Adelaide", "Melbourne"),
    10: row("Busan", "Melbourne, VIC"),
    11: row("Lae", "Sydney"),
    12: row("Busan (via Pusan), Kobe", "Sydney"),
    13: row("Busan,,Kobe", "Sydney"),
}))

# ---- failures: nothing is written and no message is shown

case("no_pol", sheet({9: row("Busan", "Sydney")}, extra={(6, 7): "POL ", (6, 8): "pol"}))

NO_VALIDITY = {(2, 1): "Agr. Eff. Date:", (3, 1): "agr. eff. date"}
case("no_validity_with_lines", sheet({
    9: row("Busan", None),
    10: row("Busan", "Sydney"),
}, extra=NO_VALIDITY))
# Without a rate line the dates are never needed; nor is column AD.
case("no_validity_without_lines", sheet({
    9: row("Busan", None),
    10: row("Atlantis", None),
}, extra=NO_VALIDITY, max_cols=20))

case("validity_in_last_column", sheet({9: row("Busan", "Sydney")}, extra={(4, 30): "Agr. Eff. Date"}))
case("validity_in_last_row", sheet({9: row("Busan", "Sydney"), 10: row("Kobe", "Sydney")},
                                   extra={(10, 20): "Agr. Eff. Date"}))

case("number_in_pol", sheet({9: row("Busan", "Sydney"), 10: row(1.0, "Sydney")}))
case("date_in_pod", sheet({9: row("Busan", "Sydney"), 10: row("Busan", MAR1)}), extra_dates=[(10, 12)])

# Ten columns: the first rate row fails at M, whatever it holds.
case("under_13_columns", sheet({9: row(None, None), 10: row("Busan", "Sydney")}, max_cols=10))
# 25 columns: the first rate line fails at AD; a row without lines passes.
case("under_30_columns", sheet({9: row("Busan", None), 10: row("Busan", "Sydney")}, max_cols=25,
                              extra={(6, 24): "Carrier remarks"}))


def write_case(folder, entry, table):
    write_both(folder, "input", entry["cells"], entry["dates"])
    events = ["open Select HSUD Excel Sheet @ /"]
    files = {}
    try:
        filled, cubic, (lines, pol, pod) = convert_hsud(entry["cells"], table)
    except Fails as e:
        files["check.txt"] = "".join(line + "\n" for line in events + ["failure SheetError", e.args[0]])
    else:
        warning = warning_text(pod, pol)
        if warning:
            events.append("warning Warning: " + warning)
        events.append("information Process Status: Process Completed")
        events.append("summary HSUD %d %d %d" % (lines, pol, pod))
        files["check.txt"] = "".join(line + "\n" for line in events)
        files["check_filled.txt"] = describe_book(filled)
        files["check_cubic.txt"] = describe_book(cubic)
    if entry["table"] != "port_codes.xlsx":
        files["port_table.txt"] = entry["table"] + "\n"
    for name, text in files.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(text)


def main():
    tables = {}
    for name, rows in TABLES.items():
        write_table(os.path.join(HERE, name), rows)
        tables[name] = hsud_table({(r, c): v for r, (code, port) in enumerate(rows)
                                   for c, v in ((0, code), (4, port))})
    root = os.path.join(HERE, "golden")
    shutil.rmtree(root, ignore_errors=True)
    for name, entry in CASES.items():
        folder = os.path.join(root, name)
        os.makedirs(folder)
        write_case(folder, entry, tables[entry["table"]])


if __name__ == "__main__":
    main()
