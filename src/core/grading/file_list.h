#pragma once
// The file lists of the answer-key, roster and results areas: entry 0 is the
// literal "Blank document", the others are the names (with extension) of the
// files of one kind in one folder of the data folder.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallyon {

inline constexpr std::string_view kBlankDocument = "Blank document";

class FileList {
public:
    FileList();
    // Entry 0 followed by `names`; selects entry `selected`.
    void assign(std::vector<std::string> names);

    int count() const { return static_cast<int>(m_entries.size()); }
    const std::string& entry(int index) const; // out of range: ""
    const std::vector<std::string>& entries() const { return m_entries; }

    // The selected entry; -1 when none is selected.
    int selected() const { return m_selected; }
    void select(int index); // out of range: no selection
    bool blankSelected() const { return m_selected == 0; }

    // Appends a name and returns its index.
    int append(std::string name);
    // Removes entry `index` (> 0) and selects entry 0.
    void remove(int index);

private:
    std::vector<std::string> m_entries;
    int m_selected = 0;
};

// How a save-as name typed by the user is judged.
enum class SaveAsName {
    Cancelled, // nothing typed, or cancelled: ends without a word
    Refused,   // blank after trimming, or holds "\", "/", ":" or ".": file name error
    Valid,
};
SaveAsName JudgeSaveAsName(const std::optional<std::string>& typed);

// True when a listed name starts with `name` (letter case ignored) and is
// exactly `extension.size()` characters longer: the file of that name exists.
bool ListedNameExists(const std::vector<std::string>& listed, std::string_view name, std::size_t extensionLength);

} // namespace tallyon
