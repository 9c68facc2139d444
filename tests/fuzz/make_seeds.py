#!/usr/bin/python3
"""Writes the seeds/ of the layer and text fuzz targets: the parts and
streams of the golden workbooks, cut as each target takes its input, and a
few texts of every kind the carriers' parsers read. Run it again after a
golden case is added; the whole-file targets (xlsx/, xls/) have their own."""

import glob
import os
import struct
import zipfile

import xlrd.compdoc

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
XLSX_GOLDEN = sorted(glob.glob(os.path.join(ROOT, "tests", "xlsx", "golden", "*", "input.xlsx")))
XLS_GOLDEN = sorted(glob.glob(os.path.join(ROOT, "tests", "xls", "golden", "*", "input.xls")))
MAX_SEED = 16 * 1024


written = set()


def write(target, name, data):
    """Writes a seed, once: golden cases share many of their parts."""
    if (target, data) in written:
        return
    written.add((target, data))
    folder = os.path.join(HERE, target, "seeds")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def parts_of(path):
    """The parts of a sound package, by name; nothing for a broken one."""
    try:
        with zipfile.ZipFile(path) as package:
            return {info.filename: package.read(info) for info in package.infolist()}
    except (zipfile.BadZipFile, RuntimeError, NotImplementedError, OSError):
        return {}


# The selectors of xlsx_parts and xlsx_expat, in their order.
PARTS_SELECTORS = ["xl/workbook.xml", "xl/_rels/workbook.xml.rels", "_rels/.rels", "xl/sharedStrings.xml",
                   "xl/worksheets/sheet1.xml", "xl/worksheets/sheet1.xml#merged", "xl/workbook.xml#merged"]
EXPAT_PARTS = ["xl/workbook.xml", "xl/_rels/workbook.xml.rels", "_rels/.rels", "xl/sharedStrings.xml",
               "xl/worksheets/sheet1.xml"]

seen = set()
for path in XLSX_GOLDEN:
    case = os.path.basename(os.path.dirname(path))
    parts = parts_of(path)
    for name, data in parts.items():
        if name.endswith((".xml", ".rels")) and len(data) <= MAX_SEED and data not in seen:
            seen.add(data)
            write("xml_scanner", case + "_" + name.replace("/", "_"), data)
    for selector, name in enumerate(PARTS_SELECTORS):
        data = parts.get(name.split("#")[0])
        if data is not None and len(data) <= MAX_SEED:
            write("xlsx_parts", "%s_%d" % (case, selector), bytes([selector]) + data)
    for selector, name in enumerate(EXPAT_PARTS):
        data = parts.get(name)
        if data is None or len(data) > MAX_SEED:
            continue
        ascii_text = all(b < 0x80 for b in data)
        # Little-endian UTF-16 for the ASCII parts, Latin-1 for the others;
        # the fuzzer's mutations of the mode bits reach big-endian.
        for mode in ((0,) if ascii_text else (2,)):
            # The encoding declaration of the UTF-8 text would contradict UTF-16.
            text = data.replace(b'encoding="UTF-8"', b"") if mode < 2 else data.split(b"?>", 1)[-1]
            write("xlsx_expat", "%s_%d_%d" % (case, selector, mode), bytes([selector | mode << 3]) + text)

# xlsx_fast_path: 0 and a whole file, 1 and a worksheet part, 2 and a
# shared-string part; and sheets that step out of the plain shape here and
# there, so that the fast path and its fallback meet in every way.
for path in XLSX_GOLDEN:
    case = os.path.basename(os.path.dirname(path))
    with open(path, "rb") as f:
        whole = f.read()
    if len(whole) <= MAX_SEED:
        write("xlsx_fast_path", case + "_file", b"\0" + whole)
    parts = parts_of(path)
    for selector, name in ((1, "xl/worksheets/sheet1.xml"), (2, "xl/sharedStrings.xml")):
        data = parts.get(name)
        if data is not None and len(data) <= MAX_SEED:
            write("xlsx_fast_path", "%s_%d" % (case, selector), bytes([selector]) + data)
MAIN = b'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
FAST_EXTRA = {
    "rows": b'<worksheet ' + MAIN + b'><sheetData><row r="1" spans="1:3" x14ac:dyDescent="0.25"><c r="A1" s="1" '
            b't="s"><v>0</v></c><c r="B1"><f>1+1</f><v>2</v></c><c t="inlineStr"><is><r><rPr><b/><sz val="11"/>'
            b'</rPr><t xml:space="preserve"> a&amp;b </t></r><rPh sb="0" eb="1"><t>x</t></rPh></is></c></row>\n'
            b'<row><c r="D2" t="b"><v>1</v></c><c t="e"><v>#N/A</v></c><c t="d"><v>2024-01-02</v></c><c/></row>'
            b'<!-- between --><row r="4"><c r="A4"><v>1<!-- in --></v></c></row><row r="5"><c r="A5" t="str">'
            b'<v><![CDATA[<x>]]></v></c></row><row r="6"><c r="A6"><v>&#49;2</v></c><c r="B6" t="str"><v>a\r\nb'
            b'</v></c></row><x:row xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" r="7">'
            b'<x:c r="A7"><x:v>7</x:v></x:c></x:row></sheetData></worksheet>',
    "faults": b'<worksheet ' + MAIN + b'><sheetData><row r="1"><c r="A1"><v>1</v></c></row><row r="0"><c r="A2">'
              b'<v>x</v></c></row><row r="3"><c r="A3" t="q"><v>1</v></c></row><row r="4"><c r="A4"><v>\x01</v>'
              b'</c></row><row r="5"><c r="A5"t="s"><v>0</v></c></row></sheetData></worksheet>',
}
for name, data in FAST_EXTRA.items():
    write("xlsx_fast_path", name, b"\1" + data)
write("xlsx_fast_path", "strings", b"\2<sst " + MAIN + b'><si><t>plain</t></si><si><r><rPr><b/></rPr><t>rich</t></r>'
      b'<r><t xml:space="preserve"> runs</t></r><rPh><t>phonetic</t></rPh><phoneticPr fontId="1"/></si><si/>'
      b'<si><t>&lt;&#x1F600;_x0041_</t></si><!-- c --><si><t><![CDATA[cdata]]></t></si><si><t>a<b/>c</t></si></sst>')

for path in XLS_GOLDEN + sorted(glob.glob(os.path.join(HERE, "xls", "seeds", "*.xls"))):
    case = os.path.splitext(os.path.basename(path))[0]
    if case == "input":
        case = os.path.basename(os.path.dirname(path))
    with open(path, "rb") as f:
        data = f.read()
    if len(data) <= 64 * 1024:
        write("compound_file", case + ".xls", data)
    try:
        doc = xlrd.compdoc.CompDoc(data, logfile=open(os.devnull, "w"))
        stream = doc.get_named_stream("Workbook") or doc.get_named_stream("Book")
    except Exception:  # a deliberately broken case
        stream = None
    if stream and len(stream) <= 64 * 1024:
        write("biff", case + ".biff", stream)

XML_EXTRA = {
    "entities.xml": b"<a b='&lt;&amp;&#65;&#x1F600;'>&quot;&apos;<![CDATA[<raw>]]><!-- c --><?pi x?></a>",
    "prefixes.xml": b"<x:a xmlns:x='urn:a' xmlns='urn:b'><x:b x:c='1'><d xmlns=''/></x:b></x:a>",
    "lines.xml": b"\xEF\xBB\xBF<?xml version='1.0'?>\r\n<a>\r\n  <b v='x\ty'>caf\xC3\xA9</b>\r</a>\n",
}
for name, data in XML_EXTRA.items():
    write("xml_scanner", name, data)

TEXTS = {
    "hsud_location": [b"North Asia: Busan, Kobe (via Pusan)\0Busan\0Kobe\0Pusan",
                      b"Shanghai,Ningbo,Qingdao(\0Shanghai\0Qingdao\0Ningbo",
                      b"\xE3\x80\x80Busan\xC2\xA0,\nKobe : Osaka, (\0Osaka\0\0Busan",
                      b"Unknown, Busan(\0Busan\0Busan"],
    "oocl_origins": [b"Shanghai / Ningbo (via HK)\0SHANGHAI\0NINGBO",
                     b" \0X", b"Xiamen;Fuzhou,Fujian\0XIAMEN\0FUZHOU,FUJIAN",
                     b"Qingdao\xE9\x9D\x92\xE5\xB2\x9B - CY\0QINGDAO", b"[Kaohsiung]_`\0[KAOHSIUNG]_`"],
    "oocl_destinations": [b"Bne, Syd & Melb", b"Adl & Fre", b"Akl, Lyt, Npr & Trg\xEF\xBC\x88CNS\xEF\xBC\x89",
                          b"Wel", b" Fre", b"Adl ", b"Akl, Lyt, Npr, Wel & Trg"],
    "oocl_validity": [b"1/3/24 - 31/03/24", b"31/12/99-1/1/00", b" 29/2/24 -\t28/2/25 - x", b"TBA",
                      b"30/2/24 - 1/3/24", b"01/01/2068 - 01/01/69"],
    "via_word": [b"SHANGHAI VIA  BUSAN", b"VIA\xC2\xA0PUSAN\n", b"   ", b"", b"\xE3\x80\x80KOBE\xE2\x80\x8B",
                 b"VIA \xFF\xFE"],
    "value_text": [b"\0 42 ", b"\0+007", b"\0-0", b"\x001200\xC2\xA0", b"\0 12.5",
                   b"\x01" + struct.pack("<d", 12.99), b"\x01" + struct.pack("<d", -1e20),
                   b"\x01" + struct.pack("<d", float("inf")), b"\x01" + struct.pack("<d", 45292.75)],
    "date_text": [b"\x00" + struct.pack("<Q", (43831 + 1000) * 1000), b"\x01" + struct.pack("<Q", (43831 + 1000) * 1000),
                  b"\x04" + struct.pack("<d", 60.0), b"\x04" + struct.pack("<d", 43831.999995),
                  b"\x04" + struct.pack("<d", 2958465.9), b"\x02" + b"2020-01-01", b"\x03" + b"2024-01-02",
                  b"\x02" + b"1900-02-29", b"\x02" + b"1900-01-01"],
    "secret_echo": [b"\x0dDb/Se+cr=t&7~f\x05POST /x.json?auth=Db%2FSe%2Bcr%3Dt%267~f",
                    b"\x03abcd\x02{\"error\":\"\\u0061bcd\"}", b"\x00%\x01%41&#65;\\x41",
                    b"\x05\xc3\xa9\xe4\xb8\xad\x00&eacute;&#x4E2D;"],
    "rate_comparison": [bytes([3]) + bytes(range(0, 64)), bytes([10]) + bytes((i * 37) % 256 for i in range(160)),
                        bytes([1]) + b"\x04\x04\x00\x09" * 3 + b"\x04\x04\x00\x11"],
}
for target, texts in TEXTS.items():
    for i, text in enumerate(texts):
        write(target, "seed_%d" % i, text)
