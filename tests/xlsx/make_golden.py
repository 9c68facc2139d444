#!/usr/bin/python3
"""Writes the golden .xlsx cases under tests/xlsx/golden/, one folder each.

Run with Debian's /usr/bin/python3 from anywhere; the generated files are
committed, so the tests do not need this script. A case folder holds
input.xlsx and what the reader must give for it:
  check.txt         the first worksheet in the describe() form of the test
                    support; or, for a workbook that fails, a line "failure"
                    and then words the OpenError's reason must contain, one
                    phrase a line
  check_merged.txt  a sheet name, then that sheet's merged ranges, one a
                    line; or a sheet name, a line "failure" and the words
                    the OpenError of reading its merged ranges must contain
  check_sheets.txt  the workbook's sheet names, one a line
Cases that openpyxl can make are made with openpyxl; the others write the
package parts themselves, since openpyxl never writes inline strings, error
cells, ISO dates, rows without "r", escapes or broken packages. The expected
files are written by hand here, never by the reader under test.
"""

import datetime
import os
import re
import shutil
import struct
import subprocess
import tempfile
import zipfile

import openpyxl
from openpyxl.chart import BarChart, Reference
from openpyxl.utils.datetime import CALENDAR_MAC_1904

HERE = os.path.dirname(os.path.abspath(__file__))
GOLDEN = os.path.join(HERE, "golden")

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
STRICT_MAIN = "http://purl.oclc.org/ooxml/spreadsheetml/main"
STRICT_REL = "http://purl.oclc.org/ooxml/officeDocument/relationships"
FIXED_TIME = (2024, 1, 2, 3, 4, 6)


def case(name, expected):
    """A fresh case folder with its expected files; gives input.xlsx's path."""
    folder = os.path.join(GOLDEN, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for file_name, text in expected.items():
        with open(os.path.join(folder, file_name), "w", encoding="utf-8", newline="\n") as out:
            out.write(text)
    return os.path.join(folder, "input.xlsx")


def write_zip(path, parts, stored=()):
    """The parts in this order, deflated unless named in stored."""
    with zipfile.ZipFile(path, "w") as z:
        for name, data in parts.items():
            info = zipfile.ZipInfo(name, FIXED_TIME)
            info.compress_type = zipfile.ZIP_STORED if name in stored else zipfile.ZIP_DEFLATED
            z.writestr(info, data.encode("utf-8") if isinstance(data, str) else data)


def rels(entries, ns=PKG):
    body = "".join(
        f'<Relationship Id="{rid}" Type="{rtype}" Target="{target}"/>' for rid, rtype, target in entries)
    return f'<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="{ns}">{body}</Relationships>'


def sheet_xml(rows, extra="", ns=MAIN):
    return (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            f'<worksheet xmlns="{ns}" xmlns:r="{REL}"><dimension ref="A1"/>'
            f'<sheetData>{rows}</sheetData>{extra}</worksheet>')


def parts_for(sheets, shared=None, workbook_pr="", rel_base=REL + "/", main=MAIN):
    """A whole package: sheets is a list of (name, kind, xml), kind being
    "worksheet" or "chartsheet"; shared a list of <si> bodies."""
    wb_rels = []
    sheet_entries = []
    parts = {}
    for i, (name, kind, xml) in enumerate(sheets, start=1):
        folder = "worksheets" if kind == "worksheet" else "chartsheets"
        parts[f"xl/{folder}/sheet{i}.xml"] = xml
        wb_rels.append((f"rId{i}", rel_base + kind, f"{folder}/sheet{i}.xml"))
        sheet_entries.append(f'<sheet name="{name}" sheetId="{i}" r:id="rId{i}"/>')
    if shared is not None:
        body = "".join(f"<si>{si}</si>" for si in shared)
        parts["xl/sharedStrings.xml"] = (f'<?xml version="1.0" encoding="UTF-8"?><sst xmlns="{main}" '
                                         f'count="{len(shared)}" uniqueCount="{len(shared)}">{body}</sst>')
        wb_rels.append(("rIdS", rel_base + "sharedStrings", "sharedStrings.xml"))
    workbook = (f'<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="{main}" xmlns:r="{REL if main == MAIN else STRICT_REL}">'
                f'{workbook_pr}<sheets>{"".join(sheet_entries)}</sheets></workbook>')
    return {
        "[Content_Types].xml": '<?xml version="1.0" encoding="UTF-8"?><Types '
                               'xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                               '<Default Extension="xml" ContentType="application/xml"/>'
                               '<Default Extension="rels" '
                               'ContentType="application/vnd.openxmlformats-package.relationships+xml"/></Types>',
        "_rels/.rels": rels([("rId1", rel_base + "officeDocument", "xl/workbook.xml")]),
        "xl/workbook.xml": workbook,
        "xl/_rels/workbook.xml.rels": rels(wb_rels),
        **parts,
    }


def one_sheet(rows, shared=None, extra="", workbook_pr=""):
    return parts_for([("Sheet1", "worksheet", sheet_xml(rows, extra))], shared, workbook_pr)


def row(r, cells):
    return f'<row r="{r}">{cells}</row>' if r is not None else f"<row>{cells}</row>"


def lines(*items):
    return "".join(item + "\n" for item in items)


# ---- cases made with openpyxl ---------------------------------------------------------------

def openpyxl_values():
    path = case("openpyxl_values", {"check.txt": lines(
        "rows 4 cols 4 date1904 0",
        'A1 text "Port"', 'B1 text "Rate"', 'C1 text "Reefer"', 'D1 text "Valid"',
        'A2 text "CNSHA"', "B2 number 1250.5", "C2 boolean 1", "D2 number 43831.0",
        'A3 text "  Ning Bo  "', "B3 number 0.3", "C3 boolean 0", "D3 number 45000.75",
        'A4 text "Unicode: Qingdao \u9752\u5c9b"', "B4 number 1e+16", "C4 number -5.0", "D4 number 1e-05",
    )})
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Rates 2024"
    ws.append(["Port", "Rate", "Reefer", "Valid"])
    ws.append(["CNSHA", 1250.5, True, datetime.datetime(2020, 1, 1)])
    # openpyxl writes 16 significant digits: 0.1 + 0.2 lands in the file as 0.3.
    ws.append(["  Ning Bo  ", 0.1 + 0.2, False, datetime.datetime(2023, 3, 15, 18, 0)])
    ws.append(["Unicode: Qingdao \u9752\u5c9b", 1e16, -5, 0.00001])
    ws["E5"] = "=SUM(B2:B4)"  # written without a cached value: reads as empty
    ws["F9"].fill = openpyxl.styles.PatternFill("solid", fgColor="FFFF0000")  # a formatted blank
    wb.save(path)


def openpyxl_1904():
    path = case("openpyxl_1904", {"check.txt": lines(
        "rows 2 cols 1 date1904 1", "A1 number 43831.0", "A2 number 0.5")})
    wb = openpyxl.Workbook()
    wb.epoch = CALENDAR_MAC_1904
    ws = wb.active
    ws["A1"] = datetime.datetime(2024, 1, 2)
    ws["A2"] = 0.5
    wb.save(path)


def openpyxl_merged():
    path = case("openpyxl_merged", {
        "check.txt": lines("rows 1 cols 1 date1904 0", 'A1 text "cover"'),
        "check_merged.txt": lines("SB Rates", "B5:B9", "A1:C1", "BA2:BA3", "B12:B12"),
        "check_sheets.txt": lines("Cover", "SB Rates"),
    })
    wb = openpyxl.Workbook()
    wb.active.title = "Cover"
    wb.active["A1"] = "cover"
    ws = wb.create_sheet("SB Rates")
    ws["B5"] = "SHANGHAI"
    for ref in ("B5:B9", "A1:C1", "BA2:BA3"):
        ws.merge_cells(ref)
    wb.save(path)
    # openpyxl refuses a one-cell merge; Excel files hold them now and then.
    with zipfile.ZipFile(path) as z:
        parts = {n: z.read(n) for n in z.namelist()}
    sheet = parts["xl/worksheets/sheet2.xml"].decode()
    sheet = re.sub(r"<mergeCells.*</mergeCells>",
                   '<mergeCells count="4"><mergeCell ref="B5:B9"/><mergeCell ref="A1:C1"/>'
                   '<mergeCell ref="BA2:BA3"/><mergeCell ref="B12"/></mergeCells>', sheet)
    assert "B12" in sheet
    parts["xl/worksheets/sheet2.xml"] = sheet
    write_zip(path, parts)


def openpyxl_chart_first():
    path = case("openpyxl_chart_first", {
        "check.txt": lines("rows 2 cols 1 date1904 0", 'A1 text "Week"', "A2 number 7.0"),
        "check_sheets.txt": lines("Chart", "Hidden rates", "Sheet1"),
    })
    wb = openpyxl.Workbook()
    data = wb.active
    data.title = "Hidden rates"  # hidden sheets still count by position
    data.sheet_state = "hidden"
    data.append(["Week"])
    data.append([7])
    other = wb.create_sheet("Sheet1")
    other["A1"] = "not the first worksheet"
    chart_sheet = wb.create_chartsheet("Chart", 0)
    chart = BarChart()
    chart.add_data(Reference(data, min_col=1, min_row=2, max_row=2))
    chart_sheet.add_chart(chart)
    wb.active = 2
    wb.save(path)


# ---- cases whose parts are written here -------------------------------------------------------

def shared_strings():
    shared = [
        "<t>plain</t>",
        '<r><rPr><b/></rPr><t xml:space="preserve">rich </t></r><r><t>runs</t></r>'
        "<rPh sb=\"0\" eb=\"1\"><t>phonetic</t></rPh><phoneticPr fontId=\"1\"/>",
        "<t/>",
        "<t>line_x000D__x000A_two</t>",
        "<t>_x005F_x0041_ stays, _xD83D__xDE00_ joins, _x00e9_ small hex, _xZZZZ_ kept</t>",
        "<t>&lt;&amp;&gt; &#x41;<![CDATA[<cdata>]]></t>",
        "<t>  spaced  </t>",
    ]
    cells = "".join(f'<c r="{chr(65 + i)}1" t="s"><v>{i}</v></c>' for i in range(len(shared)))
    path = case("shared_strings", {"check.txt": lines(
        "rows 2 cols 7 date1904 0",
        'A1 text "plain"', 'B1 text "rich runs"', 'C1 text ""', 'D1 text "line\\r\\ntwo"',
        'E1 text "_x0041_ stays, \U0001F600 joins, \u00e9 small hex, _xZZZZ_ kept"',
        'F1 text "<&> A<cdata>"', 'G1 text "  spaced  "',
        'A2 text "plain"')})
    write_zip(path, one_sheet(row(1, cells) + row(2, '<c r="A2" t="s"><v> 0 </v></c>'), shared))


def inline_strings():
    cells = ('<c r="A1" t="inlineStr"><is><t>inline</t></is></c>'
             '<c r="B1" t="inlineStr"><is><r><t>two </t></r><r><rPr><i/></rPr><t>runs</t></r>'
             '<rPh><t>skip</t></rPh></is></c>'
             '<c r="C1" t="inlineStr"><is><t/></is></c>'
             '<c r="D1" t="inlineStr"><v>1.0</v><is><t>is wins over v</t></is></c>'
             '<c r="E1" t="inlineStr"><v>only v</v></c>'
             '<c r="F1" t="inlineStr"><is><t>tab_x0009_here</t></is></c>'
             '<c r="G1" t="inlineStr"/>')
    path = case("inline_strings", {"check.txt": lines(
        "rows 1 cols 6 date1904 0",
        'A1 text "inline"', 'B1 text "two runs"', 'C1 text ""', 'D1 text "is wins over v"',
        'E1 text "only v"', 'F1 text "tab\\there"')})
    write_zip(path, one_sheet(row(1, cells)))


def invalid_utf8():
    # Bytes that are no UTF-8 in parts declared UTF-8 (written here through
    # surrogateescape): an overlong form, a surrogate as CESU-8 writes it, a
    # code point past U+10FFFF, a stray byte, a sequence cut off at the end of
    # a run; each byte that starts no valid sequence reads as U+FFFD.
    shared = ["<t>over\udcc0\udcaf</t>", "<t>sur\udced\udca0\udc80</t>",
              "<t>past\udcf4\udc90\udc80\udc80</t>", "<r><t>cut\udce3\udc80</t></r><r><t>\udc80x</t></r>"]
    cells = "".join(f'<c r="{chr(65 + i)}1" t="s"><v>{i}</v></c>' for i in range(len(shared)))
    cells += '<c r="E1" t="inlineStr"><is><t>lone\udcff</t></is></c><c r="F1" t="str"><v>\udcc3</v></c>'
    parts = parts_for([("Rates\udcff", "worksheet", sheet_xml(row(1, cells), '<mergeCells><mergeCell ref="A2:B3"/>'
                                                                             '</mergeCells>'))], shared)
    bad = "\ufffd"
    path = case("invalid_utf8", {
        "check.txt": lines("rows 1 cols 6 date1904 0", f'A1 text "over{bad * 2}"', f'B1 text "sur{bad * 3}"',
                           f'C1 text "past{bad * 4}"', f'D1 text "cut{bad * 3}x"', f'E1 text "lone{bad}"',
                           f'F1 text "{bad}"'),
        "check_sheets.txt": lines(f"Rates{bad}"),
        "check_merged.txt": lines(f"Rates{bad}", "A2:B3")})
    write_zip(path, {name: data.encode("utf-8", "surrogateescape") for name, data in parts.items()})


def cell_kinds():
    numbers = ('<c r="A1"><v>12</v></c><c r="B1" t="n"><v>-1.5</v></c><c r="C1"><v>1E-05</v></c>'
               '<c r="D1"><v> 3.25 </v></c><c r="E1"><v>+7</v></c><c r="F1"><v>1e5</v></c>'
               '<c r="G1"><v>0.1000000000000000055511151231257827</v></c><c r="H1"><v>-0</v></c>'
               '<c r="I1"><v>1e-400</v></c><c r="J1"><v>-2e-324</v></c>')  # below a double: Excel reads 0
    booleans = '<c r="A2" t="b"><v>1</v></c><c r="B2" t="b"><v>0</v></c><c r="C2" t="b"><v>true</v></c>'
    errors = "".join(f'<c r="{chr(65 + i)}3" t="e"><v>{e}</v></c>' for i, e in enumerate(
        ["#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"]))
    formulas = ('<c r="A4" t="str"><f>A1&amp;""</f><v>12</v></c>'
                '<c r="B4" t="str"><f>""</f><v></v></c>'
                '<c r="C4"><f>A1*2</f><v>24</v></c>'
                '<c r="D4"><f>A1*3</f></c>'  # never calculated: no value
                '<c r="E4" t="b"><f>TRUE()</f><v>1</v></c>'
                '<c r="F4" t="e"><f>1/0</f><v>#DIV/0!</v></c>'
                '<c r="G4" t="str"><f>"x"</f><v>a_x000D_b</v></c>')
    dates = ('<c r="A5" t="d"><v>2020-01-01</v></c><c r="B5" t="d"><v>2021-01-01T10:10:10</v></c>'
             '<c r="C5" t="d"><v>10:10:10</v></c><c r="D5" t="d"><v>1900-01-01</v></c>'
             '<c r="E5" t="d"><v>1900-03-01T12:00:00.5</v></c><c r="F5" t="d"><v>1900-02-28</v></c>'
             # Zoned: read as written, as Excel keeps no zone.
             '<c r="G5" t="d"><v>2014-02-14T08:27:48Z</v></c><c r="H5" t="d"><v>2014-02-14T08:27:48+00:00</v></c>'
             '<c r="I5" t="d"><v>2014-02-14T08:27:48-05:30</v></c>')
    blanks = ('<c r="A6" s="1"/><c r="B6" s="1"><v></v></c><c r="C6"><v/></c>'
              '<c r="Z99" s="3"/>')  # formatted blanks never extend the sheet
    rows = "".join(row(r, cells) for r, cells in enumerate([numbers, booleans, errors, formulas, dates], 1))
    rows += row(6, blanks) + '<row r="50" s="2" customFormat="1"/>' + row(99, '<c r="Z99" s="1"/>')
    path = case("cell_kinds", {"check.txt": lines(
        "rows 5 cols 10 date1904 0",
        "A1 number 12.0", "B1 number -1.5", "C1 number 1e-05", "D1 number 3.25", "E1 number 7.0",
        "F1 number 100000.0", "G1 number 0.1", "H1 number 0.0", "I1 number 0.0", "J1 number 0.0",
        "A2 boolean 1", "B2 boolean 0", "C2 boolean 1",
        "A3 error 0", "B3 error 7", "C3 error 15", "D3 error 23", "E3 error 29", "F3 error 36", "G3 error 42",
        'A4 text "12"', 'B4 text ""', "C4 number 24.0", "E4 boolean 1", "F4 error 7", 'G4 text "a\\rb"',
        "A5 number 43831.0", "B5 number 44197.423726851855", "C5 number 0.4237268518518518",
        "D5 number 1.0", "E5 number 61.50000578703704", "F5 number 59.0",
        "G5 number 41684.352638888886", "H5 number 41684.352638888886", "I5 number 41684.352638888886")})
    write_zip(path, one_sheet(rows))


def newer_errors():
    # The error values of newer Excels: #GETTING_DATA has a BIFF code, the
    # others only their text (exact, as Excel writes them).
    texts = ["#SPILL!", "#CALC!", "#FIELD!", "#BLOCKED!", "#CONNECT!", "#UNKNOWN!", "#BUSY!"]
    first = "".join(f'<c r="{chr(65 + i)}1" t="e"><v>{e}</v></c>' for i, e in enumerate(texts))
    second = ('<c r="A2" t="e"><v> #GETTING_DATA </v></c>'
              '<c r="B2" t="e"><f>SEQUENCE(3)</f><v>#SPILL!</v></c>'
              '<c r="C2" t="e"><v>#N/A</v></c>')
    path = case("newer_errors", {"check.txt": lines(
        "rows 2 cols 7 date1904 0",
        *[f'{chr(65 + i)}1 error "{e}"' for i, e in enumerate(texts)],
        "A2 error 43", 'B2 error "#SPILL!"', "C2 error 42")})
    write_zip(path, one_sheet(row(1, first) + row(2, second)))


def implicit_positions():
    rows = ("<row><c><v>1</v></c><c><v>2</v></c></row>"  # row 1: A1, B1
            '<row><c r="C2"><v>3</v></c><c><v>4</v></c></row>'  # after C2 comes D2
            '<row r="5"><c><v>5</v></c></row>'  # A5
            "<row><c/><c><v>6</v></c></row>"  # row 6: a blank A6 still takes its place
            '<row r="3"><c r="B3"><v>7</v></c></row>')  # rows out of order
    path = case("implicit_positions", {"check.txt": lines(
        "rows 6 cols 4 date1904 0", "A1 number 1.0", "B1 number 2.0", "C2 number 3.0", "D2 number 4.0",
        "B3 number 7.0", "A5 number 5.0", "B6 number 6.0")})
    write_zip(path, one_sheet(rows))


def reordered_sheets():
    first = sheet_xml(row(1, '<c r="A1" t="inlineStr"><is><t>listed first</t></is></c>'))
    second = sheet_xml(row(1, '<c r="A1" t="inlineStr"><is><t>listed second</t></is></c>'))
    parts = parts_for([("Sheet1", "worksheet", second), ("Tariff", "worksheet", first)])
    # The workbook lists the part sheet2.xml first, under relationship rId7.
    parts["xl/workbook.xml"] = parts["xl/workbook.xml"].replace(
        '<sheet name="Sheet1" sheetId="1" r:id="rId1"/><sheet name="Tariff" sheetId="2" r:id="rId2"/>',
        '<sheet name="Tariff" sheetId="2" r:id="rId7"/><sheet name="Sheet1" sheetId="1" r:id="rId1"/>')
    parts["xl/_rels/workbook.xml.rels"] = parts["xl/_rels/workbook.xml.rels"].replace('Id="rId2"', 'Id="rId7"')
    path = case("reordered_sheets", {
        "check.txt": lines("rows 1 cols 1 date1904 0", 'A1 text "listed first"'),
        "check_sheets.txt": lines("Tariff", "Sheet1")})
    write_zip(path, parts)


def absolute_targets():
    sheet = sheet_xml(row(1, '<c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>'))
    parts = {
        "_rels/.rels": rels([("rId1", REL + "/officeDocument", "/book/main.xml")]),
        "book/main.xml": f'<workbook xmlns="{MAIN}" xmlns:r="{REL}"><workbookPr date1904="false"/>'
                         '<sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>',
        "book/_rels/main.xml.rels": rels([
            ("rId1", REL + "/worksheet", "/data/sheet.xml"),
            ("rId2", REL + "/sharedStrings", "../strings/./table.xml"),
            ("rId3", REL + "/hyperlink", "http://example.invalid/"),
        ]).replace('Target="http://example.invalid/"', 'Target="http://example.invalid/" TargetMode="External"'),
        "data/sheet.xml": sheet,
        "strings/table.xml": f'<sst xmlns="{MAIN}"><si><t>absolute</t></si><si><t>relative</t></si></sst>',
    }
    path = case("absolute_targets", {"check.txt": lines(
        "rows 1 cols 2 date1904 0", 'A1 text "absolute"', 'B1 text "relative"')})
    write_zip(path, parts)


def strict_namespaces():
    sheet = (f'<x:worksheet xmlns:x="{STRICT_MAIN}" xmlns:r="{STRICT_REL}"><x:sheetData><x:row r="1">'
             '<x:c r="A1" t="s"><x:v>0</x:v></x:c><x:c r="B1"><x:v>2.5</x:v></x:c>'
             '<x:c r="C1" t="d"><x:v>1924-01-01</x:v></x:c></x:row></x:sheetData>'
             '<x:mergeCells><x:mergeCell ref="A3:B4"/></x:mergeCells></x:worksheet>')
    parts = parts_for([("Strict", "worksheet", sheet)], ["<t>strict</t>"],
                      workbook_pr='<workbookPr date1904="1"/>', rel_base=STRICT_REL + "/", main=STRICT_MAIN)
    path = case("strict_namespaces", {
        "check.txt": lines("rows 1 cols 3 date1904 1", 'A1 text "strict"', "B1 number 2.5", "C1 number 7305.0"),
        "check_merged.txt": lines("Strict", "A3:B4")})
    write_zip(path, parts)


def date1904_true():
    path = case("date1904_true", {"check.txt": lines(
        "rows 1 cols 2 date1904 1", "A1 number 43831.0", "B1 number 1.25")})
    write_zip(path, one_sheet(
        row(1, '<c r="A1" t="d"><v>2024-01-02</v></c><c r="B1" t="d"><v>1904-01-02T06:00:00</v></c>'),
        workbook_pr='<workbookPr date1904="true"/>'))


def windows_separators():
    # Some Windows tools write zip entry names with "\\" between folders.
    parts = one_sheet(row(1, '<c r="A1" t="s"><v>0</v></c>'), ["<t>backslashes</t>"])
    parts = {name.replace("/", "\\"): data for name, data in parts.items()}
    path = case("windows_separators", {"check.txt": lines("rows 1 cols 1 date1904 0", 'A1 text "backslashes"')})
    write_zip(path, parts)


def no_shared_strings_part():
    # A workbook without a string table, every text inline: no t="s" needed.
    path = case("no_shared_strings", {"check.txt": lines("rows 0 cols 0 date1904 0")})
    write_zip(path, one_sheet(""))


# ---- broken packages ----------------------------------------------------------------------------

def zip_bytes(parts, stored=()):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "x.xlsx")
        write_zip(path, parts, stored)
        with open(path, "rb") as f:
            return bytearray(f.read())


def patch_sizes(data, name, uncompressed):
    """Sets the uncompressed size of entry name in its local and central headers."""
    raw = name.encode()
    for sig, size_at, name_at in ((b"PK\x03\x04", 22, 30), (b"PK\x01\x02", 24, 46)):
        at = data.find(sig)
        while at >= 0:
            name_len = struct.unpack_from("<H", data, at + name_at - (4 if sig == b"PK\x03\x04" else 18))[0]
            if data[at + name_at:at + name_at + name_len] == raw:
                struct.pack_into("<I", data, at + size_at, uncompressed)
            at = data.find(sig, at + 4)
    return data


def error_case(name, data, *phrases):
    path = case(name, {"check.txt": lines("failure", *phrases)})
    with open(path, "wb") as f:
        f.write(data)


def broken_packages():
    good = one_sheet(row(1, '<c r="A1"><v>1</v></c>'))
    error_case("not_a_zip", b"Port,Rate\nCNSHA,1250.5\n", "not a zip archive")
    error_case("empty_file", b"", "empty")
    compound = bytearray(b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + bytes(504))
    compound += "EncryptionInfo".encode("utf-16-le") + bytes(1024)
    error_case("encrypted_package", bytes(compound), "compound file", "encrypted")

    stored = zip_bytes(good, stored={"xl/worksheets/sheet1.xml"})
    at = stored.find(b"<v>1</v>")
    stored[at + 3] = ord("7")  # the content changes, the CRC does not
    error_case("crc_mismatch", bytes(stored), "xl/worksheets/sheet1.xml", "CRC")

    whole = zip_bytes(good)
    error_case("truncated_zip", bytes(whole[: len(whole) // 2]), "zip archive")

    missing = dict(good)
    del missing["xl/workbook.xml"]
    error_case("missing_workbook", bytes(zip_bytes(missing)), "xl/workbook.xml", "missing")
    missing = dict(good)
    del missing["xl/worksheets/sheet1.xml"]
    error_case("missing_sheet_part", bytes(zip_bytes(missing)), "xl/worksheets/sheet1.xml", "missing")
    missing = dict(good)
    del missing["xl/_rels/workbook.xml.rels"]
    error_case("missing_workbook_rels", bytes(zip_bytes(missing)), "xl/_rels/workbook.xml.rels", "missing")

    bad_xml = dict(good)
    bad_xml["xl/worksheets/sheet1.xml"] = sheet_xml(row(1, '<c r="A1"><v>1</v>'))
    error_case("malformed_xml", bytes(zip_bytes(bad_xml)), "xl/worksheets/sheet1.xml", "not well-formed",
               "line 1")
    laughs = dict(good)
    laughs["xl/worksheets/sheet1.xml"] = ('<?xml version="1.0"?><!DOCTYPE worksheet [<!ENTITY a "aaaaaaaaaa">'
                                          '<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]>'
                                          f'<worksheet xmlns="{MAIN}"><sheetData><row r="1"><c r="A1" t="str">'
                                          '<v>&b;</v></c></row></sheetData></worksheet>')
    error_case("dtd_entities", bytes(zip_bytes(laughs)), "DTD")

    big = dict(good)
    big["xl/worksheets/sheet1.xml"] = sheet_xml(row(1, '<c r="A1"><v>1</v></c>') + " " * 4000)
    huge = patch_sizes(zip_bytes(big), "xl/worksheets/sheet1.xml", 0x7FFFFFF0)
    error_case("declared_too_large", bytes(huge), "xl/worksheets/sheet1.xml", "declares 2147483632 bytes")
    lie = patch_sizes(zip_bytes(big), "xl/worksheets/sheet1.xml", 100)
    error_case("inflates_past_declared", bytes(lie), "xl/worksheets/sheet1.xml")

    with tempfile.TemporaryDirectory() as tmp:
        plain = os.path.join(tmp, "plain.xlsx")
        write_zip(plain, good)
        unpacked = os.path.join(tmp, "parts")
        with zipfile.ZipFile(plain) as z:
            z.extractall(unpacked)
        locked = os.path.join(tmp, "locked.xlsx")
        subprocess.run(["zip", "-q", "-X", "-r", "-P", "secret", locked, "."], cwd=unpacked, check=True)
        with open(locked, "rb") as f:
            error_case("zip_password", f.read(), "encrypted")


def bad_values():
    table = [
        ("bad_reference", '<c r="A0"><v>1</v></c>', ['"A0"', "malformed"]),
        ("beyond_xfd", '<c r="XFE1"><v>1</v></c>', ['"XFE1"']),
        ("beyond_last_row", '<c r="A1048577"><v>1</v></c>', ['"A1048577"']),
        ("bad_number", '<c r="B1"><v>1,5</v></c>', ["B1", '"1,5"', "number"]),
        ("infinite_number", '<c r="B1"><v>INF</v></c>', ["B1", '"INF"']),
        ("number_out_of_range", '<c r="B1"><v>1e999</v></c>', ["B1", '"1e999"']),
        ("bad_shared_index", '<c r="C1" t="s"><v>2</v></c>', ["C1", "shared string 2", "holds 1"]),
        ("negative_shared_index", '<c r="C1" t="s"><v>-1</v></c>', ["C1", '"-1"']),
        ("unknown_type", '<c r="D1" t="x"><v>1</v></c>', ["D1", 't="x"']),
        ("unknown_error", '<c r="E1" t="e"><v>#spill!</v></c>', ["E1", "#spill!"]),
        ("bad_date", '<c r="F1" t="d"><v>2021-02-30</v></c>', ["F1", "2021-02-30"]),
        ("bad_boolean", '<c r="G1" t="b"><v>2</v></c>', ["G1", "boolean"]),
        ("implicit_past_xfd", '<c r="XFD1"><v>1</v></c><c><v>2</v></c>', ["row 1", "XFD"]),
    ]
    for name, cell, phrases in table:
        parts = one_sheet('<row r="1">' + cell + "</row>", ["<t>only</t>"])
        error_case(name, bytes(zip_bytes(parts)), 'sheet "Sheet1"', *phrases)
    error_case("bad_row_number", bytes(zip_bytes(one_sheet('<row r="0"><c><v>1</v></c></row>'))), '"0"')
    error_case("bad_date1904_flag",
               bytes(zip_bytes(one_sheet("", workbook_pr='<workbookPr date1904="yes"/>'))), "date1904", '"yes"')

    chart_only = parts_for([("Chart1", "chartsheet", f'<chartsheet xmlns="{MAIN}"/>')])
    error_case("no_worksheet", bytes(zip_bytes(chart_only)), "no worksheet")
    dangling = one_sheet("")
    dangling["xl/workbook.xml"] = dangling["xl/workbook.xml"].replace('r:id="rId1"', 'r:id="rId9"')
    error_case("dangling_relationship", bytes(zip_bytes(dangling)), "Sheet1", "rId9")
    escaping = one_sheet("")
    escaping["xl/_rels/workbook.xml.rels"] = escaping["xl/_rels/workbook.xml.rels"].replace(
        'Target="worksheets/sheet1.xml"', 'Target="../../../etc/passwd"')
    error_case("target_leaves_package", bytes(zip_bytes(escaping)), "leaves the package")
    # A sheet's relationship that points at the workbook part or at a part of
    # relationships: either would read as an empty sheet.
    for name, target, phrases in [
            ("sheet_is_workbook_part", "workbook.xml", ["the workbook part xl/workbook.xml", "holds no sheet"]),
            ("sheet_is_workbook_part_in_capitals", "/XL/Workbook.XML", ["the workbook part XL/Workbook.XML"]),
            ("sheet_is_relationships_part", "_rels/workbook.xml.rels",
             ["the relationships part xl/_rels/workbook.xml.rels", "holds no sheet"]),
            ("sheet_is_package_relationships", "../_rels/.rels", ["the relationships part _rels/.rels"])]:
        parts = one_sheet("")
        parts["xl/_rels/workbook.xml.rels"] = parts["xl/_rels/workbook.xml.rels"].replace(
            'Target="worksheets/sheet1.xml"', f'Target="{target}"')
        error_case(name, bytes(zip_bytes(parts)), 'sheet "Sheet1"', *phrases)
    merged = one_sheet("", extra='<mergeCells><mergeCell ref="B5:"/></mergeCells>')
    path = case("bad_merged_range", {"check.txt": lines("rows 0 cols 0 date1904 0"),
                                     "check_merged.txt": lines("Sheet1", "failure", '"B5:"', "malformed")})
    write_zip(path, merged)
    path = case("unknown_sheet_name", {"check.txt": lines("rows 0 cols 0 date1904 0"),
                                       "check_merged.txt": lines("SB Rates", "failure", 'no sheet named "SB Rates"',
                                                                 '"Sheet1"')})
    write_zip(path, one_sheet(""))
    path = case("merged_of_chart_sheet", {"check_merged.txt": lines("Chart1", "failure", "not a worksheet")})
    write_zip(path, chart_only)


def main():
    os.makedirs(GOLDEN, exist_ok=True)
    for make in (openpyxl_values, openpyxl_1904, openpyxl_merged, openpyxl_chart_first, shared_strings,
                 inline_strings, invalid_utf8, cell_kinds, newer_errors, implicit_positions, reordered_sheets, absolute_targets,
                 strict_namespaces, date1904_true, windows_separators, no_shared_strings_part, broken_packages, bad_values):
        make()


if __name__ == "__main__":
    main()
