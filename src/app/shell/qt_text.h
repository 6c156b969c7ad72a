#pragma once
// Conversions between the core's UTF-8 std::string / std::filesystem::path and
// Qt's QString, kept in one place so every window converts the same way.

#include <filesystem>
#include <string>
#include <string_view>

#include <QString>

namespace tallyon::app {

inline QString ToQString(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string ToStdString(const QString& text)
{
    return text.toUtf8().toStdString();
}

// Paths are UTF-8 on this platform.
inline QString PathToQString(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

inline std::filesystem::path QStringToPath(const QString& path)
{
    return std::filesystem::path(path.toStdString());
}

} // namespace tallyon::app
