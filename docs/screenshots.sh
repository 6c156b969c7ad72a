#!/bin/sh
# Takes the screenshots of the four areas (docs/area-*-zh.png, -en.png), the
# enlarged and zoomed card (docs/area-grading-zoomed-*.png), the camera window
# (docs/camera-window-*.png), the question statistics and the regrade preview
# (docs/item-statistics-*.png, docs/regrade-preview-*.png) on the demo data,
# under Xvfb on a 1600x1000 screen with the window at its opening size, with
# the Chinese and the English language files.
#   docs/screenshots.sh [BUILD-FOLDER]
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
ninja -C "$build" -j2 tallyon_screenshots tallyon_demo_cards
for lang in zh en; do
    xvfb-run -a -s "-screen 0 1600x1000x24" "$build/bin/tallyon_screenshots" "$build/bin/data" docs "$lang"
done
