#!/usr/bin/python3
"""Writes seeds/: golden workbooks that reach what the shared corpus rarely
does: a formula's text result run on into CONTINUE, a workbook stream in the
mini stream, 16-bit and rich shared strings, a chart inside a worksheet, the
1904 date system, and the bare record streams of Excel 2.x, 3.0 and 4.0
worksheets."""

import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
GOLDEN = os.path.join(HERE, "..", "..", "xls", "golden")
CASES = ["formula_results", "numbers_and_mulrk", "rich_text_and_unicode", "sheet_with_chart", "date_1904",
         "biff2_worksheet", "biff3_worksheet", "biff4_worksheet"]

os.makedirs(os.path.join(HERE, "seeds"), exist_ok=True)
for name in CASES:
    shutil.copyfile(os.path.join(GOLDEN, name, "input.xls"), os.path.join(HERE, "seeds", name + ".xls"))
