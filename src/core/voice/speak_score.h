#pragma once
// Speaking a score in Mandarin from recorded number clips, one clip per word:
// hundreds with "100" (bai), tens with "10" (shi), "0" (ling) as the filler of a
// missing tens digit (105 = 1 100 0 5), "10" alone for the teens without
// hundreds (15 = 10 5), "dian" before at most two decimal digits.
//
// Clips are wave files in the data folder's sys/ folder: "0.wav" .. "9.wav",
// "10.wav", "100.wav" and "dian.wav".

#include <filesystem>
#include <string>
#include <vector>

#include "voice/clip_player.h"

namespace tallyon {

// Scores above this are not spoken (this one is).
inline constexpr double kMaxSpokenScore = 999.99;

// The clip names (without ".wav") that speak `score`, in order. Empty, so the
// score is not spoken at all, when the score is above 999.99, below zero or not
// a number, or when its single-precision text (7 significant digits) has more
// than two decimal digits (85.125, one third).
//   0 -> 0;  7.5 -> 7 dian 5;  20 -> 2 10;  110 -> 1 100 1 10;  10.05 -> 10 dian 0 5
std::vector<std::string> SpeakScore(double score);

// The file of a clip: `clipFolder` / (name + ".wav").
std::filesystem::path ClipFile(const std::filesystem::path& clipFolder, const std::string& name);

// Speaks `score` through `player`, each clip to its end before the next; a
// missing clip sounds the player's beep and the sequence goes on. Returns when
// the last clip has finished.
void SpeakScore(double score, ClipPlayer& player, const std::filesystem::path& clipFolder);

} // namespace tallyon
