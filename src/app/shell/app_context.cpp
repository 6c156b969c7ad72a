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

QString VersionLabel()
{
    return QStringLiteral("V%1.%2").arg(kVersionMajor).arg(kVersionMinor);
}

} // namespace tallyon::app
