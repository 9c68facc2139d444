#!/usr/bin/python3
"""Writes the OOCL test workbooks and the expected cells of their conversions.

Run with Debian's /usr/bin/python3 (python3-openpyxl, python3-xlwt) from any
folder; the files land beside this script. The expected cells are worked out
here by hand, line by line, in a compact form that is expanded into the golden
text form of the tests (one cell a line).
"""
import os
import shutil
import sys

import openpyxl
import openpyxl.cell.cell
import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from golden_form import describe_book  # noqa: E402

GOLDEN = os.path.join(HERE, "golden")
TABLES = os.path.join(HERE, "port_tables")

TEMPLATE = ["Origin", "Dest.", "Via", "Mode", "Curr.", "Carrier Organisation", "Cont/ULD",
            "Cont.Class", "Srv.Lvl.", "Car.Lvl.", "Comm.Code", "Ctrl.Cus.", "Consignor",
            "Consignee", "Units", "T/Time", "Freq.", "Freq.Unit", "Start Date", "Expiry Date",
            "Contract Number", "Dest.P/C", "Cross-Trade", "Is Pub.", "Origin P/C"]
CONTAINERS = ["20Gp", "40Gp", "40Hc"]
HEADER = {"B": "Origin", "C": "Destination", "D": "20GP", "E": "40GP", "F": "40HC",
          "G": "Remark", "H": "Service", "I": "Validity"}
MARCH = "01/03/24 - 31/03/24"
MARCH_PAIR = ("01-03-2024", "31-03-2024")
NZ5 = ["NZAKL", "NZLYT", "NZNPR", "NZWLG", "NZTRG"]
FW_OPEN, FW_CLOSE = "\uff08", "\uff09"


# ---- the expected cells -----------------------------------------------------

def expected_books(combinations):
    """combinations: (pol, pod, (start, expiry), (r20, r40, r40hc), pol_red, pod_red).
    Gives the golden texts of the Filled and CubicValues books."""
    filled = {(1, c + 1): (name, False) for c, name in enumerate(TEMPLATE)}
    cubic = {}
    for n, (pol, pod, (start, expiry), rates, pol_red, pod_red) in enumerate(combinations):
        for k, container in enumerate(CONTAINERS):
            line = 3 * n + k
            f = {1: (pol, pol_red), 2: (pod, pod_red), 4: ("SEA", False), 5: ("USD", False),
                 6: ("OOCL_WW", False), 7: (container, False), 8: ("N", False), 9: ("STD", False),
                 11: ("GEN", False), 19: (start, False)}
            if expiry is not None:
                f[20] = (expiry, False)
            filled.update({(line + 2, col): cell for col, cell in f.items()})
            cubic.update({(line + 1, col): cell for col, cell in
                          {1: (rates[k], False), 2: (container, False), 3: (pol, pol_red), 4: (pod, pod_red)}.items()})
    return describe_book(filled), describe_book(cubic)


def line(pol, pod, validity, rates, pol_red=False, pod_red=False):
    return (pol, pod, validity, rates, pol_red, pod_red)


# ---- workbooks --------------------------------------------------------------

def write_sheet(ws, rows, merges=(), covered=None):
    """covered: values for cells inside a merged range below its top-left cell.
    Excel keeps only the top-left value when a user merges, but files made by
    other programs carry such values; openpyxl clears them on merging, so they
    are put back as plain cells afterwards."""
    for r, cells in rows.items():
        for letter, value in cells.items():
            ws[letter + str(r)] = value
    for ref in merges:
        ws.merge_cells(ref)
    for ref, value in (covered or {}).items():
        cell = openpyxl.cell.cell.Cell(ws, row=int(ref[1:]), column=ord(ref[0]) - ord("A") + 1, value=value)
        ws._cells[(cell.row, cell.column)] = cell


def rate_row(origin, destination, rates, validity=MARCH):
    row = {"C": destination, "D": rates[0], "E": rates[1], "F": rates[2], "I": validity}
    if origin is not None:
        row["B"] = origin
    return {k: v for k, v in row.items() if v is not None}


def write_case(name, rows, merges=(), combinations=None, result=None, first_sheet="SB Rates",
               merged_sheet=None, covered=None):
    folder = os.path.join(GOLDEN, name)
    os.makedirs(folder, exist_ok=True)
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = first_sheet
    if merged_sheet is None:
        write_sheet(ws, rows, merges, covered)
    else:
        write_sheet(ws, rows)
        write_sheet(wb.create_sheet(merged_sheet), {}, merges)
    wb.save(os.path.join(folder, "input.xlsx"))
    if combinations is not None:
        filled, cubic = expected_books(combinations)
        with open(os.path.join(folder, "check_filled.txt"), "w") as f:
            f.write(filled)
        with open(os.path.join(folder, "check_cubic.txt"), "w") as f:
            f.write(cubic)
    with open(os.path.join(folder, "check.txt"), "w") as f:
        f.write("open Select OOCL excel file @ /\n" + result)


def summary(name, combinations, pol, pod):
    lines = []
    if pod > 0 and pol > 0:
        lines.append("warning Warning: %d POD mismatches and %d POL mismatches found" % (pod, pol))
    elif pod > 0:
        lines.append("warning Warning: %d POD mismatches found" % pod)
    elif pol > 0:
        lines.append("warning Warning: %d POL mismatches found" % pol)
    lines.append("information Process Status: Process Completed")
    lines.append("summary %s %d %d %d" % (name, combinations - 3, pol, pod))
    return "\n".join(lines) + "\n"


def closing(row=17):
    return {row: {"B": "Remarks: rates subject to GRI"}}


def port_codes():
    wb = openpyxl.Workbook()
    ws = wb.active
    rows = [
        ("Code", "Country", "Region", "Type", "Port Name"),  # a heading row takes part
        ("CNSHA", "CN", "Asia", "Sea", "SHANGHAI"),
        ("CNNGB", "CN", "Asia", "Sea", "NINGBO"),
        ("CNXMN", "CN", "Asia", "Sea", "XIAMEN"),
        ("XXDUP", "CN", "Asia", "Sea", "SHANGHAI"),           # the upper row wins
        (4001, "XX", "Asia", "Sea", "NUMERIC"),               # a code written as a number
        ("HKHKG", "HK", "Asia", "Sea", "HONG KONG"),
        ("TWKHH", "TW", "Asia", "Sea", "KAOHSIUNG, TAIWAN"),
        ("XXLOW", "CN", "Asia", "Sea", "shanghai"),           # never found: keys are upper-cased
        ("XXNUM", "XX", "Asia", "Sea", 7),                    # a number never equals a key
    ]
    for row in rows:
        ws.append(row)
    wb.save(os.path.join(HERE, "port_codes.xlsx"))


def port_table_variants():
    os.makedirs(TABLES, exist_ok=True)
    # Column A to D only: there is no column E to read names from.
    wb = openpyxl.Workbook()
    for row in [("Code", "Country", "Region", "Type"), ("CNSHA", "CN", "Asia", "Sea")]:
        wb.active.append(row)
    wb.save(os.path.join(TABLES, "four_columns.xlsx"))
    # An empty first sheet: two empty lists.
    openpyxl.Workbook().save(os.path.join(TABLES, "empty.xlsx"))
    # Names with a comma and an empty row inside, for the HSUD names.
    wb = openpyxl.Workbook()
    for row in [("CNSHA", None, None, None, "SHANGHAI, CHINA"),
                ("KRPUS", None, None, None, "BUSAN ,KOREA"),
                (),
                ("CNNGB", None, None, None, "NINGBO")]:
        wb.active.append(row)
    wb.save(os.path.join(TABLES, "commas.xlsx"))
    # A date in column E fails an HSUD load.
    wb = openpyxl.Workbook()
    wb.active.append(("CNSHA", None, None, None, "SHANGHAI"))
    wb.active.append(("CNNGB", None, None, None, 45352))
    wb.save(os.path.join(TABLES, "number_name.xlsx"))


# ---- the golden cases -------------------------------------------------------

def origin_ranges():
    rows = {1: {"A": "OOCL SB rates Q1"}, 3: HEADER,
            4: rate_row(None, "Adl", (100, 200, 210)),          # above the first origin
            5: rate_row(None, "Fre", (100, 200, 210)),
            6: rate_row("Shanghai", "Adl", (1000, 1800, 1900)),  # top of B6:B9
            7: rate_row(None, "Fre", (1010, 1810, 1910)),
            8: rate_row(None, "Adl & Fre", (1020, 1820, None)),  # no 40HC rate
            9: rate_row(None, "Wel", (0, 1830, 1930), "TBA"),    # the bottom row, a zero rate
            10: dict(HEADER),                                    # a repeated header row
            11: rate_row(None, "Bne, Syd & Melb", (1100, 2000, 2100), "1/4/24 - 30/4/24"),
            12: {"B": "Ningbo", "D": 5},                         # no destination: not a data row
            13: rate_row(None, "Adl", (1200, 2200, "N/A")),
            14: rate_row(None, "Adl", (1300, 2300, 2400)),       # top of B14:B16, empty
            15: rate_row(None, "Fre", (1310, 2310, 2410)),       # B15 "Xiamen", covered below
            16: rate_row(None, "Wel", (1320, 2320, 2420)),
            17: rate_row(None, "Adl", (1400, 2400, 2500)),       # under A17:A18 and BA17:BB18 only
            18: rate_row(None, "Fre", (1410, 2410, 2510)),
            20: {"B": "Remarks:"},
            21: rate_row("Shanghai", "Adl", (9999, 9999, 9999))}  # below the closing row
    merges = ["B6:B9", "A17:A18", "B14:B16", "BA17:BB18"]
    april = ("01-04-2024", "30-04-2024")
    combos = [
        line("CNSHA", "AUADL", MARCH_PAIR, (1000, 1800, 1900)),
        line("CNSHA", "AUFRE", MARCH_PAIR, (1010, 1810, 1910)),
        line("CNSHA", "AUADL", MARCH_PAIR, (1020, 1820, None)),
        line("CNSHA", "AUFRE", MARCH_PAIR, (1020, 1820, None)),
        line("CNSHA", "NZWLG", ("TBA", None), (0, 1830, 1930)),
        line("CNSHA", "AUEC", april, (1100, 2000, 2100)),
        line("CNSHA", "AUADL", MARCH_PAIR, (1200, 2200, "N/A")),
        line("CNXMN", "AUADL", MARCH_PAIR, (1300, 2300, 2400)),
        line("CNXMN", "AUFRE", MARCH_PAIR, (1310, 2310, 2410)),
        line("CNXMN", "NZWLG", MARCH_PAIR, (1320, 2320, 2420)),
        line("CNXMN", "AUADL", MARCH_PAIR, (1400, 2400, 2500)),
        line("CNXMN", "AUFRE", MARCH_PAIR, (1410, 2410, 2510)),
    ]
    write_case("origin_ranges", rows, merges, combos, summary("origin_ranges", len(combos), 0, 0),
               covered={"B15": "Xiamen"})


def two_ports_five_codes():
    rows = {3: HEADER,
            4: rate_row("Shanghai / Ningbo", "Akl, Lyt, Npr & Trg(CNS)", (1500, 2500, 2600), "15/1/24 - 14/2/24"),
            **closing()}
    validity = ("15-01-2024", "14-02-2024")
    combos = [line(pol, pod, validity, (1500, 2500, 2600)) for pol in ["CNSHA", "CNNGB"] for pod in NZ5]
    write_case("two_ports_five_codes", rows, (), combos, summary("two_ports_five_codes", len(combos), 0, 0))


def mismatches():
    rows = {3: HEADER,
            4: rate_row("Shanghai/Atlantis", "Adl", (100, 200, 300)),
            5: rate_row(None, "Sydney", (110, 210, 310)),
            6: rate_row("Ningbo", "Adl & Fre", (120, 220, 320)),
            7: rate_row("Xiamen", "Adl & Fre ", (130, 230, 330)),
            8: rate_row(12345, "Wel", (140, 240, 340)),
            9: rate_row("Hong Kong/Kaohsiung, Taiwan", 5, (150, 250, 350)),
            10: rate_row("Numeric", "Akl, Lyt, Npr & Trg" + FW_OPEN + "NZS" + FW_CLOSE, (160, 260, 360)),
            **closing()}
    v = MARCH_PAIR
    combos = [
        line("Shanghai/Atlantis", "AUADL", v, (100, 200, 300), pol_red=True),
        line("Shanghai/Atlantis", "Sydney", v, (110, 210, 310), pol_red=True, pod_red=True),
        line("CNNGB", "AUADL", v, (120, 220, 320)),
        line("CNNGB", "AUFRE", v, (120, 220, 320)),
        line("CNXMN", "Adl & Fre ", v, (130, 230, 330), pod_red=True),
        line("12345.0", "NZWLG", v, (140, 240, 340), pol_red=True),
        line("HKHKG", "5.0", v, (150, 250, 350), pod_red=True),
        line("TWKHH", "5.0", v, (150, 250, 350), pod_red=True),
    ] + [line(4001, pod, v, (160, 260, 360)) for pod in ["NZAKL", "NZLYT", "NZNPR", "NZTRG"]]
    write_case("mismatches", rows, (), combos, summary("mismatches", len(combos), 9, 12))


def line_break_in_destination():
    # An unknown destination is kept as written, line break and tab included:
    # the golden text escapes them ("\\n", "\\t"), one cell a line.
    rows = {3: HEADER, 4: rate_row("Ningbo", "Adl\nFre\t", (100, 200, 300)), **closing()}
    combos = [line("CNNGB", "Adl\nFre\t", MARCH_PAIR, (100, 200, 300), pod_red=True)]
    write_case("line_break_in_destination", rows, (), combos,
               summary("line_break_in_destination", len(combos), 0, 3))


def no_data_rows():
    rows = {3: HEADER, 5: {"B": "Note", "D": 5}, **closing()}
    write_case("no_data_rows", rows, (), [], summary("no_data_rows", 0, 0, 0))


def closing_before_header():
    rows = {17: {"B": "Remarks:"}, 20: HEADER,
            21: rate_row("Shanghai", "Adl", (100, 200, 300)), **closing(25)}
    write_case("closing_before_header", rows, (), [], summary("closing_before_header", 0, 0, 0))


def sb_rates_second_sheet():
    # The merged ranges of "SB Rates" apply to the rows of the first sheet.
    rows = {3: HEADER,
            4: rate_row("Ningbo", "Adl", (100, 200, 300)),
            5: rate_row("Xiamen", "Fre", (110, 210, 310)),
            6: rate_row(None, "Wel", (120, 220, 320)),
            **closing()}
    combos = [line("CNNGB", "AUADL", MARCH_PAIR, (100, 200, 300)),
              line("CNXMN", "AUFRE", MARCH_PAIR, (110, 210, 310)),
              line("CNNGB", "NZWLG", MARCH_PAIR, (120, 220, 320))]
    write_case("sb_rates_second_sheet", rows, ["B4:B6"], combos,
               summary("sb_rates_second_sheet", len(combos), 0, 0), first_sheet="Rates", merged_sheet="SB Rates")


def failures():
    write_case("no_header", {3: {"B": "Port of Loading", "C": "Destination", "D": "20GP"},
                             4: rate_row("Shanghai", "Adl", (100, 200, 300)), **closing()},
               result="failure SheetError\n")
    write_case("sixteen_rows", {3: HEADER, 4: rate_row("Shanghai", "Adl", (100, 200, 300)),
                                16: {"B": "Remarks:"}},
               result="failure SheetError\n")
    write_case("range_without_origin", {3: HEADER, 4: rate_row("Shanghai", "Adl", (100, 200, 300)),
                                        6: rate_row(None, "Adl", (100, 200, 300)), **closing()},
               merges=["B6:B8"], result="failure SheetError\n")
    write_case("range_below_last_row", {3: HEADER, 4: rate_row("Shanghai", "Adl", (100, 200, 300)),
                                        **closing()},
               merges=["B30:B40"], result="failure SheetError\n")
    write_case("no_sb_rates_sheet", {3: HEADER, 4: rate_row("Shanghai", "Adl", (100, 200, 300)),
                                     **closing()},
               first_sheet="Rates", result="failure OpenError\n")
    # Columns A to F only: the validity in column I lies outside the sheet.
    write_case("no_validity_column", {3: {"B": "Origin", "C": "Destination", "D": "20GP", "E": "40GP", "F": "40HC"},
                                      4: {"B": "Shanghai", "C": "Adl", "D": 100, "E": 200, "F": 300},
                                      **closing()},
               result="failure SheetError\n")


def legacy_xls():
    """An OOCL sheet saved as .xls: header and closing row present, no merged ranges to read."""
    wb = xlwt.Workbook()
    ws = wb.add_sheet("SB Rates")
    for col, name in enumerate(["", "Origin", "Destination", "20GP", "40GP", "40HC", "", "", "Validity"]):
        if name:
            ws.write(2, col, name)
    for col, value in enumerate(["", "Shanghai", "Adl", 100, 200, 300, "", "", MARCH]):
        if value != "":
            ws.write(3, col, value)
    ws.write(16, 1, "Remarks:")
    wb.save(os.path.join(HERE, "legacy.xls"))


def main():
    shutil.rmtree(GOLDEN, ignore_errors=True)
    port_codes()
    port_table_variants()
    origin_ranges()
    two_ports_five_codes()
    mismatches()
    line_break_in_destination()
    no_data_rows()
    closing_before_header()
    sb_rates_second_sheet()
    failures()
    legacy_xls()


if __name__ == "__main__":
    main()
