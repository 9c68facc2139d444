"""The golden text form of the tests (describe() in test_support.h), for the
Python oracles and fixture generators: one cell a line, e.g. 'A1 text "Port"',
'B2 number 1250.5', 'C3 text "CNSHA" red'.

A cell value here is a str (text), an int or float (number), a bool
(boolean), an Err (error cell) or None (empty).
"""


class Err:
    """An error cell by its code: 7 for #DIV/0!, 42 for #N/A."""

    def __init__(self, code):
        self.code = code

    def __eq__(self, other):
        return isinstance(other, Err) and other.code == self.code

    def __repr__(self):
        return "Err(%d)" % self.code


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


def describe_value(value):
    """'text "..."', 'number N', 'boolean 0|1', 'error CODE' or 'empty'."""
    if value is None or value == "":
        return "empty"
    if isinstance(value, str):
        return "text " + quoted(value)
    if isinstance(value, bool):
        return "boolean %d" % int(value)
    if isinstance(value, Err):
        return "error %d" % value.code
    return "number " + number_text(value)


def describe_book(book):
    """An output book, {(row, col): (value, red)} counted from 1, as
    describe(OutputBook) gives it: row-major, empty cells only when red."""
    lines = []
    for (r, c) in sorted(book):
        value, red = book[(r, c)]
        if (value is None or value == "") and not red:
            continue
        lines.append("%s%d %s%s" % (column_letters(c), r, describe_value(value), " red" if red else ""))
    return "".join(line + "\n" for line in lines)
