#!/usr/bin/python3
"""Writes the Hyundai sheets holding an error value that newer Excels write
and BIFF has no code for (#SPILL!): the main golden sheet (golden/main) with
#SPILL! in a cell of its notes block that no job reads (spill_in_notes.xlsx),
and with #SPILL! as the 40' rate of its first route (spill_as_rate.xlsx).
.xlsx only: an .xls file cannot hold such a value. Each file is read back with
openpyxl to check that the cell is an error cell and the rest is unchanged.
Run with Debian's /usr/bin/python3 (python3-openpyxl)."""

import os

import openpyxl

HERE = os.path.dirname(os.path.abspath(__file__))
MAIN = os.path.join(HERE, "..", "golden", "main", "input.xlsx")

CASES = [
    ("spill_in_notes.xlsx", "H6"),  # among the notes above the rate table
    ("spill_as_rate.xlsx", "E12"),  # the 40' rate of the route in row 12
]


def values(ws):
    return {c.coordinate: (c.data_type, c.value) for row in ws.iter_rows() for c in row if c.value is not None}


def main():
    original = values(openpyxl.load_workbook(MAIN).worksheets[0])
    for name, ref in CASES:
        wb = openpyxl.load_workbook(MAIN)
        cell = wb.worksheets[0][ref]
        cell.value = "#SPILL!"
        cell.data_type = "e"
        path = os.path.join(HERE, name)
        wb.save(path)

        expected = dict(original)
        expected[ref] = ("e", "#SPILL!")
        got = values(openpyxl.load_workbook(path).worksheets[0])
        if got != expected:
            raise SystemExit("%s: openpyxl reads %r" % (name, {k: v for k, v in got.items() if expected.get(k) != v}))


if __name__ == "__main__":
    main()
