#!/usr/bin/python3
"""Writes the sample workbooks of samples/: a Hyundai rate sheet that converts
cleanly, an HSUD rate sheet with one destination the port table lacks, and a
small port-code table for the working directory.

    /usr/bin/python3 tests/shell/make_samples.py samples
"""
import datetime
import sys
from pathlib import Path

import openpyxl
from openpyxl.styles import Alignment, Font, PatternFill

HEADER_FILL = PatternFill("solid", fgColor="FF1F4E78")
HEADER_FONT = Font(bold=True, color="FFFFFFFF")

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


def date_cell(sheet, ref, day):
    sheet[ref] = day
    sheet[ref].number_format = "yyyy-mm-dd"


def hyundai_sheet(path):
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "AUEC Rates"
    sheet["A1"] = "HYUNDAI MERCHANT MARINE - RATE SHEET"
    sheet["A1"].font = Font(bold=True, size=14)
    sheet["A3"] = "S/C NO."
    sheet["B3"] = "HDMU-AUEC-24-0117"
    sheet["A4"] = "Trade"
    sheet["B4"] = "Far East Asia to Australia East Coast"
    sheet["A5"] = "Commodity"
    sheet["B5"] = "FAK (freight all kinds)"

    heading = {"B": "No.", "C": "POL", "D": "20'", "E": "40'", "F": "40'HC", "G": "POD", "K": "VIA",
               "P": "EFFECTIVE", "Q": "EXPIRY"}
    for col, text in heading.items():
        cell = sheet[f"{col}8"]
        cell.value = text
        cell.fill = HEADER_FILL
        cell.font = HEADER_FONT
        cell.alignment = Alignment(horizontal="center")
    for col in "DEF":
        sheet[f"{col}9"] = "USD"

    start = datetime.datetime(2024, 3, 1)
    expiry = datetime.datetime(2024, 3, 31)
    row = 10
    number = 1
    for route in ROUTES:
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
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Tariff"
    sheet["A1"] = "HSUD - ASIA TO AUSTRALIA SERVICE CONTRACT RATES"
    sheet["A1"].font = Font(bold=True, size=14)
    sheet["A3"] = "Agr. Eff. Date"
    date_cell(sheet, "B3", datetime.datetime(2024, 4, 1))
    sheet["A4"] = "Agr. Exp. Date"
    date_cell(sheet, "B4", datetime.datetime(2024, 6, 30))

    heading = {"B": "Trade", "H": "POL", "M": "POD", "R": "Size", "S": "Type", "AD": "Rate"}
    for col, text in heading.items():
        cell = sheet[f"{col}7"]
        cell.value = text
        cell.fill = HEADER_FILL
        cell.font = HEADER_FONT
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
    hyundai_sheet(folder / "Hyundai_AUEC_March.xlsx")
    hsud_sheet(folder / "HSUD_AU_Q2.xlsx")
    port_codes(folder / "port_codes.xlsx")


if __name__ == "__main__":
    main()
