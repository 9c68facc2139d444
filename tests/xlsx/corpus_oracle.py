#!/usr/bin/python3
"""Prints the first worksheet of each workbook named on the command line as
openpyxl (data_only=True) reads it, in the describe() form of the test
support, for the corpus test to compare with our reader:

  == NAME
  A1 text "Port"
  B1 number 1250.5
  ...
or, when openpyxl cannot read the file:
  == NAME
  ERROR reason

openpyxl turns numbers under a date format into datetimes. The oracle keeps
them as the serials the file holds by making its date conversion a no-op;
t="d" ISO dates, which openpyxl parses itself, go back to serials through
openpyxl's own to_excel in the workbook's date system.
"""

import datetime
import os
import sys
import warnings

import openpyxl
import openpyxl.worksheet._reader as sheet_reader
from openpyxl.utils.datetime import to_excel

sheet_reader.from_excel = lambda value, *args, **kwargs: value

ERRORS = {"#NULL!": 0, "#DIV/0!": 7, "#VALUE!": 15, "#REF!": 23, "#NAME?": 29, "#NUM!": 36, "#N/A": 42}


def quoted(text):
    out = ['"']
    for ch in text:
        if ch == '"':
            out.append('\\"')
        elif ch == "\\":
            out.append("\\\\")
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\t":
            out.append("\\t")
        elif ch == "\r":
            out.append("\\r")
        elif ord(ch) < 0x20:
            out.append("\\x%02X" % ord(ch))
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


def column_letters(col):
    letters = ""
    while col > 0:
        col, rem = divmod(col - 1, 26)
        letters = chr(65 + rem) + letters
    return letters


def describe(cell, epoch):
    value = cell.value
    if cell.data_type == "e":
        return "error %s" % ERRORS.get(value, "?" + str(value))
    if isinstance(value, bool):
        return "boolean %d" % value
    if isinstance(value, (datetime.datetime, datetime.date, datetime.time, datetime.timedelta)):
        value = to_excel(value, epoch)
    if isinstance(value, (int, float)):
        return "number " + repr(float(value))
    return "text " + quoted(str(value))


def main():
    warnings.simplefilter("ignore")
    for path in sys.argv[1:]:
        print("== " + os.path.basename(path))
        try:
            with open(path, "rb") as f:
                wb = openpyxl.load_workbook(f, data_only=True)
                if not wb.worksheets:
                    print("ERROR no worksheet")
                    continue
                ws = wb.worksheets[0]
                for (row, col) in sorted(ws._cells):
                    cell = ws._cells[(row, col)]
                    if cell.value is None:
                        continue
                    line = "%s%d %s" % (column_letters(col), row, describe(cell, wb.epoch))
                    print(line.encode("utf-8", "backslashreplace").decode("utf-8"))
        except Exception as e:  # any failure of openpyxl: the file is not compared
            print("ERROR " + type(e).__name__ + ": " + str(e).replace("\n", " "))


if __name__ == "__main__":
    main()
