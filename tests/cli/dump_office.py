#!/usr/bin/python3
"""Prints the contents of office files, one line per value, for tests written
in C++ that check exported files with an independent reader:

  workbook:  SHEET!CELL<TAB>TYPE<TAB>VALUE   (sheet number from 1, TYPE n or s)
  document:  P<TAB>paragraph text  and  T<table>R<row>C<col><TAB>text (from 1)
"""

import sys

import docx
import openpyxl


def dump_workbook(path):
    wb = openpyxl.load_workbook(path)
    for number, ws in enumerate(wb.worksheets, start=1):
        for row in ws.iter_rows():
            for cell in row:
                if cell.value is None:
                    continue
                kind = "s" if isinstance(cell.value, str) else "n"
                value = cell.value
                if kind == "n" and float(value).is_integer():
                    value = int(value)
                print("%d!%s\t%s\t%s" % (number, cell.coordinate, kind, value))


def dump_document(path):
    document = docx.Document(path)
    for paragraph in document.paragraphs:
        print("P\t%s" % paragraph.text)
    for t, table in enumerate(document.tables, start=1):
        for r, row in enumerate(table.rows, start=1):
            for c, cell in enumerate(row.cells, start=1):
                print("T%dR%dC%d\t%s" % (t, r, c, cell.text))


for name in sys.argv[1:]:
    if name.endswith(".xlsx"):
        dump_workbook(name)
    else:
        dump_document(name)
