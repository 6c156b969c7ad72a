#pragma once
// Grading a picture that came from a device (a camera frame, a scanner page):
// read it as the next card of the grading list, store the picture of a card
// that was read, then append the card's row. A picture that cannot be read is
// neither stored nor listed.

#include <filesystem>
#include <functional>

#include "common/result.h"
#include "imaging/image_view.h"

namespace tallyon {

class Workbench;

// Stores the picture of card number `cardNumber` (the grading list's count
// plus 1) and returns the path of the file it wrote. It never replaces an
// existing file.
using PictureStore = std::function<Result<std::filesystem::path>(const ImageView& picture, int cardNumber)>;

enum class PictureOutcome {
    Listed,     // read, stored and appended
    Unreadable, // the card could not be read: nothing stored, no row
    NotStored,  // read, but the picture could not be stored: no row
    ListFull,   // the grading list holds its maximum of cards: not read
};

struct PictureGrading {
    PictureOutcome outcome = PictureOutcome::Unreadable;
    int row = 0;                   // the grading-list row added; 0 when none
    std::filesystem::path imageFile; // where the picture was stored
    double cardScore = 0.0;        // numeric value of the row's card score text
    Failure failure;               // why no row was added
};

// Reads `picture` as card count + 1; when it was read, stores it through
// `store` and appends its row (status normal). A failed store or a full list
// adds nothing and says why in `failure`.
PictureGrading GradePicture(Workbench& bench, const ImageView& picture, const PictureStore& store);

} // namespace tallyon
