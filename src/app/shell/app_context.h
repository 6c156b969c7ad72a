#pragma once
// What every window of the program needs from start-up: the data folder and the
// language table (with Chinese mode and the application title). Start-up builds
// one and passes it by reference; it does not change while the program runs.

#include <filesystem>

#include <QString>

#include "shell/data_folder.h"
#include "shell/language.h"

namespace tallyon::app {

class AppContext {
public:
    AppContext(DataFolder data, LanguageTable language)
        : m_data(std::move(data)), m_language(std::move(language))
    {
    }

    const DataFolder& data() const { return m_data; }
    const LanguageTable& language() const { return m_language; }

    // The text of a language key as Qt text ("" when missing).
    QString text(LangKey key) const;
    bool chineseMode() const { return m_language.chineseMode(); }
    // The application title: the Chinese form in Chinese mode, else "Tallyon".
    QString title() const;

    std::filesystem::path settingsFile() const { return m_data.resolve(kSettingsFile); }
    // The user guide's start page: "help/index.html" (Chinese), in English
    // "help/index.en.html" when the data folder has it.
    std::filesystem::path helpFile() const;

private:
    DataFolder m_data;
    LanguageTable m_language;
};

// "V8.0": the version label of the splash and the about box.
QString VersionLabel();

} // namespace tallyon::app
