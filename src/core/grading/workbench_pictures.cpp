// Card pictures of the workbench: the copies a results set keeps of pages of
// PDF and TIFF files, and the loader that turns to them.

#include "grading/page_copies.h"
#include "grading/workbench.h"
#include "imaging/card_pages.h"

namespace tallyon {

namespace fs = std::filesystem;

namespace {

// The base name of the selected results set, "" when entry 0 (or none) is selected.
std::string SelectedSet(const FileList& files)
{
    const int entry = files.selected();
    if (entry <= 0 || entry >= files.count())
        return {};
    return ResultsBaseName(files.entry(entry));
}

} // namespace

Result<void> Workbench::keepPageCopies(std::string_view base) const
{
    return KeepPageCopies(m_data.resolve(kImagesFolder), base, SelectedSet(m_resultsDesk.files()), m_grading.list());
}

void Workbench::reportPageCopies(const Result<void>& kept, Prompter& prompter)
{
    if (!kept)
        prompter.showMessage(LangKey{"main", kPageCopiesMissingKey}, "\n\n" + kept.error().detail);
}

fs::path Workbench::cardPictureFile(const fs::path& image) const
{
    if (CardImageExists(image))
        return image;
    const fs::path copy = PageCopyFile(m_data.resolve(kImagesFolder), SelectedSet(m_resultsDesk.files()), image);
    return copy.empty() ? image : copy;
}

Result<Image> Workbench::loadCardPicture(const fs::path& image, const LoadOptions& options) const
{
    Result<Image> loaded = LoadImage(image, options);
    if (loaded)
        return loaded;
    const fs::path copy = PageCopyFile(m_data.resolve(kImagesFolder), SelectedSet(m_resultsDesk.files()), image);
    if (copy.empty())
        return loaded;
    Result<Image> kept = LoadImage(copy, options);
    return kept ? std::move(kept) : std::move(loaded);
}

} // namespace tallyon
