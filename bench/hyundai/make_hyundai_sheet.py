"""Writes a realistic Hyundai rate sheet for the benchmarks.

usage: make_hyundai_sheet.py OUT ROUTES ISSUE
  OUT     a path ending in .xlsx (openpyxl) or .xls (xlwt; up to 65,000 routes)
  ROUTES  the number of routes
  ISSUE   "old" or "new": the new issue has the same routes, about one in six
          with changed rates, and a few routes more at the end

Origins are five-letter codes, each on one to three routes with different via
texts (as inland points routed through several ports are); every fiftieth row
is a sub-heading; there are text rates ("ON REQUEST") and empty 40' HC rates.
"""

import random
import sys

REGIONS = ["NORTH CHINA", "EAST CHINA", "SOUTH CHINA", "TAIWAN", "KOREA", "JAPAN", "SOUTH EAST ASIA"]
VIAS = ["DIRECT", "VIA BUSAN", "SHANGHAI VIA\u00a0KAOHSIUNG", "VIA  SINGAPORE", "NINGBO VIA\tHONG KONG"]


def origin_code(n):
    letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    code = ""
    for _ in range(3):
        code = letters[n % 26] + code
        n //= 26
    return ["CN", "KR", "TW", "VN", "JP"][n % 5] + code


def rows(routes, issue):
    rnd = random.Random(20240117)
    change = random.Random(7)
    out = [(0, 1, "HMM RATE SHEET - ASIA TO AUSTRALIA EAST COAST"), (2, 1, "S/C NO."), (2, 2, "HDMU-AUS-2401"),
           (4, 1, "Rates in USD per container, all in")]
    for col, v in ((1, "NO."), (2, "POL"), (3, "20'"), (4, "40'"), (5, "40'HC"), (10, "ROUTING"),
                   (15, "EFFECTIVE"), (16, "EXPIRY")):
        out.append((9, col, v))
    out.append((10, 3, "USD/BOX"))
    row = 11
    extra = routes // 50 if issue == "new" else 0
    origin_number = 0
    left_on_origin = 0
    for i in range(routes + extra):
        if i % 50 == 0:
            out.append((row, 2, REGIONS[(i // 50) % len(REGIONS)]))
            row += 1
        if left_on_origin == 0:
            origin_number += 1
            left_on_origin = rnd.randint(1, 3)
        left_on_origin -= 1
        base = 800 + 25 * rnd.randint(0, 48)
        rates = [float(base), float(2 * base - 100), float(2 * base - 50)]
        if rnd.random() < 0.01:
            rates[0] = "ON REQUEST"
        if rnd.random() < 0.02:
            rates[2] = None
        if issue == "new" and change.random() < 1 / 6:
            k = change.randint(0, 2)
            rates[k] = (rates[k] if isinstance(rates[k], float) else 1000.0) + 25.0 * change.randint(1, 4)
        out.append((row, 1, float(i + 1)))
        out.append((row, 2, origin_code(origin_number)))
        for k in range(3):
            if rates[k] is not None:
                out.append((row, 3 + k, rates[k]))
        out.append((row, 10, VIAS[rnd.randint(0, len(VIAS) - 1)]))
        out.append((row, 15, 45292.0 + rnd.randint(0, 30)))
        out.append((row, 16, 45657.0 - rnd.randint(0, 30)))
        row += 1
    out.append((max(row, 16), 1, "REMARKS"))
    out.append((max(row, 16) + 1, 1, "1. Subject to GRI and peak season surcharges"))
    return out


def write_xlsx(path, cells):
    import openpyxl
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet("Rates")
    by_row = {}
    for r, c, v in cells:
        by_row.setdefault(r, {})[c] = v
    for r in range(max(by_row) + 1):
        row = by_row.get(r, {})
        ws.append([row.get(c) for c in range(max(row) + 1)] if row else [])
    wb.save(path)


def write_xls(path, cells):
    import xlwt
    wb = xlwt.Workbook()
    ws = wb.add_sheet("Rates")
    for r, c, v in cells:
        ws.write(r, c, v)
    wb.save(path)


def main():
    path, routes, issue = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    cells = rows(routes, issue)
    (write_xlsx if path.endswith(".xlsx") else write_xls)(path, cells)


if __name__ == "__main__":
    main()
