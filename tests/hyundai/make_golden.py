"""Writes the golden cases of the Hyundai conversion: one folder per case under
golden/, each with input.xlsx and input.xls (the same cells) and check.txt:
the line count and both workbooks in the golden text form, or a line
"failure" and the reason the conversion fails with.

Run with Debian's /usr/bin/python3 from this folder; commit what it writes.
"""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hyundai_fixture import Err, Fails, describe_book, read_hyundai, write_both  # noqa: E402

JAN1, DEC31 = 45292.0, 45657.0  # 2024-01-01 and 2024-12-31 in the 1900 system


def route(origin, d, e, f, via, p=JAN1, q=DEC31, number=None):
    row = {2: origin, 3: d, 4: e, 5: f, 10: via, 15: p, 16: q}
    if number is not None:
        row[1] = float(number)
    return row


def sheet(routes, pol_row=9, closing_row=40, contract="HDMU-AUS-2401", extra=None, notes=True):
    """A Hyundai sheet: title, "S/C NO." in B3, the "POL" header, routes by row, the closing row."""
    cells = {(0, 1): "HMM RATE SHEET - CHINA TO AUSTRALIA EAST COAST"}
    if contract is not None:
        cells[(2, 1)], cells[(2, 2)] = "S/C NO.", contract
    cells[(4, 1)] = "Rates in USD per container, all in"
    header = {1: "NO.", 2: "POL", 3: "20'", 4: "40'", 5: "40'HC", 10: "ROUTING", 15: "EFFECTIVE", 16: "EXPIRY"}
    for col, v in header.items():
        cells[(pol_row, col)] = v
    cells[(pol_row + 1, 3)] = "USD/BOX"
    for r, row in routes.items():
        for col, v in row.items():
            cells[(r, col)] = v
    if closing_row is not None:
        cells[(closing_row, 1)] = "REMARKS"
        if notes:
            cells[(closing_row + 1, 1)] = "1. Subject to GRI and peak season surcharges"
            cells[(closing_row + 2, 2)] = "CNNGB"  # below the table: never a route
            cells[(closing_row + 2, 3)] = 1.0
    for k, v in (extra or {}).items():
        if v is None:
            cells.pop(k, None)
        else:
            cells[k] = v
    return cells


CASES = {}

# POL at row index 9, closing row at 40: rows 11 to 38 are examined, 81 lines.
CASES["main"] = dict(cells=sheet({
    11: route("CNSHA", 1000.0, 1900.0, 1950.0, "SHANGHAI VIA BUSAN", number=1),
    12: {2: "SOUTH CHINA", 15: "sub-heading: column D empty"},
    13: route("CNNGB", 1250.5, 2300.0, 2350.0, "NINGBO  VIA\tKAOHSIUNG ", number=2),
    14: {1: "4", 3: 99.0, 10: "column C empty: no route"},
    16: route("HKHKG", 980.0, None, None, "DIRECT", number=3),
    17: route("CNXMN", "ON REQUEST", 2100.0, True, "XIAMEN VIA\nHONG\u00a0KONG", number=4),
    20: route("VNSGN", 1100.0, Err(42), 2000.0, "HCM VIA\u2007SIN\u202fGAPORE\u3000", number=5),
    25: route("CNCGO", 0.0, -5.0, 1e16, "ZHENGZHOU\r\nVIA QINGDAO", 45292.75, 45657.25, number=6),
    38: route("CNTAO", 1500.0, 2600.0, 2700.0, "QINGDAO", number=7),
    39: route("CNDLC", 1600.0, 2700.0, 2800.0, "DALIAN: directly above the closing row", number=8),
}))

# The eight codes map only on an exact match of the whole text.
codes = ["CNSHA", "CNTAO", "CNDLC", "CNFOC", "CNNAH", "CNSWA", "CNXMN", "CNCGO",
         "cnsha", "CNSHA ", " CNSHA", "CNSGH", 12345.0]
CASES["origin_codes"] = dict(cells=sheet(
    {11 + i: route(code, 1000.0 + i, 2000.0, 2100.0, "VIA BUSAN") for i, code in enumerate(codes)},
    pol_row=9, closing_row=30, contract=20240117.0))

# 43831 is 2020-01-01 in the 1900 system but 2024-01-02 in the 1904 system.
CASES["dates_1904"] = dict(date1904=True, cells=sheet({
    11: route("CNSHA", 1000.0, 2000.0, 2100.0, "BUSAN", 43831.0, 44196.5),
    12: route("CNNGB", 1100.0, 2100.0, 2200.0, "BUSAN", 1.0, 2957003.0),
}, closing_row=20))

# The last "S/C NO." and the last "POL" win; right of a "POL" nothing is seen,
# not even an "S/C NO." in the last column, which would otherwise fail.
CASES["last_label_wins"] = dict(cells=sheet({
    6: route("CNSHA", 1.0, 2.0, 3.0, "ABOVE THE LAST POL"),
    12: route("CNNGB", 1000.0, 2000.0, 2100.0, "VIA BUSAN"),
}, pol_row=10, closing_row=20, extra={
    (2, 1): "S/C NO.", (2, 2): "FIRST",
    (3, 1): "S/C NO.", (3, 2): "LEFT", (3, 3): "S/C NO.", (3, 4): "RIGHT",
    (4, 2): "POL",
    (10, 6): "S/C NO.", (10, 7): "RIGHT OF POL",
    (10, 16): "S/C NO.",
}))

# Closing row at 16 above "POL" at 30: no lines, 3 x (15 - 32 - 1) = -54.
CASES["closing_above_pol"] = dict(cells=sheet({
    32: route("CNSHA", 1000.0, 2000.0, 2100.0, "BUSAN"),
}, pol_row=30, closing_row=16, notes=False))

# No "S/C NO." but no route either: empty outputs.
CASES["no_contract_no_routes"] = dict(cells=sheet({
    12: {2: "NORTH CHINA"},
    13: {3: 1000.0},
}, closing_row=18, contract=None))

CASES["no_pol"] = dict(
    cells=sheet({11: route("CNSHA", 1.0, 2.0, 3.0, "BUSAN")}, extra={(9, 2): "POL "}),
    failure='no cell holds "POL": the sheet has no Hyundai rate table')

NO_CLOSING = 'no closing row: no row from row 17 on has column B filled and column C empty'
CASES["no_closing_row"] = dict(
    cells=sheet({11: route("CNSHA", 1.0, 2.0, 3.0, "BUSAN", number=1),
                 30: route("CNNGB", 1.0, 2.0, 3.0, "BUSAN", number=2)}, closing_row=None,
                extra={(15, 1): "REMARKS ABOVE ROW 17", (40, 1): 0.0, (40, 2): 0.0}),
    failure=NO_CLOSING)

CASES["two_columns"] = dict(
    cells={(2, 0): "S/C NO.", (2, 1): "HDMU", (9, 0): "POL", (20, 1): "REMARKS"},
    failure=NO_CLOSING)

CASES["contract_in_last_column"] = dict(
    cells=sheet({11: route("CNSHA", 1.0, 2.0, 3.0, "BUSAN")}, extra={(5, 16): "S/C NO."}),
    failure='the "S/C NO." label in cell Q6 stands in the sheet\'s last column: '
            'there is no contract number to its right')

CASES["route_without_contract"] = dict(
    cells=sheet({11: route("CNSHA", 1.0, 2.0, 3.0, "BUSAN")}, contract=None),
    failure='the route in row 12 has no contract number: no cell holds "S/C NO."')

# The sheet ends at column P: reading Q of a route lies outside it.
CASES["route_short_of_column_q"] = dict(
    cells={k: v for k, v in sheet({11: route("CNSHA", 1.0, 2.0, 3.0, "BUSAN")}).items() if k[1] < 16},
    failure="cell Q12 lies outside the sheet, which has 43 rows and 16 columns")

# Three columns: a row with column C filled reads column D, outside the sheet.
CASES["three_columns"] = dict(
    cells={(2, 0): "S/C NO.", (2, 1): "HDMU", (9, 2): "POL", (12, 2): "CNSHA", (20, 1): "REMARKS"},
    failure="cell D13 lies outside the sheet, which has 21 rows and 3 columns")

for name, via, reason in (("via_number", 12.0, "is a number, not a word"),
                          ("via_empty", None, "is empty"),
                          ("via_white_space", " \u00a0\t\u3000\n", "holds only white space")):
    CASES[name] = dict(cells=sheet({11: route("CNSHA", 1.0, 2.0, 3.0, "BUSAN"),
                                    13: route("CNNGB", 1.0, 2.0, 3.0, via)}, extra={(13, 10): via}),
                       failure="the via text in cell K14 " + reason)

for name, col, value, reason in (
        ("date_as_text", 15, "01/01/2024", 'cell P12: the text "01/01/2024" stands where a date serial is needed'),
        ("date_zero", 16, 0.0, "cell Q12: the number 0.0 is not a date serial Excel can show"),
        ("date_empty", 15, None, "cell P12: an empty cell stands where a date is needed"),
        ("date_negative", 16, -1.0, "cell Q12: the number -1.0 is not a date serial Excel can show")):
    CASES[name] = dict(cells=sheet({11: route("CNSHA", 1.0, 2.0, 3.0, "BUSAN")}, extra={(11, col): value}),
                       failure=reason)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.join(here, "golden")
    shutil.rmtree(root, ignore_errors=True)
    for name, case in CASES.items():
        folder = os.path.join(root, name)
        os.makedirs(folder)
        date1904 = case.get("date1904", False)
        write_both(folder, "input", case["cells"], date1904)
        try:
            filled, cubic, _, lines = read_hyundai(case["cells"], date1904, mapped=True)
        except Fails as e:
            assert "failure" in case, "%s fails in the model (%s) but expects no failure" % (name, e)
            with open(os.path.join(folder, "check.txt"), "w") as f:
                f.write("failure\n" + case["failure"] + "\n")
            continue
        assert "failure" not in case, "%s converts in the model but expects a failure" % name
        with open(os.path.join(folder, "check.txt"), "w") as f:
            f.write("lines %d\n[Filled]\n%s[CubicValues]\n%s" % (lines, describe_book(filled), describe_book(cubic)))


if __name__ == "__main__":
    main()
