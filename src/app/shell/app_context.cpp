/*
 * Turns the language table's texts into Qt strings and picks the help page and version label.
 */
#include "shell/app_context.h"

#include "shell/qt_text.h"

namespace tallyon::app {

QString AppContext::text(LangKey key) const
{
    return ToQString(m_language.text(key));
}

QString AppContext::title() const
{
    return ToQString(m_language.applicationTitle());
}

std::filesystem::path AppContext::helpFile() const
{
    // The English page is used only outside Chinese mode and only when it is a regular file; a
    // file-system error counts as absent and falls back to the Chinese page.
    if (!chineseMode()) {
        std::error_code error;
        const std::filesystem::path english = m_data.resolve("help/index.en.html");
        if (std::filesystem::is_regular_file(english, error))
            return english;
    }
    return m_data.resolve("help/index.html");
}

QString VersionLabel()
{
    return QStringLiteral("V%1.%2").arg(kVersionMajor).arg(kVersionMinor);
}

} // namespace tallyon::app
