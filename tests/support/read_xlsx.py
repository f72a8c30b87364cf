"""Prints what .xlsx files hold, one fact a line, as an independent reader sees them.

    file PATH                    each file given, before its facts
    sheets NAME|NAME...          the sheets in tab order
    active NAME                  the sheet shown when the file opens
    selection NAME A2:A5         each sheet's selected cells
    width NAME C 12.5            each column given a width
    cell NAME A1 KIND VALUE      each cell written: s text, n number (as %.15g)
    look NAME A1 FORMAT|bold 1|size 11|fill D3D3D3|border thin thin thin thin

Used by the export's tests: the reading is openpyxl's, never the code that wrote the file.
"""
import sys

import openpyxl
from openpyxl.utils.datetime import to_excel


def colour(fill):
    if fill is None or fill.fill_type != "solid":
        return "none"
    rgb = fill.fgColor.rgb
    return rgb[-6:] if isinstance(rgb, str) else "other"


def side(s):
    return s.style if s is not None and s.style else "none"


def main(path):
    print("file " + path)
    book = openpyxl.load_workbook(path)
    print("sheets " + "|".join(book.sheetnames))
    print("active " + book.active.title)
    for ws in book.worksheets:
        name = ws.title
        for sel in ws.sheet_view.selection:
            print(f"selection {name} {sel.sqref}")
        for letter, dim in sorted(ws.column_dimensions.items()):
            if dim.width:
                print(f"width {name} {letter} {dim.width:g}")
        for row in ws.iter_rows():
            for c in row:
                if c.value is None and not c.has_style:
                    continue
                if c.value is None:
                    kind, value = "e", ""
                elif c.data_type == "n":
                    kind, value = "n", "%.15g" % c.value
                elif c.data_type == "d":  # a number the reader shows as a date
                    kind, value = "n", "%.15g" % to_excel(c.value)
                else:
                    kind, value = c.data_type, str(c.value)
                print(f"cell {name} {c.coordinate} {kind} {value}")
                b = c.border
                print(
                    f"look {name} {c.coordinate} {c.number_format}|bold {1 if c.font.b else 0}"
                    f"|size {c.font.sz:g}|fill {colour(c.fill)}"
                    f"|border {side(b.left)} {side(b.top)} {side(b.bottom)} {side(b.right)}"
                )


if __name__ == "__main__":
    for arg in sys.argv[1:]:
        main(arg)
