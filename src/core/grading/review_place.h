#pragma once
// What the review queue shows of one place of a card: the cells of the place,
// where they lie in the card's picture, how dark each one is on the card's own
// scale, and which of them the place's value marks. Built from the cells
// rebuilt from the card's kept geometry (CellSamplesOf), so nothing is read
// again.

#include <string_view>
#include <vector>

#include "recognition/card_doubt.h"
#include "recognition/card_reading.h"
#include "template/card_template.h"

namespace tallyon {

struct PlaceCell {
    int digit = 0;        // exam number: digit position 1..D; a question: 0
    int value = 0;        // a question: option 1..N; an exam-number cell: the digit 0..9 it stands for
    double x = 0, y = 0;  // centre in the picture's pixels
    double darkness = 0;  // 0 blank paper .. 1 a full mark, clamped
    bool marked = false;  // the place's value marks this cell
};

struct PlaceLook {
    std::vector<PlaceCell> cells; // questions: options in order; exam number: each doubtful digit's ten cells
    double cellRadius = 0;        // about half the distance between neighbouring cells, in pixels
};

// The cells of `place` (kExamNumberPlace: the doubtful digits of `doubt`, or
// every digit without one; a question; kWholeCardPlace: none) with `value` (the
// exam number, or the answer as option digits). The card's scale comes from
// the doubt's blank and mark levels when they are at least 24 grey levels
// apart, else from the option cells of the card: the 60th percentile of their
// greys is the paper, the 5th the pencil. No cells when the samples have no
// centres.
PlaceLook LookAtPlace(const CellSamples& samples, const CardTemplate& cardTemplate, const CardDoubt* doubt, int place,
                      std::string_view value);

} // namespace tallyon
