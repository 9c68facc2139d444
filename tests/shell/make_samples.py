#!/usr/bin/python3
"""Writes the sample workbooks of samples/, a sheet for every job: two issues
of a Hyundai rate sheet (March converts cleanly; April changes, adds and
drops routes, for the Rate Difference Finder), an OOCL rate sheet with a few
ports that the tables lack, an HSUD rate sheet with one destination the port
table lacks, a column of rates to feed, and a small port-code table for the
working directory.

    /usr/bin/python3 tests/shell/make_samples.py samples
"""
import datetime
import sys
from pathlib import Path

import openpyxl
from openpyxl.styles import Alignment, Font, PatternFill

HEADER_FILL = PatternFill("solid", fgColor="FF1F4E78")
HEADER_FONT = Font(bold=True, color="FFFFFFFF")


def titled_sheet(title, banner):
    """A new workbook and its one sheet, named title, with banner in large bold at A1."""
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = title
    sheet["A1"] = banner
    sheet["A1"].font = Font(bold=True, size=14)
    return book, sheet


def heading_row(sheet, row, heading, centred=False):
    """heading: column letter -> text, written white on blue in that row."""
    for col, text in heading.items():
        cell = sheet[f"{col}{row}"]
        cell.value = text
        cell.fill = HEADER_FILL
        cell.font = HEADER_FONT
        if centred:
            cell.alignment = Alignment(horizontal="center")

# Routes of the sample sheet: origin code, 20', 40', 40'HC, via text.
ROUTES = [
    ("CNSHA", 1150, 1850, 1850, "SHANGHAI VIA BUSAN"),
    ("CNNGB", 1175, 1900, 1900, "NINGBO VIA BUSAN"),
    ("CNTAO", 1225, 1975, 1975, "QINGDAO VIA\tGWANGYANG"),
    None,  # the "SOUTH CHINA" sub-heading
    ("CNXMN", 1300, 2050, 2050, "XIAMEN VIA KAOHSIUNG"),
    ("HKHKG", 1080, 1725, 1725, "HONG KONG DIRECT"),
    ("KRPUS", 950, 1600, 1650.5, "BUSAN"),
]

# The April issue: Shanghai and Qingdao rates changed, Ningbo dropped,
# Dalian added.
ROUTES_APRIL = [
    ("CNSHA", 1200, 1850, 1900, "SHANGHAI VIA BUSAN"),
    ("CNTAO", 1225, 2025, 2025, "QINGDAO VIA\tGWANGYANG"),
    ("CNDLC", 1275, 2000, 2000, "DALIAN VIA BUSAN"),
    None,
    ("CNXMN", 1300, 2050, 2050, "XIAMEN VIA KAOHSIUNG"),
    ("HKHKG", 1080, 1725, 1725, "HONG KONG DIRECT"),
    ("KRPUS", 950, 1600, 1650.5, "BUSAN"),
]


def date_cell(sheet, ref, day):
    sheet[ref] = day
    sheet[ref].number_format = "yyyy-mm-dd"


def hyundai_sheet(path, routes, start, expiry):
    book, sheet = titled_sheet("AUEC Rates", "HYUNDAI MERCHANT MARINE - RATE SHEET")
    sheet["A3"] = "S/C NO."
    sheet["B3"] = "HDMU-AUEC-24-0117"
    sheet["A4"] = "Trade"
    sheet["B4"] = "Far East Asia to Australia East Coast"
    sheet["A5"] = "Commodity"
    sheet["B5"] = "FAK (freight all kinds)"

    heading = {"B": "No.", "C": "POL", "D": "20'", "E": "40'", "F": "40'HC", "G": "POD", "K": "VIA",
               "P": "EFFECTIVE", "Q": "EXPIRY"}
    heading_row(sheet, 8, heading, centred=True)
    for col in "DEF":
        sheet[f"{col}9"] = "USD"

    row = 10
    number = 1
    for route in routes:
        if route is None:
            sheet[f"C{row}"] = "SOUTH CHINA"
            sheet[f"C{row}"].font = Font(bold=True, italic=True)
        else:
            origin, twenty, forty, high_cube, via = route
            sheet[f"B{row}"] = number
            sheet[f"C{row}"] = origin
            sheet[f"D{row}"] = twenty
            sheet[f"E{row}"] = forty
            sheet[f"F{row}"] = high_cube
            sheet[f"G{row}"] = "AUSYD/AUMEL/AUBNE"
            sheet[f"K{row}"] = via
            date_cell(sheet, f"P{row}", start)
            date_cell(sheet, f"Q{row}", expiry)
            number += 1
        row += 1
    # Row 17 stays blank; row 18 closes the table (column B filled, C empty).
    sheet["B18"] = "REMARKS: rates subject to GRI and local charges at both ends."
    sheet["B19"] = "Issued by the Hyundai AU desk."
    for col, width in {"A": 12, "B": 6, "C": 14, "K": 26, "P": 12, "Q": 12}.items():
        sheet.column_dimensions[col].width = width
    book.save(path)


# Rows of the sample HSUD sheet: POL text, POD text, size, type, rate.
HSUD_ROWS = [
    ("SHANGHAI, NINGBO", "SYDNEY, MELBOURNE (via BUSAN)", "20", "GP", 1180),
    ("SHANGHAI, NINGBO", "SYDNEY, MELBOURNE (via BUSAN)", "40", "GP", 1920),
    ("SHANGHAI, NINGBO", "SYDNEY, MELBOURNE (via BUSAN)", "40", "HC", 1920),
    ("North China: QINGDAO", "BRISBANE", "20", "GP", 1240),
    ("North China: QINGDAO", "BRISBANE", "40", "HC", 1990),
    ("BUSAN", "FREMANTLE, ADELAIDE", "40", "HC", 2150.5),
]


def hsud_sheet(path):
    book, sheet = titled_sheet("Tariff", "HSUD - ASIA TO AUSTRALIA SERVICE CONTRACT RATES")
    sheet["A3"] = "Agr. Eff. Date"
    date_cell(sheet, "B3", datetime.datetime(2024, 4, 1))
    sheet["A4"] = "Agr. Exp. Date"
    date_cell(sheet, "B4", datetime.datetime(2024, 6, 30))

    heading = {"B": "Trade", "H": "POL", "M": "POD", "R": "Size", "S": "Type", "AD": "Rate"}
    heading_row(sheet, 7, heading)
    sheet["H8"] = "Port of loading"
    sheet["M8"] = "Port of discharge"
    sheet["AD8"] = "USD per container"
    for row, (pol, pod, size, kind, rate) in enumerate(HSUD_ROWS, start=10):
        sheet[f"B{row}"] = "ASIA-AU"
        sheet[f"H{row}"] = pol
        sheet[f"M{row}"] = pod
        sheet[f"R{row}"] = size
        sheet[f"S{row}"] = kind
        sheet[f"AD{row}"] = rate
    for col, width in {"A": 16, "B": 12, "H": 24, "M": 32}.items():
        sheet.column_dimensions[col].width = width
    book.save(path)


PORTS = [
    ("Code", "Country", "Location", "Function", "Port Name"),
    ("CNSGH", "China", "Shanghai", "Seaport", "SHANGHAI"),
    ("CNNGB", "China", "Ningbo", "Seaport", "NINGBO"),
    ("CNQDG", "China", "Qingdao", "Seaport", "QINGDAO"),
    ("CNXAM", "China", "Xiamen", "Seaport", "XIAMEN"),
    ("CNYTN", "China", "Yantian", "Seaport", "YANTIAN"),
    ("HKHKG", "Hong Kong", "Hong Kong", "Seaport", "HONG KONG"),
    ("KRPUS", "Korea, Republic of", "Busan", "Seaport", "BUSAN"),
    ("SGSIN", "Singapore", "Singapore", "Seaport", "SINGAPORE"),
    ("AUSYD", "Australia", "Sydney", "Seaport", "SYDNEY"),
    ("AUMEL", "Australia", "Melbourne", "Seaport", "MELBOURNE"),
    ("AUBNE", "Australia", "Brisbane", "Seaport", "BRISBANE"),
    ("AUFRE", "Australia", "Fremantle", "Seaport", "FREMANTLE, WA"),
]


# The OOCL sheet "SB Rates": origin names looked up in the port table (an
# empty origin carries the one above down), destination keys of OOCL's own
# table. Shekou is in no port table; "Darwin" and "Hobart" are no keys.
OOCL_HEADER = {"B": "Origin", "C": "Destination", "D": "20GP", "E": "40GP", "F": "40HC",
               "G": "Remark", "H": "Service", "I": "Validity"}
OOCL_ROWS = [
    ("Shanghai", "Bne, Syd & Melb", 1150, 1850, 1900, "A3N"),
    (None, "Adl & Fre", 1250, 1950, 2000, "A3N"),
    ("Ningbo", "Bne, Syd & Melb", 1175, 1875, 1925, "A3N"),
    ("Shekou", "Adl", 1300, 2100, 2150, "CAT"),
    ("Xiamen", "Darwin", 1350, 2150, 2200, "CAT"),
    ("Hong Kong/Busan", "Akl, Lyt, Npr & Trg", 1400, 2300, 2350, "NZX"),
    ("Yantian", "Hobart", 1450, 2350, 2400, "CAT"),
]


def oocl_sheet(path):
    book, sheet = titled_sheet("SB Rates", "OOCL - SB RATES ASIA TO OCEANIA")
    heading_row(sheet, 3, OOCL_HEADER)
    for row, (origin, destination, twenty, forty, high_cube, service) in enumerate(OOCL_ROWS, start=4):
        if origin is not None:
            sheet[f"B{row}"] = origin
        sheet[f"C{row}"] = destination
        sheet[f"D{row}"] = twenty
        sheet[f"E{row}"] = forty
        sheet[f"F{row}"] = high_cube
        sheet[f"H{row}"] = service
        sheet[f"I{row}"] = "01/03/24 - 31/03/24"
    sheet["B17"] = "Remarks: rates subject to GRI and bunker surcharges."  # the closing row: OOCL's lie from 17 on
    for col, width in {"B": 18, "C": 26, "I": 22}.items():
        sheet.column_dimensions[col].width = width
    book.save(path)


# The column of rates for rate feeding: column A, from A1 down.
FEED_RATES = [1150, 1850, 1900, 1175, 1875, 1925, 1300, 2100, 2150, 1080, 1725, 1725]


def feed_sheet(path):
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Rates"
    for row, rate in enumerate(FEED_RATES, start=1):
        sheet[f"A{row}"] = rate
    book.save(path)


def port_codes(path):
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Ports"
    for row in PORTS:
        sheet.append(row)
    for cell in sheet[1]:
        cell.font = Font(bold=True)
    book.save(path)


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else "samples")
    folder.mkdir(parents=True, exist_ok=True)
    hyundai_sheet(folder / "Hyundai_AUEC_March.xlsx", ROUTES,
                  datetime.datetime(2024, 3, 1), datetime.datetime(2024, 3, 31))
    hyundai_sheet(folder / "Hyundai_AUEC_April.xlsx", ROUTES_APRIL,
                  datetime.datetime(2024, 4, 1), datetime.datetime(2024, 4, 30))
    oocl_sheet(folder / "OOCL_SB_Rates_March.xlsx")
    hsud_sheet(folder / "HSUD_AU_Q2.xlsx")
    feed_sheet(folder / "Rates_To_Feed.xlsx")
    port_codes(folder / "port_codes.xlsx")


if __name__ == "__main__":
    main()
