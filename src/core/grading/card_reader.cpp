// Reading pictures that are not files (camera frames, scanner pages).

#include "grading/workbench.h"

namespace tallyon {

ScoredReading Workbench::readPicture(const ImageView& picture)
{
    ScoredReading card;
    card.options = readOptions();
    card.reading = m_hasTemplate ? ReadCard(picture, m_template, card.options, m_orientation) : noTemplateReading();
    card.scores = scoreReading(card.reading);
    m_orientation = CarriedAfter(card.reading, m_orientation);
    return card;
}

} // namespace tallyon
