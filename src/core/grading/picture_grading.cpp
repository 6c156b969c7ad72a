/*
 * Grades one device picture as the next card of the workbench's grading list: checks room in the
 * list, reads the picture, stores it through the caller's PictureStore, then appends the row,
 * stopping with an outcome and failure at the first step that fails.
 */
#include "grading/picture_grading.h"

#include "common/text.h"
#include "grading/workbench.h"

namespace tallyon {

PictureGrading GradePicture(Workbench& bench, const ImageView& picture, const PictureStore& store)
{
    PictureGrading graded;
    // With 12 rows the picture is card 13; a full list is refused before any reading.
    const int cardNumber = bench.gradingList().rowCount() + 1;
    if (cardNumber > kMaxGradingRows) {
        graded.outcome = PictureOutcome::ListFull;
        graded.failure = MakeFailure(FailureCode::LimitExceeded, "the grading list is full");
        return graded;
    }
    const ScoredReading card = bench.readPicture(picture);
    if (!card.success()) {
        // The outcome stays at its default, Unreadable.
        graded.failure = card.reading.failure;
        return graded;
    }
    const Result<std::filesystem::path> stored = store(picture, cardNumber);
    if (!stored) {
        graded.outcome = PictureOutcome::NotStored;
        graded.failure = stored.error();
        return graded;
    }
    graded.imageFile = *stored;
    graded.row = bench.appendGradedCard(graded.imageFile, card);
    // appendGradedCard gives row 0 when no row was added, reported as a full list.
    if (graded.row == 0) {
        // The file stays: it holds a card that was read.
        graded.outcome = PictureOutcome::ListFull;
        graded.failure = MakeFailure(FailureCode::LimitExceeded, "the grading list is full");
        return graded;
    }
    graded.outcome = PictureOutcome::Listed;
    // A row without a score shows as 0.0.
    graded.cardScore = bench.gradingList().card(graded.row).score.value_or(0.0);
    return graded;
}

} // namespace tallyon
