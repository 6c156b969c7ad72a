#!/usr/bin/python3
"""Makes the report templates shipped in install/sys/:

  Score.xltx          the workbook of the spreadsheet export (seven worksheets)
  score1..4.dotx      the documents of the document export

Run it from the repository root after changing the design, then commit the
files it writes:  /usr/bin/python3 scripts/make_report_templates.py

What the program relies on (keep it when changing the design):
  workbook  sheet n is the n-th worksheet; "B2" receives the paper name and "B3"
            the date; row 5 holds the column captions, row 6 is the prototype data
            row whose cell styles every written data row copies (a column beyond
            the last styled cell copies the last one); sheet 2 lists its
            statistics captions in A6:A22 with the values in column B, and the
            score bands in columns D and E from row 6.
  documents the placeholders "[PAPER_NAME]", "[REPORT_NAME]" and "[DATE]"
            (score3 also "[BANDS_HEADING]" over the band table); each
            table's first row is its header and its second row the prototype data
            row; score3 holds two tables: statistics (18 rows: header, 11 values,
            6 rates) and score bands (header + 21 band rows, label and count).
The captions written here are the English defaults; the export replaces them
with the texts of the user's language file.

Needs python3-openpyxl and python3-docx (Debian packages). The output is
byte-for-byte repeatable (fixed zip dates and document times).
"""

import datetime
import re
import io
import os
import sys
import zipfile

import openpyxl
from openpyxl.styles import Alignment, Border, Font, PatternFill, Side
from openpyxl.worksheet.properties import PageSetupProperties

import docx
from docx.enum.section import WD_ORIENT
from docx.enum.table import WD_TABLE_ALIGNMENT
from docx.enum.text import WD_ALIGN_PARAGRAPH
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Mm, Pt, RGBColor

FIXED_TIME = datetime.datetime(2024, 1, 1, 0, 0, 0)
HEADER_FILL = "DCE6F1"
LATIN_FONT = "Arial"
EAST_ASIAN_FONT = "SimSun"

# ---------------------------------------------------------------------------
# Workbook
# ---------------------------------------------------------------------------

THIN = Side(style="thin", color="808080")
BOX = Border(left=THIN, right=THIN, top=THIN, bottom=THIN)
HEADING_FONT = Font(name=LATIN_FONT, size=16, bold=True, color="1F3864")
CAPTION_FONT = Font(name=LATIN_FONT, size=10, color="595959")
TITLE_FONT = Font(name=LATIN_FONT, size=12, bold=True)
HEADER_FONT = Font(name=LATIN_FONT, size=10, bold=True)
DATA_FONT = Font(name=LATIN_FONT, size=10)
HEADER_FILL_X = PatternFill("solid", fgColor=HEADER_FILL)

# Sheet names, captions and the style of each column of the prototype row:
# "text" left, "centre" centred text, "number" general number, "percent"
# number with two decimals.
SHEETS = [
    ("Results", "Examinee results",
     [("Exam no.", 14, "text"), ("Name", 16, "text"), ("Total", 10, "number"),
      ("Rank", 8, "number"), ("Score", 10, "number"), ("Additional", 11, "number")]),
    ("Statistics", "Score statistics", None),
    ("Questions", "Paper analysis",
     [("No.", 7, "number"), ("Answer", 9, "centre"), ("Score", 8, "number"),
      ("Score rate %", 11, "number"), ("A", 7, "number"), ("B", 7, "number"),
      ("C", 7, "number"), ("D", 7, "number"), ("E", 7, "number"), ("F", 7, "number"),
      ("G", 7, "number")]),
    ("Answers", "Examinee answers",
     [("Exam no.", 14, "text"), ("Name", 16, "text"), (None, 7, "centre")]),
    ("Wrong answers", "Wrong answers by examinee",
     [("Exam no.", 14, "text"), ("Name", 16, "text"), ("Total", 9, "number"),
      ("Wrong answers", 60, "wrap")]),
    ("Scores", "Scores by question",
     [("Exam no.", 14, "text"), ("Name", 16, "text"), (None, 7, "number")]),
    ("Wrong by question", "Examinees who missed each question",
     [(None, 18, "text")]),
]

STATISTICS_ROWS = [
    ("Average", "0.00"), ("Highest", "General"), ("Lowest", "General"),
    ("Number sat", "General"), ("Sum of totals", "General"), ("Excellent", "General"),
    ("Good", "General"), ("Medium", "General"), ("Pass band", "General"),
    ("Failed", "General"), ("Passed in total", "General"), ("Excellent %", "0.00"),
    ("Good %", "0.00"), ("Medium %", "0.00"), ("Pass band %", "0.00"),
    ("Failed %", "0.00"), ("Pass rate %", "0.00"),
]

# Columns whose width repeats for every further column (one per question).
REPEAT_TO = 520


def data_style(cell, kind):
    cell.font = DATA_FONT
    cell.border = BOX
    if kind == "text":
        cell.alignment = Alignment(horizontal="left", vertical="center", indent=1)
        cell.number_format = "@"
    elif kind == "centre":
        cell.alignment = Alignment(horizontal="center", vertical="center")
        cell.number_format = "@"
    elif kind == "wrap":
        cell.alignment = Alignment(horizontal="left", vertical="center", wrap_text=True)
        cell.number_format = "@"
    elif kind == "percent":
        cell.alignment = Alignment(horizontal="right", vertical="center")
        cell.number_format = "0.00"
    else:
        cell.alignment = Alignment(horizontal="right", vertical="center")
        cell.number_format = "General"


def header_style(cell):
    cell.font = HEADER_FONT
    cell.fill = HEADER_FILL_X
    cell.border = BOX
    cell.alignment = Alignment(horizontal="center", vertical="center", wrap_text=True)


def page_setup(ws, title_rows="5:5"):
    ws.page_setup.paperSize = ws.PAPERSIZE_A4
    ws.page_setup.orientation = "portrait"
    ws.page_setup.fitToWidth = 1
    ws.page_setup.fitToHeight = 0
    ws.sheet_properties.pageSetUpPr = PageSetupProperties(fitToPage=True)
    ws.print_options.horizontalCentered = True
    ws.page_margins.left = ws.page_margins.right = 0.5
    ws.page_margins.top = 0.6
    ws.page_margins.bottom = 0.7
    ws.page_margins.header = ws.page_margins.footer = 0.3
    ws.print_title_rows = title_rows
    ws.oddFooter.center.text = "&P / &N"
    ws.oddFooter.center.size = 9
    ws.sheet_view.showGridLines = False


def head_block(ws, heading):
    ws["A1"] = heading
    ws["A1"].font = HEADING_FONT
    ws.row_dimensions[1].height = 26
    ws["A2"] = "Paper"
    ws["A3"] = "Date"
    for cell in (ws["A2"], ws["A3"]):
        cell.font = CAPTION_FONT
        cell.alignment = Alignment(horizontal="left", vertical="center")
    ws["B2"].font = TITLE_FONT
    ws["B3"].font = DATA_FONT
    ws["B3"].alignment = Alignment(horizontal="left")
    ws.row_dimensions[5].height = 30


def make_table_sheet(ws, heading, columns):
    head_block(ws, heading)
    for index, (caption, width, kind) in enumerate(columns, start=1):
        letter = openpyxl.utils.get_column_letter(index)
        header = ws.cell(row=5, column=index)
        header_style(header)
        if caption is not None:
            header.value = caption
        data_style(ws.cell(row=6, column=index), kind)
        ws.column_dimensions[letter].width = width
    last = len(columns)
    dim = ws.column_dimensions[openpyxl.utils.get_column_letter(last)]
    dim.min = last
    dim.max = REPEAT_TO
    ws.freeze_panes = "C6" if last > 2 and columns[1][0] == "Name" else "A6"
    page_setup(ws)


def make_statistics_sheet(ws, heading):
    head_block(ws, heading)
    for col, caption in ((1, "Statistic"), (2, "Value"), (4, "Score band"), (5, "Count")):
        header_style(ws.cell(row=5, column=col))
        ws.cell(row=5, column=col).value = caption
    for offset, (caption, number_format) in enumerate(STATISTICS_ROWS):
        row = 6 + offset
        label = ws.cell(row=row, column=1, value=caption)
        label.font = HEADER_FONT
        label.fill = HEADER_FILL_X
        label.border = BOX
        label.alignment = Alignment(horizontal="left", vertical="center", indent=1)
        value = ws.cell(row=row, column=2)
        data_style(value, "number")
        value.number_format = number_format
    data_style(ws.cell(row=6, column=4), "centre")
    data_style(ws.cell(row=6, column=5), "number")
    ws.column_dimensions["A"].width = 18
    ws.column_dimensions["B"].width = 12
    ws.column_dimensions["C"].width = 4
    ws.column_dimensions["D"].width = 20
    ws.column_dimensions["E"].width = 10
    page_setup(ws)


def make_workbook(path):
    wb = openpyxl.Workbook()
    wb.remove(wb.active)
    for name, heading, columns in SHEETS:
        ws = wb.create_sheet(name)
        if columns is None:
            make_statistics_sheet(ws, heading)
        else:
            make_table_sheet(ws, heading, columns)
    wb.active = 0
    wb.template = True
    wb.properties.creator = "Tallyon"
    wb.properties.title = "Exam results"
    wb.properties.created = FIXED_TIME
    wb.properties.modified = FIXED_TIME
    buffer = io.BytesIO()
    wb.save(buffer)
    # Print titles in the absolute form spreadsheet programs write themselves.
    write_normalised(buffer.getvalue(), path, {"xl/workbook.xml": [("!5:5<", "!$5:$5<")]})


# ---------------------------------------------------------------------------
# Documents
# ---------------------------------------------------------------------------

def set_cell_shading(cell, fill):
    tc_pr = cell._tc.get_or_add_tcPr()
    shd = OxmlElement("w:shd")
    shd.set(qn("w:val"), "clear")
    shd.set(qn("w:color"), "auto")
    shd.set(qn("w:fill"), fill)
    tc_pr.append(shd)


def set_cell_width(cell, mm):
    cell.width = Mm(mm)


def mark_row(row, header):
    tr_pr = row._tr.get_or_add_trPr()
    cant_split = OxmlElement("w:cantSplit")
    tr_pr.append(cant_split)
    if header:
        tbl_header = OxmlElement("w:tblHeader")
        tr_pr.append(tbl_header)


def table_borders(table):
    tbl_pr = table._tbl.tblPr
    borders = OxmlElement("w:tblBorders")
    for edge in ("top", "left", "bottom", "right", "insideH", "insideV"):
        element = OxmlElement("w:" + edge)
        element.set(qn("w:val"), "single")
        element.set(qn("w:sz"), "4")
        element.set(qn("w:space"), "0")
        element.set(qn("w:color"), "808080")
        borders.append(element)
    tbl_pr.append(borders)
    margins = OxmlElement("w:tblCellMar")
    for edge, width in (("left", 70), ("right", 70)):
        element = OxmlElement("w:" + edge)
        element.set(qn("w:w"), str(width))
        element.set(qn("w:type"), "dxa")
        margins.append(element)
    tbl_pr.append(margins)


def cell_paragraph(cell, text, align, bold=False):
    paragraph = cell.paragraphs[0]
    paragraph.alignment = align
    paragraph.paragraph_format.space_before = Pt(1)
    paragraph.paragraph_format.space_after = Pt(1)
    if text:
        run = paragraph.add_run(text)
        run.bold = bold


ALIGN = {
    "text": WD_ALIGN_PARAGRAPH.LEFT,
    "centre": WD_ALIGN_PARAGRAPH.CENTER,
    "number": WD_ALIGN_PARAGRAPH.RIGHT,
}


def add_table(document, columns, data_rows=1, first_column=None):
    """columns: (caption, width in mm, kind). first_column: captions written
    into column 1 of the data rows (a caption table)."""
    table = document.add_table(rows=1 + data_rows, cols=len(columns))
    table.alignment = WD_TABLE_ALIGNMENT.CENTER
    table.autofit = False
    table_borders(table)
    for index, (caption, width, kind) in enumerate(columns):
        header = table.cell(0, index)
        set_cell_width(header, width)
        set_cell_shading(header, HEADER_FILL)
        cell_paragraph(header, caption, WD_ALIGN_PARAGRAPH.CENTER, bold=True)
        for row in range(1, 1 + data_rows):
            cell = table.cell(row, index)
            set_cell_width(cell, width)
            text = ""
            align = ALIGN[kind]
            if index == 0 and first_column is not None:
                text = first_column[row - 1]
                set_cell_shading(cell, HEADER_FILL)
                align = WD_ALIGN_PARAGRAPH.LEFT
            cell_paragraph(cell, text, align)
    for index, row in enumerate(table.rows):
        mark_row(row, header=(index == 0))
    # The grid decides the column widths of a fixed-layout table.
    for grid_column, (_, width, _) in zip(table._tbl.tblGrid.findall(qn("w:gridCol")), columns):
        grid_column.set(qn("w:w"), str(round(width * 1440 / 25.4)))
    return table


def page_number_footer(section):
    paragraph = section.footer.paragraphs[0]
    paragraph.alignment = WD_ALIGN_PARAGRAPH.CENTER
    run = paragraph.add_run()
    begin = OxmlElement("w:fldChar")
    begin.set(qn("w:fldCharType"), "begin")
    instruction = OxmlElement("w:instrText")
    instruction.set(qn("xml:space"), "preserve")
    instruction.text = " PAGE "
    separate = OxmlElement("w:fldChar")
    separate.set(qn("w:fldCharType"), "separate")
    number = OxmlElement("w:t")
    number.text = "1"
    end = OxmlElement("w:fldChar")
    end.set(qn("w:fldCharType"), "end")
    for element in (begin, instruction, separate, number, end):
        run._r.append(element)
    run.font.size = Pt(9)


def new_document(report_name):
    document = docx.Document()
    section = document.sections[0]
    section.orientation = WD_ORIENT.PORTRAIT
    section.page_width = Mm(210)
    section.page_height = Mm(297)
    section.left_margin = section.right_margin = Mm(18)
    section.top_margin = Mm(16)
    section.bottom_margin = Mm(16)
    section.header_distance = section.footer_distance = Mm(8)

    normal = document.styles["Normal"]
    normal.font.name = LATIN_FONT
    normal.font.size = Pt(10)
    r_pr = normal.element.get_or_add_rPr()
    fonts = r_pr.find(qn("w:rFonts"))
    fonts.set(qn("w:eastAsia"), EAST_ASIAN_FONT)
    normal.paragraph_format.space_after = Pt(0)

    title = document.add_paragraph()
    title.alignment = WD_ALIGN_PARAGRAPH.CENTER
    title.paragraph_format.space_after = Pt(2)
    run = title.add_run("[PAPER_NAME]")
    run.bold = True
    run.font.size = Pt(18)
    run.font.color.rgb = RGBColor(0x1F, 0x38, 0x64)

    subtitle = document.add_paragraph()
    subtitle.alignment = WD_ALIGN_PARAGRAPH.CENTER
    subtitle.paragraph_format.space_after = Pt(2)
    run = subtitle.add_run("[REPORT_NAME]")
    run.font.size = Pt(13)

    date = document.add_paragraph()
    date.alignment = WD_ALIGN_PARAGRAPH.RIGHT
    date.paragraph_format.space_after = Pt(6)
    run = date.add_run("[DATE]")
    run.font.size = Pt(9)
    run.font.color.rgb = RGBColor(0x59, 0x59, 0x59)

    page_number_footer(section)
    document.core_properties.author = "Tallyon"
    document.core_properties.last_modified_by = "Tallyon"
    document.core_properties.created = FIXED_TIME
    document.core_properties.modified = FIXED_TIME
    document.core_properties.revision = 1
    document.core_properties.title = report_name
    return document


def sub_heading(document, text):
    paragraph = document.add_paragraph()
    paragraph.alignment = WD_ALIGN_PARAGRAPH.CENTER
    paragraph.paragraph_format.space_before = Pt(10)
    paragraph.paragraph_format.space_after = Pt(3)
    paragraph.paragraph_format.keep_with_next = True
    run = paragraph.add_run(text)
    run.bold = True
    run.font.size = Pt(11)


def save_document(document, path):
    buffer = io.BytesIO()
    document.save(buffer)
    write_normalised(buffer.getvalue(), path, {"[Content_Types].xml": [
        ("wordprocessingml.document.main+xml", "wordprocessingml.template.main+xml")]},
        drop=THUMBNAIL)


def make_documents(folder):
    document = new_document("Examinee results")
    add_table(document, [("Exam no.", 30, "text"), ("Name", 36, "text"), ("Total", 24, "number"),
                         ("Rank", 20, "number"), ("Score", 24, "number"),
                         ("Additional", 24, "number")])
    save_document(document, os.path.join(folder, "score1.dotx"))

    document = new_document("Wrong answers by examinee")
    add_table(document, [("Exam no.", 28, "text"), ("Name", 30, "text"), ("Total", 18, "number"),
                         ("Wrong answers", 98, "text")])
    save_document(document, os.path.join(folder, "score2.dotx"))

    document = new_document("Score statistics")
    add_table(document, [("Statistic", 60, "text"), ("Value", 40, "number")], data_rows=17,
              first_column=[caption for caption, _ in STATISTICS_ROWS])
    sub_heading(document, "[BANDS_HEADING]")
    add_table(document, [("Score band", 60, "centre"), ("Count", 40, "number")], data_rows=21)
    save_document(document, os.path.join(folder, "score3.dotx"))

    document = new_document("Paper analysis")
    add_table(document, [("No.", 12, "number"), ("Answer", 18, "centre"), ("Score", 15, "number"),
                         ("Score rate %", 20, "number"), ("A", 13, "number"), ("B", 13, "number"),
                         ("C", 13, "number"), ("D", 13, "number"), ("E", 13, "number"),
                         ("F", 13, "number"), ("G", 13, "number")])
    save_document(document, os.path.join(folder, "score4.dotx"))


# ---------------------------------------------------------------------------
# Repeatable packages
# ---------------------------------------------------------------------------

# The library's default document carries a picture of its own as thumbnail.
THUMBNAIL = "docProps/thumbnail.jpeg"


def write_normalised(data, path, replacements, drop=None):
    """Rewrites a package with fixed entry dates, [Content_Types].xml first,
    applying the text replacements {entry: [(old, new), ...]}."""
    source = zipfile.ZipFile(io.BytesIO(data))
    original = source.namelist()
    names = sorted(original, key=lambda name: (name != "[Content_Types].xml", original.index(name)))
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as target:
        for name in names:
            if name == drop:
                continue
            content = source.read(name)
            if drop and name == "_rels/.rels":
                content = re.sub(rb'<Relationship [^>]*Target="/?' + re.escape(drop.encode()) + rb'"[^>]*/>',
                                 b"", content)
            if name in replacements:
                text = content.decode("utf-8")
                for old, new in replacements[name]:
                    text = text.replace(old, new)
                content = text.encode("utf-8")
            info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            target.writestr(info, content)
    with open(path, "wb") as handle:
        handle.write(out.getvalue())


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = os.path.join(root, "install", "sys")
    if len(sys.argv) > 1:
        folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    make_workbook(os.path.join(folder, "Score.xltx"))
    make_documents(folder)
    print("templates written to", folder)


if __name__ == "__main__":
    main()
