"""Shared pieces of the Hyundai and Rate Difference Finder fixture generators.

A sheet is a dict {(row, col): value} counted from 0, where a value is a str
(text), a float (number), a bool (boolean), an Err (error cell) or None. This
module writes such a sheet as .xlsx (openpyxl) and .xls (xlwt), reads both
files back with openpyxl and xlrd to check that they hold exactly the cells
meant, and holds a plain model of the Hyundai sheet reading and of the rate
comparison that the expected outputs are computed with, written from the rules
of the desk and independent of the C++ code.
"""

import datetime
import math
import os
import sys

import openpyxl
import xlrd
import xlwt
from openpyxl.utils.datetime import CALENDAR_MAC_1904, to_excel

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from golden_form import Err, describe_book, describe_value  # noqa: E402,F401  (the generators take them from here)

ERROR_TEXTS = {0: "#NULL!", 7: "#DIV/0!", 15: "#VALUE!", 23: "#REF!", 29: "#NAME?", 36: "#NUM!", 42: "#N/A"}


# ---------------------------------------------------------------- writing

def write_xlsx(path, cells, date1904=False):
    wb = openpyxl.Workbook()
    if date1904:
        wb.epoch = CALENDAR_MAC_1904
    ws = wb.active
    ws.title = "Rates"
    for (r, c), v in sorted(cells.items()):
        if v is None:
            continue
        cell = ws.cell(row=r + 1, column=c + 1)
        if isinstance(v, Err):
            cell.value = ERROR_TEXTS[v.code]
            cell.data_type = "e"
        else:
            cell.value = v
        if c in (15, 16) and isinstance(v, float) and v >= 1:
            cell.number_format = "yyyy-mm-dd"
    # A second sheet that must never be read: only the first one counts.
    wb.create_sheet("Notes").cell(row=1, column=1, value="POL")
    wb.save(path)


def write_xls(path, cells, date1904=False):
    wb = xlwt.Workbook()
    wb.dates_1904 = date1904
    ws = wb.add_sheet("Rates")
    date_style = xlwt.easyxf(num_format_str="YYYY-MM-DD")
    for (r, c), v in sorted(cells.items()):
        if v is None:
            continue
        if isinstance(v, Err):
            ws.row(r).set_cell_error(c, v.code)
        elif c in (15, 16) and isinstance(v, float) and v >= 1:
            ws.write(r, c, v, date_style)
        else:
            ws.write(r, c, v)
    wb.add_sheet("Notes").write(0, 0, "POL")
    wb.save(path)


def read_back_xlsx(path):
    with open(path, "rb") as f:
        wb = openpyxl.load_workbook(f)
    ws = wb.worksheets[0]
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            v = c.value
            if v is None:
                continue
            if isinstance(v, (datetime.datetime, datetime.date)):
                v = float(to_excel(v, wb.epoch))
            elif c.data_type == "e":
                v = Err({t: k for k, t in ERROR_TEXTS.items()}[v])
            elif isinstance(v, int) and not isinstance(v, bool):
                v = float(v)
            cells[(c.row - 1, c.column - 1)] = v
    return cells


def read_back_xls(path):
    ws = xlrd.open_workbook(path).sheet_by_index(0)
    cells = {}
    for r in range(ws.nrows):
        for c in range(ws.ncols):
            cell = ws.cell(r, c)
            if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                continue
            if cell.ctype == xlrd.XL_CELL_BOOLEAN:
                v = bool(cell.value)
            elif cell.ctype == xlrd.XL_CELL_ERROR:
                v = Err(cell.value)
            elif cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                v = float(cell.value)
            else:
                v = cell.value
            cells[(r, c)] = v
    return cells


def normalised(cells):
    out = {}
    for k, v in cells.items():
        if v is None:
            continue
        if isinstance(v, int) and not isinstance(v, bool):
            v = float(v)
        out[k] = v
    return out


def write_both(folder, stem, cells, date1904=False):
    """Writes folder/stem.xlsx and folder/stem.xls and checks them."""
    cells = normalised(cells)
    write_xlsx("%s/%s.xlsx" % (folder, stem), cells, date1904)
    write_xls("%s/%s.xls" % (folder, stem), cells, date1904)
    for name, back in (("xlsx", read_back_xlsx), ("xls", read_back_xls)):
        got = back("%s/%s.%s" % (folder, stem, name))
        assert got == cells, "%s/%s.%s reads back as\n%r\nnot\n%r" % (folder, stem, name, got, cells)


# ------------------------------------------------------------ the model

class Fails(Exception):
    pass


TEMPLATE = ["Origin", "Dest.", "Via", "Mode", "Curr.", "Carrier Organisation", "Cont/ULD", "Cont.Class",
            "Srv.Lvl.", "Car.Lvl.", "Comm.Code", "Ctrl.Cus.", "Consignor", "Consignee", "Units", "T/Time",
            "Freq.", "Freq.Unit", "Start Date", "Expiry Date", "Contract Number", "Dest.P/C", "Cross-Trade",
            "Is Pub.", "Origin P/C"]

ORIGIN_CODES = [("CNSHA", "CNSGH"), ("CNTAO", "CNQDG"), ("CNDLC", "CNDAL"), ("CNFOC", "CNFZG"),
                ("CNNAH", "CNSHG"), ("CNSWA", "CNSTG"), ("CNXMN", "CNXAM"), ("CNCGO", "CNZGZ")]


def issue(routes, contract="HDMU-AUS-2401"):
    """A small Hyundai sheet for comparison cases: routes (origin, 20', 40', 40'HC,
    via text) from row index 11, closing row at 30."""
    cells = {(0, 1): "HMM RATE SHEET - CHINA TO AUSTRALIA EAST COAST", (2, 1): "S/C NO.", (2, 2): contract,
             (9, 1): "NO.", (9, 2): "POL", (9, 3): "20'", (9, 4): "40'", (9, 5): "40'HC", (9, 10): "ROUTING",
             (30, 1): "REMARKS"}
    for i, (origin, d, e, f, via) in enumerate(routes):
        r = 11 + i
        for col, v in ((1, float(i + 1)), (2, origin), (3, d), (4, e), (5, f), (10, via), (15, 45292.0),
                       (16, 45657.0)):
            if v is not None:
                cells[(r, col)] = v
    return cells


def is_empty(v):
    return v is None or v == ""


def is_text(v):
    return v is None or isinstance(v, str)


def as_number(v):
    if isinstance(v, Err):
        return float(v.code)
    return float(v)


def values_equal(a, b):
    """Cell values: identical text, numeric kinds as numbers, never text with a number."""
    if is_text(a) != is_text(b):
        return False
    if is_text(a):
        return (a or "") == (b or "")
    return as_number(a) == as_number(b)


def date_text(v, date1904):
    if is_text(v):
        raise Fails("date text of text")
    x = as_number(v)
    if not math.isfinite(x) or x < 1:
        raise Fails("no date text")
    days = int(math.floor(x))
    if date1904:
        day = datetime.date(1904, 1, 1) + datetime.timedelta(days=days)
    else:
        assert days >= 61, "the model knows only serials from 1 March 1900 on"
        day = datetime.date(1899, 12, 30) + datetime.timedelta(days=days)
    return day.isoformat()


def read_hyundai(cells, date1904, mapped):
    """The Filled and CubicValues books ({(row, col): (value, red)}), routes and line count."""
    cells = normalised(cells)
    rows = 1 + max((r for r, _ in cells), default=-1)
    cols = 1 + max((c for _, c in cells), default=-1)

    def at(r, c):
        if r >= rows or c >= cols:
            raise Fails("outside")
        return cells.get((r, c))

    contract, have_contract, pol_row = None, False, None
    for r in range(rows):
        for c in range(cols):
            v = at(r, c)
            if v == "S/C NO.":
                contract, have_contract = at(r, c + 1), True
            if v == "POL":
                pol_row = r
                break
    if pol_row is None:
        raise Fails("no POL")
    closing = None
    if cols > 2:
        for r in range(16, rows):
            if not is_empty(at(r, 1)) and is_empty(at(r, 2)):
                closing = r
                break
    if closing is None:
        raise Fails("no closing row")
    start, end = pol_row + 2, closing - 1

    filled = {(1, c + 1): (name, False) for c, name in enumerate(TEMPLATE)}
    cubic = {}
    routes = 0
    for r in range(start, end):
        if is_empty(at(r, 2)) or is_empty(at(r, 3)):
            continue
        if not have_contract:
            raise Fails("no contract")
        via = at(r, 10)
        if not isinstance(via, str) or not via.split():
            raise Fails("no via word")
        via = via.split()[-1]
        start_date, expiry = date_text(at(r, 15), date1904), date_text(at(r, 16), date1904)
        sheet_origin = at(r, 2)
        origin = sheet_origin
        if mapped and isinstance(sheet_origin, str):
            origin = dict(ORIGIN_CODES).get(sheet_origin, sheet_origin)
        for k, (rate_col, filled_cont, cubic_cont) in enumerate(((3, "20Gp", "20Gp"), (4, "40Gp", "40Gp"),
                                                                  (5, "40Hc", "40HC"))):
            line = 3 * routes + k
            row = {1: origin, 2: "AUEC", 3: via, 4: "SEA", 5: "USD", 7: filled_cont, 8: "N", 9: "STD",
                   19: start_date, 20: expiry, 21: contract}
            for col, v in row.items():
                filled[(line + 2, col)] = (v, False)
            cubic[(line + 1, 1)] = (at(r, rate_col), False)
            cubic[(line + 1, 2)] = (sheet_origin, False)
            cubic[(line + 1, 3)] = (cubic_cont, False)
        routes += 1
    return filled, cubic, routes, 3 * (end - start - 1)


def compare(old, new):
    """The pairwise walk over two read conversions; changes the old one, gives the entries."""
    old_filled, old_cubic, old_routes = old[0], old[1], old[2]
    new_filled, new_cubic, new_routes = new[0], new[1], new[2]

    def line(filled, cubic, n):
        get = lambda book, r, c: book.get((r, c), (None, False))[0]
        return (get(filled, n + 1, 1), get(filled, n + 1, 2), get(filled, n + 1, 7)), get(cubic, n, 1)

    entries = []
    for a in range(1, 3 * old_routes + 1):
        key_a, _ = line(old_filled, old_cubic, a)
        for b in range(1, 3 * new_routes + 1):
            key_b, rate_b = line(new_filled, new_cubic, b)
            rate_a = old_cubic.get((a, 1), (None, False))[0]
            if all(values_equal(x, y) for x, y in zip(key_a, key_b)) and not values_equal(rate_a, rate_b):
                entries.append(key_a + (rate_a, rate_b))
                old_cubic[(a, 1)] = (rate_b, True)
                origin = old_filled[(a + 1, 1)][0]
                old_filled[(a + 1, 1)] = (origin, True)
    return entries
