"""The golden text form of the tests (describe() in test_support.h), for the
Python oracles: one cell a line, e.g. 'A1 text "Port"', 'B2 number 1250.5'."""


def quoted(text):
    """Text in double quotes with the C-style escapes of the golden form."""
    out = ['"']
    for ch in text:
        if ch == '"':
            out.append('\\"')
        elif ch == "\\":
            out.append("\\\\")
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\t":
            out.append("\\t")
        elif ch == "\r":
            out.append("\\r")
        elif ord(ch) < 0x20:
            out.append("\\x%02X" % ord(ch))
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


def number_text(value):
    """Shortest round-trip digits, as the C++ side's numberText."""
    if value == 0:
        return "0.0"
    return repr(float(value))


def column_letters(col):
    """'A' for column 1, 'AA' for 27."""
    letters = ""
    while col > 0:
        col, rem = divmod(col - 1, 26)
        letters = chr(65 + rem) + letters
    return letters


def cell_ref(row, col):
    """'A1' for row 0, column 0 (counted from 0)."""
    return "%s%d" % (column_letters(col + 1), row + 1)
