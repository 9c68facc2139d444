#!/usr/bin/python3
"""Writes seeds/: a few golden workbooks re-packed with stored (not deflated)
parts. The reader parses a part as it inflates and checks its CRC only at
the end, so mutations of stored parts reach the XML and cell handling, which
mutations of deflated data rarely do."""

import os
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
GOLDEN = os.path.join(HERE, "..", "..", "xlsx", "golden")
CASES = ["cell_kinds", "shared_strings", "inline_strings", "implicit_positions", "strict_namespaces",
         "absolute_targets", "reordered_sheets", "date1904_true"]

for name in CASES:
    with zipfile.ZipFile(os.path.join(GOLDEN, name, "input.xlsx")) as src:
        with zipfile.ZipFile(os.path.join(HERE, "seeds", name + ".xlsx"), "w") as out:
            for info in src.infolist():
                data = src.read(info)
                info.compress_type = zipfile.ZIP_STORED
                out.writestr(info, data)
