#pragma once
// What the engine found on a card, in image coordinates, for drawing over the
// card picture: the fitted frame, every sampled cell, the cells read as marked,
// and the questions left unanswered.

#include <vector>

#include <QPointF>
#include <QPolygonF>

#include "shell/core_api.h"

namespace tallyon::app {

struct CardOverlay {
    bool frameFound = false;
    QPolygonF frame;               // corners TL, TR, BR, BL
    std::vector<QPointF> sideHits; // where the side searches first met the frame
    std::vector<QPointF> cells;    // every sampled cell centre
    std::vector<QPointF> marked;   // cells read as marked (exam digits, answers)
    std::vector<QPointF> unanswered; // option cells of questions read as unanswered
    std::vector<QPointF> doubtful;   // every cell of the places the reader was not sure of
    std::vector<QPointF> wrong;      // marked cells of the questions answered wrongly
    std::vector<QPointF> expected;   // the key's cells of those questions
    double cellRadius = 4;         // half the distance between neighbouring cells
};

// What a graded card holds for its overlay: the geometry kept with it and what
// its grade was made of (the exam number and the answers of the grading list).
struct OverlayCard {
    bool read = false;               // the card was read (not unreadable)
    FrameGeometry frame;
    std::vector<CellCentre> centres; // rebuilt from the kept geometry (CellCentresOf)
    std::string examNumber;
    std::vector<std::string> answers; // question q at index q-1
    std::vector<int> doubtfulDigits;    // 1-based digit positions
    std::vector<int> doubtfulQuestions; // 1-based question numbers
    // Questions whose answer differs from the key (1-based) and the key's
    // answers (question q at index q-1), for drawing the wrong answers.
    std::vector<int> wrongQuestions;
    std::vector<std::string> keyAnswers;
};

// Builds the overlay of a graded card.
CardOverlay MakeCardOverlay(const OverlayCard& card, const CardTemplate& cardTemplate);

} // namespace tallyon::app
