#!/usr/bin/env bash
# Makes the pictures of the exported reports shown in docs/: a class of cards
# of the shipped "Exam50" template is rendered, graded with the demo key and
# roster, saved as a results set and exported by the batch tool; LibreOffice
# turns the workbook and the four documents into PDF, pdftoppm the first pages
# into PNG files.
#
#   scripts/make_report_pictures.sh BUILD_DIR [OUT_DIR]
#
# Needs a build with the desktop program (for the PDF blank card), LibreOffice
# (libreoffice-calc-nogui, libreoffice-writer-nogui: not a build dependency)
# and poppler-utils. OUT_DIR defaults to docs/.
set -euo pipefail

build=$(cd "${1:?usage: $0 BUILD_DIR [OUT_DIR]}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
out=${2:-$root/docs}
batch="$build/bin/tallyon-batch"
work=$(mktemp -d /tmp/tallyon-pictures.XXXXXX)
trap 'rm -rf "$work"' EXIT

mkdir -p "$out" "$work/data" "$work/cards" "$work/export"
cp -r "$root/install/." "$work/data/"
for folder in Bmp ChengJi; do mkdir -p "$work/data/$folder"; done

# A class of 30 from the demo roster: most answers right, some wrong or blank,
# three absent. The seed keeps the pictures the same from run to run.
/usr/bin/python3 - "$work" "$root/install" <<'EOF'
import json, random, re, sys
work, install = sys.argv[1], sys.argv[2]
key = {}
for line in open(install + "/ShiJuan/Exam50.CHO", encoding="utf-8"):
    m = re.match(r"(\d+)DA=(\d*)", line.strip())
    if m:
        key[int(m.group(1))] = m.group(2)
roster = [re.findall(r'"([^"]*)"', line)[0] for line in open(install + "/MingCe/Demo.TXT", encoding="utf-8") if line.strip()]
random.seed(7)
for index, number in enumerate(roster[:33]):
    if index in (4, 17, 26):
        continue  # absent
    skill = random.uniform(0.45, 0.98)
    answers = []
    for q in range(1, 51):
        r = random.random()
        if r < skill:
            answers.append(key[q])
        elif r < skill + 0.04:
            answers.append("")
        else:
            answers.append(str(random.randint(1, 4)))
    with open("%s/cards/%02d.json" % (work, index), "w") as f:
        json.dump({"exam_number": number, "answers": answers}, f)
EOF

for marks in "$work"/cards/*.json; do
    "$batch" card --template Exam50 --dpi 150 --marks "$marks" --out "${marks%.json}.jpg" --data "$work/data"
done
"$batch" grade --key Exam50 --roster Demo --save Class3A --format table --data "$work/data" "$work/cards" >/dev/null
names=(results wrong-answers score-analysis paper-analysis)
picture() { # PDF NAME
    pdftoppm -r 80 -png -f 1 -l 1 -singlefile "$1" "$out/$2"
}
# The reports in both shipped languages.
for language in zh en; do
    if [ "$language" = en ]; then
        cp "$root/install/Language.en.txt" "$work/data/Language.txt"
    else
        cp "$root/install/Language.txt" "$work/data/Language.txt"
    fi
    rm -rf "$work/export" "$work/pdf" && mkdir -p "$work/export"
    mapfile -t files < <("$batch" export --results Class3A --data "$work/data" \
        --xlsx "$work/export/Class3A.xlsx" --docx 1,2,3,4 --out-dir "$work/export")
    soffice -env:UserInstallation="file://$work/lo-profile" --headless --convert-to pdf \
        --outdir "$work/pdf" "${files[@]}" >/dev/null 2>&1
    picture "$work/pdf/Class3A.pdf" "report-workbook-$language"
    for number in 1 2 3 4; do
        document=$(basename "${files[$number]}" .docx)
        picture "$work/pdf/$document.pdf" "report-document-$number-${names[$((number - 1))]}-$language"
    done
done
"$batch" card --template Exam50 --pdf "$work/blank card.pdf" --data "$work/data"
picture "$work/blank card.pdf" blank-card-pdf
echo "pictures written to $out"
