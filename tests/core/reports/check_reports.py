#!/usr/bin/python3
"""Reads the exported workbooks and documents back with independent readers
(openpyxl, python-docx) and checks the cells the exports promise.

    check_reports.py REPORT_FIXTURE_WRITER

runs the writer into a temporary folder first (see report_fixtures.cpp for
the scenarios)."""

import os
import subprocess
import sys
import tempfile
import unittest
import zipfile

import docx
import openpyxl

WRITER = None
FOLDER = None
DATE = "2025-06-30"


def setUpModule():
    global FOLDER
    FOLDER = tempfile.TemporaryDirectory(prefix="tallyon-reports-")
    subprocess.run([WRITER, FOLDER.name], check=True)


def tearDownModule():
    FOLDER.cleanup()


def workbook(scenario):
    return openpyxl.load_workbook(os.path.join(FOLDER.name, scenario + ".xlsx"))


def document(scenario, number):
    return docx.Document(os.path.join(FOLDER.name, "%s-%d.docx" % (scenario, number)))


def row_values(ws, row, first, last):
    return [ws.cell(row=row, column=c).value for c in range(first, last + 1)]


def table_row(table, row):
    return [cell.text for cell in table.rows[row - 1].cells]


def is_number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool)


class WorkbookTest(unittest.TestCase):
    def test_every_sheet_has_the_title_in_b2_and_the_date(self):
        for scenario, title in (("basic", "class3"), ("items", "math"), ("class", "Class 7 (final)")):
            wb = workbook(scenario)
            # The template's seven sheets, then the question statistics.
            self.assertEqual(wb.sheetnames, ["Results", "Statistics", "Questions", "Answers", "Wrong answers",
                                             "Scores", "Wrong by question", "Question statistics"])
            for ws in wb.worksheets:
                self.assertEqual(ws["B2"].value, title, (scenario, ws.title))
                self.assertEqual(ws["B3"].value, DATE, (scenario, ws.title))

    def test_package_is_a_workbook_not_a_template(self):
        with zipfile.ZipFile(os.path.join(FOLDER.name, "basic.xlsx")) as package:
            types = package.read("[Content_Types].xml").decode()
        self.assertIn("spreadsheetml.sheet.main+xml", types)
        self.assertNotIn("template", types)

    def test_results_sheet_without_items_has_six_columns(self):
        ws = workbook("basic").worksheets[0]
        self.assertEqual(ws.max_column, 6)  # before reading G5, which would make the cell
        self.assertEqual(row_values(ws, 5, 1, 7),
                         ["Exam no.", "Name", "Total", "Rank", "Score", "Additional", None])
        self.assertEqual(row_values(ws, 6, 1, 6), ["2024001", "Alice", 95, 1, 93, 2])
        # Numbers are numbers, exam numbers stay text.
        self.assertTrue(all(is_number(v) for v in row_values(ws, 7, 3, 6)))
        self.assertIsInstance(ws["A7"].value, str)
        # The examinee without a card: blank total reads 0, as a number block does.
        self.assertEqual(row_values(ws, 8, 1, 6), ["2024003", "Chen", 0, 3, 0, 0])
        self.assertIsNone(ws["A9"].value)

    def test_results_sheet_with_items(self):
        ws = workbook("items").worksheets[0]
        self.assertEqual(row_values(ws, 5, 7, 8), ["Class", "Subject"])
        self.assertEqual(row_values(ws, 6, 7, 8), ["01", "B"])
        self.assertEqual(row_values(ws, 8, 7, 8), [None, None])

    def test_first_and_last_data_rows_of_a_class(self):
        wb = workbook("class")
        results, answers, wrong, scores = wb.worksheets[0], wb.worksheets[3], wb.worksheets[4], wb.worksheets[5]
        self.assertEqual(row_values(results, 6, 1, 4), ["3001", "Student 1", 99, 1])
        self.assertEqual(row_values(results, 45, 1, 4), ["3040", "Student 40", 60, 40])
        self.assertIsNone(results["A46"].value)
        self.assertEqual(answers["C5"].value, "No.1")
        self.assertEqual(answers["AA5"].value, "No.25")
        self.assertIsNone(answers["AB5"].value)
        # Student 1 marked C on question 2, student 40 on question 16.
        self.assertEqual(answers["D6"].value, "3")
        self.assertEqual(answers["R45"].value, "3")
        self.assertEqual(answers["AA45"].value, "1")
        self.assertEqual(wrong["D6"].value, " 2C.")
        self.assertEqual(wrong["D45"].value, " 16C.")
        self.assertEqual(scores["D6"].value, 0)
        self.assertEqual(scores["AA45"].value, 4)
        self.assertEqual(scores.max_row, 45)

    def test_statistics_and_ten_bands(self):
        ws = workbook("basic").worksheets[1]
        self.assertEqual([ws.cell(row=r, column=2).value for r in range(6, 17)],
                         [66.75, 95, 38.5, 2, 133.5, 1, 0, 0, 0, 1, 1])
        self.assertEqual([ws.cell(row=r, column=2).value for r in range(17, 23)], [50, 0, 0, 0, 50, 50])
        self.assertEqual(ws["D6"].value, "0 <= And < 10")
        self.assertEqual(ws["D15"].value, "90 <= And < 100")
        self.assertEqual(ws["E9"].value, 1)
        self.assertEqual(ws["E15"].value, 1)
        self.assertIsNone(ws["D16"].value)

    def test_twenty_five_bands_grow_below_the_statistics(self):
        ws = workbook("items").worksheets[1]
        self.assertEqual(ws["D6"].value, "0 <= And < 4")
        self.assertEqual(ws["D30"].value, "96 <= And < 100")
        self.assertEqual(row_values(ws, 29, 4, 5), ["92 <= And < 96", 1])
        self.assertIsNone(ws["D31"].value)
        # A band row beyond the template's rows has the look of the first one.
        self.assertEqual(ws["D30"].border.left.style, ws["D6"].border.left.style)

    def test_nobody_sat_leaves_the_percentages_empty(self):
        ws = workbook("nobody").worksheets[1]
        self.assertEqual(ws["B9"].value, 0)
        self.assertEqual([ws.cell(row=r, column=2).value for r in range(17, 23)], [None] * 6)
        self.assertEqual(row_values(ws, 6, 4, 5), ["0 <= And < 10", 0])
        self.assertIsNone(ws["D7"].value)

    def test_questions_sheet(self):
        ws = workbook("basic").worksheets[2]
        self.assertEqual(row_values(ws, 6, 1, 11), [1, "A", 2, 66, 100, 33, 0, 0, 0, 0, 0])
        self.assertEqual(row_values(ws, 7, 1, 4), [2, "BC", 3, 33])
        # A score value whose number is 0 shows the default score.
        self.assertEqual(ws["C8"].value, 2)
        # A blank key: no letters; blank item analysis reads 0.
        self.assertEqual(row_values(ws, 9, 1, 5), [4, None, 2, 0, 0])
        self.assertIsNone(ws["A10"].value)

    def test_answers_scores_and_wrong_lists_of_an_examinee_without_a_card(self):
        wb = workbook("basic")
        answers, wrong, scores, by_question = wb.worksheets[3], wb.worksheets[4], wb.worksheets[5], wb.worksheets[6]
        self.assertEqual(row_values(answers, 5, 1, 7), ["Exam no.", "Name", "No.1", "No.2", "No.3", "No.4", None])
        self.assertEqual(row_values(answers, 6, 3, 6), ["1", "23", "4", None])
        self.assertEqual(row_values(answers, 8, 1, 6), ["2024003", "Chen", None, None, None, None])
        self.assertEqual(row_values(scores, 7, 3, 6), [0, 1.5, 0, 0])
        self.assertEqual(row_values(scores, 8, 1, 6), ["2024003", "Chen", 0, 0, 0, 0])
        self.assertEqual(row_values(wrong, 6, 1, 4), ["2024001", "Alice", 95, None])
        self.assertEqual(row_values(wrong, 7, 3, 4), [38.5, " 1A. 1B. 2C. 4B."])
        self.assertEqual(row_values(wrong, 8, 1, 4), ["2024003", "Chen", 0, None])
        # Chen is listed under every question whose key is not blank.
        self.assertEqual(row_values(by_question, 5, 1, 4), ["No.1", "No.2", "No.3", "No.4"])
        self.assertEqual(row_values(by_question, 6, 1, 4), ["2024002 Bob"] * 4)
        self.assertEqual(row_values(by_question, 7, 1, 4), ["2024003 Chen"] * 3 + [None])
        self.assertEqual(row_values(by_question, 8, 1, 4), [None] * 4)

    def test_answers_sheet_puts_items_after_the_questions(self):
        ws = workbook("items").worksheets[3]
        self.assertEqual(row_values(ws, 5, 6, 8), ["No.4", "Class", "Subject"])
        self.assertEqual(row_values(ws, 6, 7, 8), ["01", "B"])

    def test_empty_report_keeps_the_template(self):
        wb = workbook("empty")
        self.assertEqual(wb.worksheets[0]["A5"].value, "Exam no.")
        self.assertIsNone(wb.worksheets[0]["A6"].value)
        self.assertEqual(wb.worksheets[1]["D6"].value, "0 <= And < 10")


class DocumentTest(unittest.TestCase):
    def test_packages_are_documents_with_the_paper_name(self):
        for number in range(1, 5):
            doc = document("class", number)
            text = "\n".join(p.text for p in doc.paragraphs)
            self.assertIn("Class 7 (final)", text)
            self.assertIn("Date: " + DATE, text)
            self.assertNotIn("[", text)

    def test_results_table(self):
        table = document("basic", 1).tables[0]
        self.assertEqual(len(table.rows), 4)
        self.assertEqual(table_row(table, 1), ["Exam no.", "Name", "Total", "Rank", "Score", "Additional"])
        self.assertEqual(table_row(table, 2), ["2024001", "Alice", "95", "1", "93", "2"])
        self.assertEqual(table_row(table, 4), ["2024003", "Chen", "", "3", "", ""])
        # Inserted rows keep the template row's alignment.
        self.assertEqual(table.rows[3].cells[2].paragraphs[0].alignment, table.rows[1].cells[2].paragraphs[0].alignment)

    def test_class_tables_have_one_row_per_examinee_and_question(self):
        results = document("class", 1).tables[0]
        self.assertEqual(len(results.rows), 41)
        self.assertEqual(table_row(results, 41)[:3], ["3040", "Student 40", "60"])
        wrong = document("class", 2).tables[0]
        self.assertEqual(len(wrong.rows), 41)
        self.assertEqual(table_row(wrong, 2)[3], "2C.")
        self.assertEqual(table_row(wrong, 41)[3], "16C.")
        paper = document("class", 4).tables[0]
        self.assertEqual(len(paper.rows), 26)
        self.assertEqual(table_row(paper, 26), ["25", "A", "4", "50", "50", "50", "0", "50", "0", "0", "0"])

    def test_wrong_answer_lists(self):
        table = document("basic", 2).tables[0]
        self.assertEqual(table_row(table, 1), ["Exam no.", "Name", "Total", "Wrong answers"])
        self.assertEqual(table_row(table, 2), ["2024001", "Alice", "95", ""])
        self.assertEqual(table_row(table, 3), ["2024002", "Bob", "38.5", "1AB.2C.3.4B."])
        # No card: every question with a key is listed.
        self.assertEqual(table_row(table, 4), ["2024003", "Chen", "", "1.2.3."])

    def test_score_analysis_with_ten_bands(self):
        doc = document("basic", 3)
        statistics, bands = doc.tables
        self.assertEqual([statistics.cell(r, 1).text for r in range(1, 18)],
                         ["66.75", "95", "38.5", "2", "133.5", "1", "0", "0", "0", "1", "1",
                          "50", "0", "0", "0", "50", "50"])
        self.assertEqual(statistics.cell(1, 0).text, "Average")
        self.assertEqual(len(bands.rows), 11)
        self.assertEqual(table_row(bands, 2), ["0 <= AND <10", "0"])
        self.assertEqual(table_row(bands, 5), ["30 <= AND <40", "1"])
        self.assertEqual(table_row(bands, 11), ["90 <= AND <100", "1"])

    def test_twenty_five_bands_add_four_rows(self):
        bands = document("items", 3).tables[1]
        self.assertEqual(len(bands.rows), 26)
        self.assertEqual(table_row(bands, 25), ["92 <= AND <96", "1"])
        self.assertEqual(table_row(bands, 26), ["96 <= AND <100", "1"])

    def test_nobody_sat_leaves_rates_and_bands_untouched(self):
        statistics, bands = document("nobody", 3).tables
        template = docx.Document(os.path.join(TEMPLATES, "score3.dotx.docx"))
        self.assertEqual([statistics.cell(r, 1).text for r in range(1, 12)], ["0"] * 11)
        self.assertEqual([statistics.cell(r, 1).text for r in range(12, 18)], [""] * 6)
        self.assertEqual([table_row(bands, r) for r in range(1, len(bands.rows) + 1)],
                         [table_row(template.tables[1], r) for r in range(1, len(template.tables[1].rows) + 1)])

    def test_paper_analysis(self):
        table = document("basic", 4).tables[0]
        self.assertEqual(len(table.rows), 5)
        self.assertEqual(table_row(table, 2), ["1", "A", "2", "66", "100", "33", "0", "0", "0", "0", "0"])
        self.assertEqual(table_row(table, 3)[:4], ["2", "BC", "3", "33"])
        # "0" is a value, not a blank: it stays; a blank value shows the default.
        self.assertEqual(table_row(table, 4)[2], "0")
        self.assertEqual(table_row(table, 5)[:4], ["4", "", "2", ""])

    def test_empty_report(self):
        self.assertEqual(len(document("empty", 1).tables[0].rows), 2)
        self.assertEqual(table_row(document("empty", 1).tables[0], 2), [""] * 6)
        self.assertEqual(len(document("empty", 4).tables[0].rows), 2)


class BlankCardWorkbookTest(unittest.TestCase):
    def test_one_printable_card_per_template(self):
        wb = openpyxl.load_workbook(os.path.join(FOLDER.name, "blank_cards.xlsx"))
        self.assertEqual(wb.sheetnames, ["Exam50", "Exam100", "Quiz20"])
        for ws, questions in zip(wb.worksheets, (50, 100, 20)):
            self.assertEqual(str(ws.page_setup.paperSize), "9", ws.title)
            self.assertTrue(ws.sheet_properties.pageSetUpPr.fitToPage, ws.title)
            self.assertIn(ws.page_setup.fitToWidth, (None, 1))
            self.assertIn(ws.page_setup.fitToHeight, (None, 1))
            self.assertFalse(ws.sheet_view.showGridLines)
            self.assertTrue(ws.print_area)
            # The frame and the orientation block are black cells.
            black = [c for row in ws.iter_rows() for c in row
                     if c.fill.fill_type == "solid" and c.fill.fgColor.rgb in ("FF000000", "00000000")]
            self.assertGreater(len(black), 20, ws.title)
            # Every question has its numbered label and an "A" bubble with a
            # border.
            texts = [c.value for row in ws.iter_rows() for c in row if c.value is not None]
            for q in (1, questions):
                self.assertIn(str(q), texts, ws.title)
            bubbles = [c for row in ws.iter_rows() for c in row if c.value == "A"]
            self.assertGreaterEqual(len(bubbles), questions, ws.title)
            self.assertTrue(all(c.border.left.style == "thin" for c in bubbles), ws.title)

    def test_the_selected_card_is_the_sheet_shown(self):
        self.assertEqual(openpyxl.load_workbook(os.path.join(FOLDER.name, "blank_cards.xlsx")).active.title, "Exam50")
        wb = openpyxl.load_workbook(os.path.join(FOLDER.name, "blank_cards_quiz.xlsx"))
        self.assertEqual(wb.active.title, "Quiz20")
        self.assertEqual([bool(ws.sheet_view.tabSelected) for ws in wb.worksheets], [False, False, True])
        self.assertEqual(wb.sheetnames, ["Exam50", "Exam100", "Quiz20"])


TEMPLATES = None


def quantile(values, fraction):
    ordered = sorted(values)
    position = fraction * (len(ordered) - 1)
    below = int(position)
    above = min(below + 1, len(ordered) - 1)
    return ordered[below] + (ordered[above] - ordered[below]) * (position - below)


def pearson(x, y):
    n = len(x)
    sx, sy = sum(x), sum(y)
    vx = n * sum(a * a for a in x) - sx * sx
    vy = n * sum(b * b for b in y) - sy * sy
    if vx <= 1e-9 or vy <= 1e-9:
        return None
    return (n * sum(a * b for a, b in zip(x, y)) - sx * sy) / (vx * vy) ** 0.5


class QuestionStatisticsSheetTest(unittest.TestCase):
    """The eighth sheet against the same figures computed here from the
    answers (sheet 4), scores (sheet 6), card scores (sheet 1) and key
    (sheet 3) of the same workbook."""

    def test_figures_agree_with_the_other_sheets(self):
        wb = workbook("class")
        results, questions, answers, scores, stats = (wb.worksheets[0], wb.worksheets[2], wb.worksheets[3],
                                                      wb.worksheets[5], wb.worksheets[7])
        n, count = 40, 25
        totals = [results.cell(row=6 + i, column=5).value for i in range(n)]
        self.assertEqual(stats["A1"].value, "Question statistics")
        self.assertEqual(stats["B5"].value, n)
        mean = sum(totals) / n
        variance = sum((t - mean) ** 2 for t in totals) / n
        self.assertAlmostEqual(stats["B8"].value, mean, places=9)
        self.assertAlmostEqual(stats["B9"].value, variance ** 0.5, places=9)
        self.assertAlmostEqual(stats["B10"].value, variance, places=9)
        self.assertAlmostEqual(stats["B11"].value, quantile(totals, 0.5), places=9)
        self.assertAlmostEqual(stats["B12"].value, quantile(totals, 0.25), places=9)
        self.assertAlmostEqual(stats["B13"].value, quantile(totals, 0.75), places=9)
        group = int(0.27 * n + 0.5)
        self.assertEqual(stats["B14"].value, group)
        order = sorted(range(n), key=lambda i: (-totals[i], int(results.cell(row=6 + i, column=1).value)))
        upper, lower = set(order[:group]), set(order[-group:])
        item_variances = 0.0
        for q in range(1, count + 1):
            row = 16 + q
            full = questions.cell(row=5 + q, column=3).value
            s = [scores.cell(row=6 + i, column=q + 2).value for i in range(n)]
            a = [answers.cell(row=6 + i, column=q + 2).value or "" for i in range(n)]
            rest = [t - x for t, x in zip(totals, s)]
            m = sum(s) / n
            item_variances += sum((x - m) ** 2 for x in s) / n
            self.assertEqual(stats.cell(row=row, column=1).value, q)
            self.assertEqual(stats.cell(row=row, column=2).value, questions.cell(row=5 + q, column=2).value)
            self.assertAlmostEqual(stats.cell(row=row, column=4).value, m / full, places=9)
            expected = pearson(s, rest)
            got = stats.cell(row=row, column=5).value
            if expected is None:
                self.assertIsNone(got, q)
            else:
                self.assertAlmostEqual(got, expected, places=9)
            d = (sum(s[i] for i in upper) - sum(s[i] for i in lower)) / group / full
            self.assertAlmostEqual(stats.cell(row=row, column=6).value, d, places=9)
            self.assertEqual(stats.cell(row=row, column=7).value, sum(1 for x in a if x == ""))
            self.assertEqual(stats.cell(row=row, column=8).value, sum(1 for x in a if len(x) > 1))
            for k in range(7):
                column = 11 + 4 * k
                chose = [1 if str(k + 1) in x else 0 for x in a]
                self.assertEqual(stats.cell(row=5 + 11, column=column).value, "ABCDEFG"[k] + " all")
                self.assertEqual(stats.cell(row=row, column=column).value, sum(chose))
                self.assertEqual(stats.cell(row=row, column=column + 1).value, sum(chose[i] for i in upper))
                self.assertEqual(stats.cell(row=row, column=column + 2).value, sum(chose[i] for i in lower))
                expected = pearson(chose, rest)
                got = stats.cell(row=row, column=column + 3).value
                if expected is None:
                    self.assertIsNone(got, (q, k))
                else:
                    self.assertAlmostEqual(got, expected, places=9)
        # Right or wrong (0 or 4 points): KR-20, which is alpha on such questions.
        self.assertEqual(stats["A6"].value, "Reliability (KR-20)")
        self.assertAlmostEqual(stats["B6"].value, count / (count - 1) * (1 - item_variances / variance), places=9)

    def test_nobody_sat(self):
        stats = workbook("nobody").worksheets[7]
        self.assertEqual(stats["B5"].value, 0)
        self.assertIsNone(stats["B6"].value)
        self.assertEqual(stats.cell(row=17, column=1).value, 1)
        self.assertIsNone(stats.cell(row=17, column=4).value)

if __name__ == "__main__":
    WRITER = sys.argv[1]
    # python-docx opens documents only, so the check gets a copy of the
    # template with the document content type.
    TEMPLATES = tempfile.mkdtemp(prefix="tallyon-templates-")
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "install", "sys", "score3.dotx")
    with zipfile.ZipFile(source) as src, zipfile.ZipFile(os.path.join(TEMPLATES, "score3.dotx.docx"), "w") as dst:
        for item in src.infolist():
            data = src.read(item.filename)
            if item.filename == "[Content_Types].xml":
                data = data.replace(b"template.main+xml", b"document.main+xml")
            dst.writestr(item, data)
    unittest.main(argv=[sys.argv[0], "-v"])
