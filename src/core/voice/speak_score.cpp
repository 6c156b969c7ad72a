#include "voice/speak_score.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace tallyon {

namespace {

// The score as text with at most 7 significant digits, trailing zeros dropped,
// always with "." as the decimal point whatever the locale (85.5, 100,
// 0.3333333). std::to_chars ignores the locale, unlike printf.
std::string SinglePrecisionText(float value)
{
    std::array<char, 64> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::general, 7);
    return std::string(buffer.data(), written.ptr);
}

std::string Digit(int digit) { return std::string(1, static_cast<char>('0' + digit)); }

} // namespace

std::vector<std::string> SpeakScore(double score)
{
    // Negative scores have no words; NaN compares false everywhere, so test the
    // wanted range positively.
    if (!(score >= 0.0 && score <= kMaxSpokenScore))
        return {};

    const float single = static_cast<float>(score);
    const std::string text = SinglePrecisionText(single);

    const int whole = static_cast<int>(std::floor(single));
    const int hundreds = whole / 100;
    const int tens = (whole - 100 * hundreds) / 10;
    const int units = whole - 100 * hundreds - 10 * tens;

    // Only the characters after the point are taken from the text: the text of
    // a value too small for fixed notation ("1e-05") has no point and speaks
    // as the integer part.
    std::string decimals;
    const std::size_t point = text.find('.');
    const bool hasPoint = point != std::string::npos;
    if (hasPoint) {
        decimals = text.substr(point + 1);
        if (decimals.size() > 2)
            return {};
    }

    std::vector<std::string> clips;
    if (hundreds != 0) {
        clips.push_back(Digit(hundreds));
        clips.push_back("100");
    }
    if (tens == 0) {
        if (hundreds != 0 && units != 0)
            clips.push_back("0"); // the filler of 105
    } else if (tens == 1 && hundreds == 0) {
        clips.push_back("10"); // 15 is "10 5", not "1 10 5"
    } else {
        clips.push_back(Digit(tens));
        clips.push_back("10");
    }
    if (units != 0)
        clips.push_back(Digit(units));
    else if (hundreds == 0 && tens == 0)
        clips.push_back("0"); // the score zero
    if (hasPoint) {
        clips.push_back("dian");
        // Each character after the point is a clip name as it stands; with the
        // text of a finite value in range these are digits.
        for (char c : decimals)
            clips.push_back(std::string(1, c));
    }
    return clips;
}

std::filesystem::path ClipFile(const std::filesystem::path& clipFolder, const std::string& name)
{
    return clipFolder / (name + ".wav");
}

void SpeakScore(double score, ClipPlayer& player, const std::filesystem::path& clipFolder)
{
    for (const std::string& name : SpeakScore(score))
        player.play(ClipFile(clipFolder, name));
}

} // namespace tallyon
