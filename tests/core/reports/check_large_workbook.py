#!/usr/bin/python3
"""Reads a workbook written by the streaming export back with openpyxl and
checks every cell of its five examinee sheets against the formulas of
large_report.h.

    check_large_workbook.py LARGE_WORKBOOK_WRITER"""

import os
import subprocess
import sys
import tempfile
import unittest

import openpyxl

WRITER = None
EXAMINEES = 260
QUESTIONS = 40


def answer(i, q):
    if i % 10 == 0:
        return ""
    if (i + q) % 11 == 0:
        return ""
    if (i + q) % 13 == 0:
        return "24"
    return str(1 + (i * 7 + q * 3) % 5)


def key(q):
    return str(1 + (q * 7) % 5)


def number(text):
    return int(text) if text else 0


def wrong(i, q):
    return number(answer(i, q)) != number(key(q))


def exam(i):
    return "2026%05d" % i


def name(i):
    return "Examinee %d" % i


def total(i):
    if i % 10 == 0:
        return 0
    return sum(1 for q in range(1, QUESTIONS + 1) if answer(i, q) == key(q))


def blank(text):
    return text if text != "" else None


class LargeWorkbookTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="tallyon-large-")
        path = os.path.join(cls.folder.name, "large.xlsx")
        subprocess.run([WRITER, path, str(EXAMINEES), str(QUESTIONS)], check=True)
        cls.wb = openpyxl.load_workbook(path)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def rows(self, sheet, last_column):
        ws = self.wb.worksheets[sheet]
        self.assertEqual(ws.max_row, EXAMINEES + 5)
        return [list(r) for r in ws.iter_rows(min_row=6, max_row=EXAMINEES + 5, max_col=last_column,
                                               values_only=True)]

    def test_seven_sheets_and_the_statistics_with_title_and_date(self):
        self.assertEqual(len(self.wb.worksheets), 8)
        self.assertEqual(self.wb.sheetnames[7], "Question statistics")
        for ws in self.wb.worksheets:
            self.assertEqual(ws["B2"].value, "large")
            self.assertEqual(ws["B3"].value, "2025-06-30")

    def test_results(self):
        rows = self.rows(0, 8)
        for i, row in enumerate(rows, 1):
            self.assertEqual(row, [exam(i), name(i), total(i), i, total(i), 0, "Class %d" % (i % 7), "S"], i)

    def test_answers(self):
        ws = self.wb.worksheets[3]
        self.assertEqual(ws.cell(row=5, column=3).value, "No.1")
        self.assertEqual(ws.cell(row=5, column=QUESTIONS + 3).value, "Class")
        rows = self.rows(3, QUESTIONS + 4)
        for i, row in enumerate(rows, 1):
            expected = [exam(i), name(i)] + [blank(answer(i, q)) for q in range(1, QUESTIONS + 1)]
            expected += ["Class %d" % (i % 7), "S"]
            self.assertEqual(row, expected, i)

    def test_wrong_answers(self):
        rows = self.rows(4, 4)
        for i, row in enumerate(rows, 1):
            listed = ""
            for q in range(1, QUESTIONS + 1):
                if i % 10 != 0 and wrong(i, q):
                    for option in "1234567":
                        if option in answer(i, q):
                            listed += " %d%s." % (q, "ABCDEFG"[int(option) - 1])
            self.assertEqual(row, [exam(i), name(i), total(i), blank(listed)], i)

    def test_scores(self):
        rows = self.rows(5, QUESTIONS + 2)
        for i, row in enumerate(rows, 1):
            scores = [1 if i % 10 != 0 and answer(i, q) == key(q) else 0 for q in range(1, QUESTIONS + 1)]
            self.assertEqual(row, [exam(i), name(i)] + scores, i)

    def test_wrong_by_question(self):
        rows = self.rows(6, QUESTIONS)
        for q in range(1, QUESTIONS + 1):
            listed = ["%s %s" % (exam(i), name(i)) for i in range(1, EXAMINEES + 1) if wrong(i, q)]
            column = [row[q - 1] for row in rows]
            self.assertEqual(column, listed + [None] * (EXAMINEES - len(listed)), q)


if __name__ == "__main__":
    WRITER = sys.argv.pop(1)
    unittest.main()
