#pragma once
// What the answer-key, roster and results areas share about their files: the
// path of a list entry, the question before a list moves on from a table with
// unsaved edits, and "save as" under a name the user types.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "grading/file_list.h"
#include "shell/data_folder.h"
#include "shell/prompter.h"

namespace tallyon {

// "folder/name" inside the data folder.
std::filesystem::path DeskFilePath(const DataFolder& data, std::string_view folder, std::string_view name);

// Whether the user lets `list` move on to `entry` from a table with unsaved
// edits: asks Yes/No/Cancel (`question` with the current file's name) and
// saves on Yes. True at once when nothing is modified or the entry stays.
bool MayLeaveFile(bool modified, const FileList& list, int entry, LangKey question, Prompter& prompter,
                  const std::function<bool()>& save);

// Save as: asks a name ("QINGSHURUXINDEWENJIANMINGBUHANHOUZHUI", title
// "LINGCUNWEI"); nothing typed ends; a blank name ends unless
// `refuseBlankWithMessage`; an existing file asks "WENJIANYICUNZAISHIFOUYAOFUGAI"
// (No ends); a refused name shows "WENJIANMINGCHUCUO". Then `write(name)`; a
// failed write shows "WENJIANBAOCUNSHIBAI", a written one "WENJIANYIBAOCUN",
// and a new file is appended to `list` and handed to `selectNew`.
bool SaveUnderNewName(Prompter& prompter, const DataFolder& data, std::string_view folder, std::string_view extension,
                      FileList& list, bool refuseBlankWithMessage, const std::function<bool(const std::string&)>& write,
                      const std::function<void(int)>& selectNew);

// Writes the file of the list's selected entry (> 0) through `write`; shows
// "WENJIANBAOCUNSHIBAI" when that fails and "WENJIANYIBAOCUN" when it is written.
bool SaveSelectedFile(Prompter& prompter, const DataFolder& data, std::string_view folder, const FileList& list,
                      const std::function<bool(const std::filesystem::path&)>& write);

// Deletes the file of the list's selected entry: with only entry 0 listed shows
// "ZUIHOUYITIAOJILUBUNENGSHANCHU"; entry 0 selected does nothing; else asks
// "NINSHIFOUQUEDINGYAOSHANCHUDANGQIANJILU" naming the file and on Yes deletes
// it and removes its entry. True when deleted.
bool DeleteSelectedFile(Prompter& prompter, const DataFolder& data, std::string_view folder, FileList& list);

} // namespace tallyon
