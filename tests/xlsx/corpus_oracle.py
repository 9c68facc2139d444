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

from golden_form import column_letters, number_text, quoted  # tests/support, on PYTHONPATH

sheet_reader.from_excel = lambda value, *args, **kwargs: value

ERRORS = {"#NULL!": 0, "#DIV/0!": 7, "#VALUE!": 15, "#REF!": 23, "#NAME?": 29, "#NUM!": 36, "#N/A": 42}


def describe(cell, epoch):
    value = cell.value
    if cell.data_type == "e":
        return "error %s" % ERRORS.get(value, "?" + str(value))
    if isinstance(value, bool):
        return "boolean %d" % value
    if isinstance(value, (datetime.datetime, datetime.date, datetime.time, datetime.timedelta)):
        value = to_excel(value, epoch)
    if isinstance(value, (int, float)):
        return "number " + number_text(value)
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
