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
    double cellRadius = 4;         // half the distance between neighbouring cells
};

// Builds the overlay of a reading made with ReadOptions::keepCellCentres.
CardOverlay MakeCardOverlay(const CardReading& reading, const CardTemplate& cardTemplate);

} // namespace tallyon::app
