#pragma once
// Copies of card pages kept with a results set.
//
// A card graded from a page of a PDF or TIFF file keeps its page name
// ("…/scan.pdf#3") in the grading list and in every file the set writes. So
// that a saved set still shows its cards when the document is moved, renamed
// or deleted, each save keeps every such page as a JPEG file of its own in the
// picture folder ("Bmp"), named by PageCopyName from the set and the page
// (imaging/page_pictures.h). The card-picture loader turns to that copy when
// the document is missing or cannot be read.

#include <filesystem>
#include <string_view>

#include "common/result.h"
#include "grading/grading_list.h"

namespace tallyon {

// The message (section "main") of a save whose set was written while some of
// its page copies could not be.
inline constexpr std::string_view kPageCopiesMissingKey = "YEMIANTUXIANGWEIBAOCUN";

// Keeps set `set`'s copy of every card of `list` that is a page (its image
// has a page-name form and is no file of that name):
//  - a copy at least as new as its document is left as it is, so saving a
//    large set again renders nothing again;
//  - otherwise the page is written anew (PagePictureJpeg), crash-safely over
//    the old copy;
//  - when the document is missing or the page cannot be read, the set's own
//    copy is kept when there is one, or else the copy that `loadedSet` (the
//    set the list was loaded from, "" for none) keeps of the page is copied;
//  - a page for which none of this works has no copy.
// The picture folder is created when missing. Every copy that can be written
// is written; then, when some page has none, fails with WriteFailed
// (languageKey kPageCopiesMissingKey), the detail naming each such page and
// why, one a line.
Result<void> KeepPageCopies(const std::filesystem::path& pictures, std::string_view set, std::string_view loadedSet,
                            const GradingList& list);

// The copy of `image` that set `set` keeps in `pictures`, when `image` has a
// page-name form and that copy exists; "" otherwise (and always for an empty
// `set`).
std::filesystem::path PageCopyFile(const std::filesystem::path& pictures, std::string_view set,
                                   const std::filesystem::path& image);

} // namespace tallyon
