#!/usr/bin/python3
"""Writes the sheets of the port-report tests into fixtures/ beside this script.

Run with Debian's /usr/bin/python3 (python3-openpyxl). The expected reports
are in the tests themselves, worked out by hand from the rows below and the
port table tests/oocl/port_codes.xlsx (SHANGHAI, NINGBO, XIAMEN, SHANGHAI
again, NUMERIC, HONG KONG, "KAOHSIUNG, TAIWAN", shanghai, the number 7).
"""
import os

import openpyxl

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")
MARCH = "01/03/24 - 31/03/24"


def oocl_merged_misses():
    """An OOCL sheet whose missing origins are read directly, from a merged
    origin cell and from the rate row before."""
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "SB Rates"
    rows = {
        3: {"B": "Origin", "C": "Destination", "D": "20GP", "E": "40GP", "F": "40HC", "I": "Validity"},
        # SHANGHIA is missing: one destination, 3 red lines.
        4: {"B": "Ningbo/Shanghia", "C": "Adl", "D": 100, "E": 200, "F": 300, "I": MARCH},
        # A merged origin over rows 5 to 7: 3 + 6 + 3 red lines, all read from B5.
        5: {"B": "Hong Kong; Atlantis", "C": "Bne, Syd & Melb", "D": 110, "E": 210, "F": 310, "I": MARCH},
        6: {"C": "Adl & Fre", "D": 120, "E": 220, "F": 320, "I": MARCH},
        7: {"C": "Wel", "D": 130, "E": 230, "F": 330, "I": MARCH},
        # ATLANTIS again from B8, and row 9 takes it from the row before: 3 + 3.
        8: {"B": "Atlantis", "C": "Adl", "D": 140, "E": 240, "F": 340, "I": MARCH},
        9: {"C": "Fre", "D": 150, "E": 250, "F": 350, "I": MARCH},
        # Two missing names in one text: both count the row's 3 lines.
        10: {"B": "Ho Chi Minh/Kaohsiung, Taiwan/Lemuria", "C": "Adl", "D": 160, "E": 260, "F": 360, "I": MARCH},
        # A number is red but names nothing.
        11: {"B": 12345, "C": "Adl", "D": 170, "E": 270, "F": 370, "I": MARCH},
        # Found: no mark.
        12: {"B": "Xiamen", "C": "Adl", "D": 180, "E": 280, "F": 380, "I": MARCH},
        18: {"B": "Remarks: rates subject to GRI"},
    }
    for r, cells in rows.items():
        for letter, value in cells.items():
            ws[letter + str(r)] = value
    ws.merge_cells("B5:B7")
    wb.save(os.path.join(FIXTURES, "oocl_merged_misses.xlsx"))


def oocl_destination_misses():
    """An OOCL sheet whose origins are all found and one destination is no key
    of the destination table."""
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "SB Rates"
    rows = {
        3: {"B": "Origin", "C": "Destination", "D": "20GP", "E": "40GP", "F": "40HC", "I": "Validity"},
        4: {"B": "Shanghai", "C": "Adl", "D": 100, "E": 200, "F": 300, "I": MARCH},
        5: {"B": "Ningbo", "C": "Auckland", "D": 110, "E": 210, "F": 310, "I": MARCH},
        18: {"B": "Remarks: rates subject to GRI"},
    }
    for r, cells in rows.items():
        for letter, value in cells.items():
            ws[letter + str(r)] = value
    wb.save(os.path.join(FIXTURES, "oocl_destination_misses.xlsx"))


def oocl_cell_texts():
    """An OOCL sheet whose missing origins are looked up under keys other
    than their text, are close to a table name or to an alias, and whose
    destinations are no keys of the destination table."""
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "SB Rates"
    rows = {
        3: {"B": "Origin", "C": "Destination", "D": "20GP", "E": "40GP", "F": "40HC", "I": "Validity"},
        # The accented letter is skipped: the key is ITAJA.
        4: {"B": "Itaja\u00ed (via Santos)", "C": "Adl", "D": 100, "E": 200, "F": 300, "I": MARCH},
        # Full-width letters are all skipped: the key is empty.
        5: {"B": "\uff2e\uff29\uff2e\uff27\uff22\uff2f", "C": "Adl", "D": 110, "E": 210, "F": 310, "I": MARCH},
        # Two letters swapped.
        6: {"B": "Ningob", "C": "Fre", "D": 120, "E": 220, "F": 320, "I": MARCH},
        # Xiamen's old name, which only an alias knows; an unknown destination
        # for both of its lines' ports.
        7: {"B": "Amoy / Hong Kong", "C": "Auckland", "D": 130, "E": 230, "F": 330, "I": MARCH},
        8: {"B": "Shanghai", "C": "Auckland", "D": 140, "E": 240, "F": 340, "I": MARCH},
        9: {"B": "Shanghai", "C": "Brisbane", "D": 150, "E": 250, "F": 350, "I": MARCH},
        18: {"B": "Remarks: rates subject to GRI"},
    }
    for r, cells in rows.items():
        for letter, value in cells.items():
            ws[letter + str(r)] = value
    wb.save(os.path.join(FIXTURES, "oocl_cell_texts.xlsx"))


def oocl_shared_keys():
    """An OOCL sheet whose missing origins are read from cells that spell
    them differently but give one key each."""
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "SB Rates"
    rows = {
        3: {"B": "Origin", "C": "Destination", "D": "20GP", "E": "40GP", "F": "40HC", "I": "Validity"},
        # ITAJA from three cells in two spellings, the accented letters skipped.
        4: {"B": "Itaja\u00ed", "C": "Adl", "D": 100, "E": 200, "F": 300, "I": MARCH},
        5: {"B": "ITAJA\u00cd", "C": "Adl", "D": 110, "E": 210, "F": 310, "I": MARCH},
        6: {"B": "Itaja\u00ed", "C": "Fre", "D": 120, "E": 220, "F": 320, "I": MARCH},
        # ATLANTIS in two cases; the blanks around a name are no part of it.
        7: {"B": "atlantis ", "C": "Adl", "D": 130, "E": 230, "F": 330, "I": MARCH},
        8: {"B": "Atlantis", "C": "Adl", "D": 140, "E": 240, "F": 340, "I": MARCH},
        18: {"B": "Remarks: rates subject to GRI"},
    }
    for r, cells in rows.items():
        for letter, value in cells.items():
            ws[letter + str(r)] = value
    wb.save(os.path.join(FIXTURES, "oocl_shared_keys.xlsx"))


if __name__ == "__main__":
    os.makedirs(FIXTURES, exist_ok=True)
    oocl_merged_misses()
    oocl_destination_misses()
    oocl_cell_texts()
    oocl_shared_keys()
