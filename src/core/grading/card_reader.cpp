// The card reader the program uses, and reading pictures that are not files.
// Kept apart from the rest of the workbench: it is the one place that joins it
// to the image decoder and the recognition engine.

#include "grading/workbench.h"
#include "imaging/decode_limits.h"
#include "imaging/image_loader.h"

namespace tallyon {

CardReader DefaultCardReader()
{
    return [](const std::filesystem::path& image, const CardTemplate& cardTemplate, const ReadOptions& options,
              Orientation previous, QuestionScorer* scorer) {
        const DecodeBudgetScope budget; // the picture stays counted while the card is read
        auto loaded = LoadImage(image, LoadOptions{.grey = true});
        if (!loaded) {
            CardReading reading;
            reading.failure = loaded.error();
            return reading;
        }
        return ReadCard(loaded->view(), cardTemplate, options, previous, scorer);
    };
}

GradedCard Workbench::readPicture(const ImageView& picture)
{
    GradedCard card;
    if (!m_hasTemplate) {
        card.reading.failure = MakeFailure(FailureCode::Other, "no card template is loaded");
        return card;
    }
    CardScorer scorer(m_key, m_template.options);
    card.reading = ReadCard(picture, m_template, readOptions(), m_orientation, &scorer);
    card.cells = scorer.cells();
    card.cardScore = scorer.cardScore();
    if (card.reading.orientation != Orientation::Unknown)
        m_orientation = card.reading.orientation;
    return card;
}

} // namespace tallyon
