"""Writes the golden cases of the Rate Difference Finder: one folder per case
under golden/, each with old.xlsx, new.xlsx, old.xls and new.xls (an old and a
new issue of a Hyundai sheet) and check.txt: the differences in order and
the two "_updated" workbooks in the golden text form.

Run with Debian's /usr/bin/python3 from this folder; commit what it writes.
"""

import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hyundai"))
from hyundai_fixture import Err, compare, describe_book, describe_value, issue, read_hyundai, write_both  # noqa: E402


CASES = {
    # One changed 20' rate, one changed 40'HC rate, equal rates elsewhere;
    # "CNSHA" stays unmapped in the updated Filled workbook.
    "changed_rate": (
        issue([("CNSHA", 1000.0, 2000.0, 2100.0, "VIA BUSAN"), ("CNNGB", 1500.0, 2500.0, 2600.0, "DIRECT")]),
        issue([("CNSHA", 1200.0, 2000.0, 2100.0, "VIA BUSAN"), ("CNNGB", 1500.0, 2500.0, 2650.0, "DIRECT")],
              contract="HDMU-AUS-2402")),
    # Two new lines of the old line's key: 1000 to 1200, then 1200 to 1300.
    "running_old_rate": (
        issue([("CNSHA", 1000.0, 2000.0, 2100.0, "VIA BUSAN")]),
        issue([("CNSHA", 1200.0, 2000.0, 2100.0, "VIA BUSAN"), ("CNSHA", 1300.0, 2000.0, 2100.0, "VIA KAOHSIUNG")])),
    # A sheet against itself, one origin on two routes: three entries for the 20' lines.
    "self_two_routes": (
        issue([("CNSHA", 1000.0, 2000.0, 2100.0, "VIA BUSAN"), ("CNSHA", 1100.0, 2000.0, 2100.0, "VIA KAOHSIUNG")]),
        None),
    # Text never equals a number, in rates and in keys; booleans and error
    # codes compare as the numbers they are.
    "text_against_number": (
        issue([("CNSHA", "1000", True, Err(42), "BUSAN"), ("1", 500.0, 600.0, 700.0, "BUSAN"),
               (7.0, 10.0, 20.0, 30.0, "BUSAN")]),
        issue([("CNSHA", 1000.0, 1.0, 42.0, "BUSAN"), (1.0, 501.0, 601.0, 701.0, "BUSAN"),
               (Err(7), 11.0, 20.0, 30.0, "BUSAN")])),
    # An empty old rate and an empty new rate are rates like any other.
    "empty_rates": (
        issue([("CNSHA", 1000.0, None, 2000.0, "BUSAN")]),
        issue([("CNSHA", 1000.0, 900.0, None, "BUSAN")])),
    # A sheet against itself with every key once: nothing changes, whatever
    # the kinds of its rates.
    "nothing_changed": (
        issue([("CNSHA", 1000.0, "ON REQUEST", True, "SHANGHAI VIA BUSAN"), ("CNNGB", 1250.5, None, Err(42), "DIRECT"),
               ("CNXMN", 0.0, -5.0, 1e16, "XIAMEN VIA\nHONG\u00a0KONG")]),
        None),
    # Routes only in one of the sheets give nothing.
    "different_lengths": (
        issue([("CNSHA", 1000.0, 2000.0, 2100.0, "BUSAN"), ("CNXMN", 800.0, 1600.0, 1700.0, "BUSAN")]),
        issue([("CNTAO", 900.0, 1900.0, 2000.0, "BUSAN"), ("CNSHA", 1000.0, 2000.0, 2200.0, "BUSAN"),
               ("CNDLC", 950.0, 1950.0, 2050.0, "BUSAN"), ("CNSHA ", 1.0, 2.0, 3.0, "BUSAN")])),
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.join(here, "golden")
    shutil.rmtree(root, ignore_errors=True)
    for name, (old_cells, new_cells) in CASES.items():
        new_cells = new_cells if new_cells is not None else old_cells
        folder = os.path.join(root, name)
        os.makedirs(folder)
        write_both(folder, "old", old_cells)
        write_both(folder, "new", new_cells)
        old = read_hyundai(old_cells, False, mapped=False)
        new = read_hyundai(new_cells, False, mapped=False)
        entries = compare(old, new)
        with open(os.path.join(folder, "check.txt"), "w") as f:
            f.write("[Differences]\n")
            for n, entry in enumerate(entries, 1):
                f.write("%d: %s\n" % (n, "; ".join(
                    "%s %s" % (key, describe_value(v))
                    for key, v in zip(("Origin", "Destination", "Cubic_Value", "Old_Rate", "New_Rate"), entry))))
            f.write("[Filled_updated]\n%s[CubicValues_updated]\n%s" % (describe_book(old[0]), describe_book(old[1])))


if __name__ == "__main__":
    main()
