#pragma once
// Reading a card from its image file, at a reduced scale where the card
// allows it.
//
// Most of the time of reading a card goes into decoding its picture: the
// recognition itself takes about a millisecond. A JPEG can be decoded at 1/2,
// 1/4 or 1/8 of its size for a fraction of the cost, and the engine measures
// everything relative to the picture, so a card whose cells still span enough
// pixels reads alike. The scale is chosen from the picture's size and the
// template's grid; the reduced reading is kept only when it is sure:
//   - it succeeded,
//   - every cell pitch of the frame it found spans at least kMinScaledCellPitch
//     pixels,
//   - no mark decision came within kCloseDecisionMargin grey levels of its
//     threshold (decision_margin.h), the card needs no review (card_doubt.h),
//     and the orientation was found, not carried,
//   - the frame's sides are straight: on a bowed or curled card the cells are
//     placed by the measured bend of the sides, which a reduced picture
//     measures too coarsely to trust.
// Otherwise the card is read again at full size. BMP and PNG files are always
// read at full size: they decode faster than the file is read.

#include <cstdint>
#include <filesystem>
#include <span>

#include "recognition/card_reading.h"
#include "template/card_template.h"

namespace tallyon {

// Smallest cell pitch, in pixels of the decoded picture, at which a card is
// read at a reduced scale; measured on the round-trip and camera tests.
inline constexpr double kMinScaledCellPitch = 10.0;
// A reduced reading whose smallest decision margin is below this many grey
// levels is read again at full size.
inline constexpr double kCloseDecisionMargin = 8.0;
// A reduced reading whose frame sides bend by more than this many degrees
// (between the fitted lines of a side's two halves) is read again at full
// size. Flat cards, turned or photographed in perspective, stay below 0.3.
inline constexpr double kMaxScaledSideBend = 0.5;

// The scale denominator (1, 2, 4 or 8) a JPEG picture of `width` x `height`
// pixels is first read at: the largest whose expected cell pitch clears
// kMinScaledCellPitch with room to spare, with the card's frame taken to span
// most of the picture. 1 for a template without a grid.
int ChooseReadScale(int width, int height, const CardTemplate& cardTemplate);

// Why a reduced reading was not kept.
enum class FullSizeReason : std::uint8_t {
    None,           // the reduced reading was kept, or none was tried
    Failed,         // it did not succeed (or the reduced decode failed)
    SmallCells,     // the frame found is smaller than the scale assumed
    CloseDecision,  // a mark decision lay close to its threshold
    InDoubt,        // the card needs review at the reduced scale
    CarriedOrientation, // no corner was darkest at the reduced scale
    BentFrame,      // the frame's sides bend (a bowed or curled card)
};

// The largest angle, in degrees, between the lines fitted to the two halves
// of one side of the frame.
double SideBendDegrees(const FrameGeometry& frame);

// Smallest cell pitch of a successful reading's frame, in picture pixels.
double SmallestCellPitch(const CardReading& reading, const CardTemplate& cardTemplate);

// The predicate above: why a reduced reading must be read again at full size.
FullSizeReason FullSizeReasonOf(const CardReading& reduced, const CardTemplate& cardTemplate, int questionCount);

struct CardFileReading {
    CardReading reading; // geometry in full-size picture pixels
    int scale = 1;       // denominator the reading was taken at
    int firstScale = 1;  // denominator tried first
    FullSizeReason readAgain = FullSizeReason::None;
    bool decoded = true; // false: the picture could not be decoded (reason in reading.failure)
};

// Reads a card from the bytes of an image file (JPEG, PNG or BMP). A file that
// cannot be decoded gives success = false with the decoder's reason.
CardFileReading ReadCardImageBytes(std::span<const std::uint8_t> bytes, const CardTemplate& cardTemplate,
                                   const ReadOptions& options = {}, Orientation previous = Orientation::Unknown);

// Reads a card from an image file; the reading of ReadCardImageBytes.
CardReading ReadCardFile(const std::filesystem::path& file, const CardTemplate& cardTemplate,
                         const ReadOptions& options = {}, Orientation previous = Orientation::Unknown);

} // namespace tallyon
