"""Writing HSUD rate sheets and port tables, and a plain model of the HSUD
conversion that the expected outputs are computed with.

A sheet is a dict {(row, col): value} counted from 0, as in the Hyundai
fixture (whose reading back, normalising and golden text form are reused): a
str (text), a float (number), a bool (boolean), an Err (error cell) or None.
The model is written from the rules of the rate desk, not from the C++ code.
"""

import os
import sys

import openpyxl
import xlwt
from openpyxl.styles import PatternFill

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "hyundai"))
from hyundai_fixture import (ERROR_TEXTS, TEMPLATE, Err, describe_book, normalised,  # noqa: E402
                             read_back_xls, read_back_xlsx)
from golden_form import cell_ref, number_text  # noqa: E402  (on the path through hyundai_fixture)

# ---------------------------------------------------------------- writing

def write_xlsx(path, cells, date_cells):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "HSUD"
    for (r, c), v in sorted(cells.items()):
        cell = ws.cell(row=r + 1, column=c + 1)
        if isinstance(v, Err):
            cell.value = ERROR_TEXTS[v.code]
            cell.data_type = "e"
        else:
            cell.value = v
        if (r, c) in date_cells:
            cell.number_format = "dd/mm/yyyy"
    # A second sheet that must never be read: only the first one counts.
    notes = wb.create_sheet("Notes")
    notes["A1"], notes["B1"] = "POL", "Agr. Eff. Date"
    wb.save(path)


def write_xls(path, cells, date_cells):
    wb = xlwt.Workbook()
    ws = wb.add_sheet("HSUD")
    date_style = xlwt.easyxf(num_format_str="DD/MM/YYYY")
    for (r, c), v in sorted(cells.items()):
        if isinstance(v, Err):
            ws.row(r).set_cell_error(c, v.code)
        elif (r, c) in date_cells:
            ws.write(r, c, v, date_style)
        else:
            ws.write(r, c, v)
    notes = wb.add_sheet("Notes")
    notes.write(0, 0, "POL")
    notes.write(0, 1, "Agr. Eff. Date")
    wb.save(path)


def write_both(folder, stem, cells, date_cells=()):
    """Writes folder/stem.xlsx and folder/stem.xls (date_cells formatted as
    dates) and checks that both read back as exactly these cells."""
    cells = normalised(cells)
    assert all(v != "" for v in cells.values()), "xlwt cannot write the empty text"
    write_xlsx("%s/%s.xlsx" % (folder, stem), cells, set(date_cells))
    write_xls("%s/%s.xls" % (folder, stem), cells, set(date_cells))
    for name, back in (("xlsx", read_back_xlsx), ("xls", read_back_xls)):
        got = back("%s/%s.%s" % (folder, stem, name))
        assert got == cells, "%s/%s.%s reads back as\n%r\nnot\n%r" % (folder, stem, name, got, cells)


def write_table(path, rows):
    """A port table: rows of (code, name) from Excel row 1, code in A, name in
    E, with filler in B to D and F that the table never reads."""
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Ports"
    for r, (code, name) in enumerate(rows, start=1):
        ws.cell(row=r, column=1, value=code)
        ws.cell(row=r, column=2, value="Country" if r == 1 else "--")
        ws.cell(row=r, column=5, value=name)
        ws.cell(row=r, column=6, value="Busan" if r > 1 else "Remarks")
    # A fill that is not the point of the table.
    ws["A1"].fill = PatternFill("solid", fgColor="FFCCCCCC")
    wb.save(path)
    back = read_back_xlsx(path)
    for r, (code, name) in enumerate(rows):
        assert back.get((r, 0)) == normalised({0: code}).get(0), path
        assert back.get((r, 4)) == name, path


# ------------------------------------------------------------ the model

class Fails(Exception):
    """The conversion fails; the argument is what its reason must name."""


# Unicode's White_Space characters.
WHITE_SPACE = set("\t\n\x0b\x0c\r \x85\xa0\u1680\u2028\u2029\u202f\u205f\u3000")
WHITE_SPACE |= {chr(c) for c in range(0x2000, 0x200B)}


def trimmed(name):
    start, end = 0, len(name)
    while start < end and name[start] in WHITE_SPACE:
        start += 1
    while end > start and name[end - 1] in WHITE_SPACE:
        end -= 1
    return name[start:end]


def location_names(text):
    """The names of a location text, walked one character at a time."""
    names, current = [], ""
    for ch in text:
        if ch == "(":
            names.append(trimmed(current))
            return names
        if ch == ":":
            current = ""
        elif ch == ",":
            names.append(trimmed(current))
            current = ""
        else:
            current += ch
    return names  # the name after the last "," is never taken


def destination_map(codes, names, location):
    """(entries, mismatch) of a location text against the table's lists."""
    entries = []
    for name in location_names(location):
        for code, lookup in zip(codes, names):
            if isinstance(lookup, str) and lookup == name:
                entries.append(code)
                break
        else:
            return entries + [location], True
    return entries, False


def hsud_table(cells):
    """(codes, names) of a port table with the HSUD lookup names."""
    cells = normalised(cells)
    rows = 1 + max((r for r, _ in cells), default=-1)
    cols = 1 + max((c for _, c in cells), default=-1)
    if rows > 0 and cols < 5:
        raise Fails("column E")
    codes, names = [], []
    for r in range(rows):
        codes.append(cells.get((r, 0)))
        name = cells.get((r, 4)) or ""
        if not isinstance(name, str):
            raise Fails("E%d" % (r + 1))
        names.append(name.split(",")[0])
    return codes, names


def cell_text(v):
    if v is None:
        return ""
    if isinstance(v, str):
        return v
    if isinstance(v, bool):
        return "1" if v else "0"
    if isinstance(v, Err):
        return str(v.code)
    return number_text(v)  # as the golden form writes numbers: exponent form below 1e-4 and from 1e16


def warning_text(pod, pol):
    if pod and pol:
        return "%d POD mismatches and %d POL mismatches found" % (pod, pol)
    if pod:
        return "%d POD mismatches found" % pod
    if pol:
        return "%d POL mismatches found" % pol
    return None


POL_COL, POD_COL, SIZE_COL, TYPE_COL, RATE_COL = 7, 12, 17, 18, 29


def convert_hsud(cells, table):
    """The Filled and CubicValues books ({(row, col): (value, red)} from 1)
    and the counts (lines, POL mismatches, POD mismatches); raises Fails."""
    codes, names = table
    cells = normalised(cells)
    rows = 1 + max((r for r, _ in cells), default=-1)
    cols = 1 + max((c for _, c in cells), default=-1)

    def at(r, c):
        if r >= rows or c >= cols:
            raise Fails(cell_ref(r, c))
        return cells.get((r, c))

    def is_label(v, label):
        return isinstance(v, str) and v == label

    pol_row = None
    for r in range(rows):
        for c in range(cols):
            if is_label(at(r, c), "POL"):
                pol_row = r
                break
    validity = None
    for r in range(rows):
        for c in range(cols):
            if is_label(at(r, c), "Agr. Eff. Date"):
                if c + 1 >= cols or r + 1 >= rows:
                    raise Fails(cell_ref(r, c))
                validity = (at(r, c + 1), at(r + 1, c + 1))
                break
    if pol_row is None:
        raise Fails('"POL"')

    def port_text(r, c):
        v = at(r, c)
        if v is not None and not isinstance(v, str):
            raise Fails(cell_ref(r, c))
        return v or ""

    filled = {(1, c + 1): (name, False) for c, name in enumerate(TEMPLATE)}
    cubic = {}
    n = pol_count = pod_count = 0
    for r in range(pol_row + 3, rows):
        pol, pol_red = destination_map(codes, names, port_text(r, POL_COL) + "(")
        pod_text = port_text(r, POD_COL)
        # An empty POD cell names no destination; any other text is closed as
        # the POL text is, so that its last name counts.
        pod, pod_red = ([], False) if pod_text == "" else destination_map(codes, names, pod_text + "(")
        for origin in pol:
            for dest in pod:
                if validity is None:
                    raise Fails("row %d" % (r + 1))
                container = cell_text(at(r, SIZE_COL)) + cell_text(at(r, TYPE_COL))
                rate = at(r, RATE_COL)
                line = {1: (origin, pol_red), 2: (dest, pod_red), 4: ("SEA", False), 5: ("USD", False),
                        7: (container, False), 8: ("N", False), 9: ("STD", False),
                        19: (validity[0], False), 20: (validity[1], False)}
                for col, cell in line.items():
                    filled[(n + 2, col)] = cell
                for col, cell in {1: (rate, False), 2: (container, False), 3: (origin, pol_red),
                                  4: (dest, pod_red)}.items():
                    cubic[(n + 1, col)] = cell
                n += 1
                pol_count += pol_red
                pod_count += pod_red
    return filled, cubic, (n, pol_count, pod_count)
