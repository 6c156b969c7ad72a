/*
 * Shared file actions for lists of data-folder files: building the path of an entry, asking before
 * leaving a modified file, saving under a typed name, saving the selected entry and deleting it.
 * Each function takes a Prompter for its questions and messages and a callback for the actual
 * write, so the caller owns the file format. Entry 0 is the placeholder that FileList always keeps
 * first, and these functions never delete it.
 */
#include "grading/desk_files.h"

#include <optional>
#include <system_error>

#include "common/text.h"

namespace tallyon {

std::filesystem::path DeskFilePath(const DataFolder& data, std::string_view folder, std::string_view name)
{
    // Joins with '/' and leaves it to DataFolder::resolve to turn the relative text into a path.
    return data.resolve(std::string(folder) + "/" + std::string(name));
}

bool MayLeaveFile(bool modified, const FileList& list, int entry, LangKey question, Prompter& prompter,
                  const std::function<bool()>& save)
{
    // Moving to entry 0 or below is also allowed without asking.
    if (!modified || entry <= 0 || entry == list.selected())
        return true;
    const int current = list.selected();
    // With nothing selected (0 or -1), the question is shown without a name.
    const std::string name = current > 0 ? list.entry(current) : std::string();
    switch (prompter.askYesNoCancel(question, name.empty() ? std::string() : "\n" + name)) {
    case PromptAnswer::Yes: return save();
    case PromptAnswer::No: return true;
    case PromptAnswer::Cancel: break;
    }
    // Cancel keeps the list where it is.
    return false;
}

bool SaveUnderNewName(Prompter& prompter, const DataFolder& data, std::string_view folder, std::string_view extension,
                      FileList& list, bool refuseBlankWithMessage, const std::function<bool(const std::string&)>& write,
                      const std::function<void(int)>& selectNew)
{
    const std::optional<std::string> typed = prompter.askText(
        LangKey{"main", "QINGSHURUXINDEWENJIANMINGBUHANHOUZHUI"}, LangKey{"main", "LINGCUNWEI"}, {});
    const SaveAsName judged = JudgeSaveAsName(typed);
    if (judged == SaveAsName::Cancelled)
        return false;
    const std::string name = Trim(*typed);
    // JudgeSaveAsName already refused a name that is blank after trimming. Here it ends silently
    // unless the caller wants the refusal message below.
    if (name.empty() && !refuseBlankWithMessage)
        return false;

    // The extension includes its dot, so ".txt" is listed as "txt"; the existence check uses the
    // extension's full length, dot included.
    const std::string listed(extension.substr(1));
    const bool exists = !name.empty() && ListedNameExists(data.list(folder, listed), name, extension.size());
    // Overwriting is asked before a refused name is reported, so a refused name that matches a
    // listed file asks first.
    if (exists && !prompter.askYesNo(LangKey{"main", "WENJIANYICUNZAISHIFOUYAOFUGAI"}))
        return false;
    if (judged == SaveAsName::Refused) {
        prompter.showMessage(LangKey{"main", "WENJIANMINGCHUCUO"});
        return false;
    }
    if (!write(name)) {
        prompter.showMessage(LangKey{"main", "WENJIANBAOCUNSHIBAI"});
        return false;
    }
    prompter.showMessage(LangKey{"main", "WENJIANYIBAOCUN"});
    // An overwritten file already has its entry, so only a new name is appended; append returns
    // its index for selectNew.
    if (!exists)
        selectNew(list.append(name + std::string(extension)));
    return true;
}

bool SaveSelectedFile(Prompter& prompter, const DataFolder& data, std::string_view folder, const FileList& list,
                      const std::function<bool(const std::filesystem::path&)>& write)
{
    // The entry text is trimmed before the path is built.
    if (!write(DeskFilePath(data, folder, Trim(list.entry(list.selected()))))) {
        prompter.showMessage(LangKey{"main", "WENJIANBAOCUNSHIBAI"});
        return false;
    }
    prompter.showMessage(LangKey{"main", "WENJIANYIBAOCUN"});
    return true;
}

bool DeleteSelectedFile(Prompter& prompter, const DataFolder& data, std::string_view folder, FileList& list)
{
    // A list holding only the placeholder has nothing to delete.
    if (list.count() <= 1) {
        prompter.showMessage(LangKey{"main", "ZUIHOUYITIAOJILUBUNENGSHANCHU"});
        return false;
    }
    const int entry = list.selected();
    // The question names the file it deletes.
    if (entry <= 0
        || !prompter.askYesNo(LangKey{"main", "NINSHIFOUQUEDINGYAOSHANCHUDANGQIANJILU"}, "\n\n" + list.entry(entry)))
        return false;
    std::error_code ignored;
    // Removal errors are ignored. The entry leaves the list either way, and FileList::remove
    // resets the selection to 0.
    std::filesystem::remove(DeskFilePath(data, folder, list.entry(entry)), ignored);
    list.remove(entry);
    return true;
}

} // namespace tallyon
