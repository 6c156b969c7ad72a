#include "recognition/card_file_reader.h"

#include "imaging/card_pages.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "imaging/image_loader.h"
#include "imaging/jpeg_scaled_decode.h"
#include "recognition/cell_sampling.h"
#include "recognition/decision_margin.h"
#include "recognition/grid_lines.h"

namespace tallyon {
namespace {

// The part of the picture's shorter side the card's frame is taken to span
// when the scale is chosen; a card photographed smaller fails the pitch check
// and is read again at full size.
constexpr double kAssumedFrameSpan = 0.8;
// The expected pitch must clear the floor by this factor: a card photographed
// at an angle or held a little further away then still does, and is not read
// twice.
constexpr double kScaleChoiceHeadroom = 1.25;

int QuestionsRead(const CardTemplate& t, const ReadOptions& options)
{
    const int all = std::max<int>(t.questions, 0);
    return options.questionLimit < 0 ? all : std::min(all, options.questionLimit);
}

// A point of the reduced picture in full-size pixels: the centre of the block
// of pixels that the reduced pixel stands for.
Point16 ToFullSize(Point16 p, int scale)
{
    const int offset = (scale - 1) / 2;
    return MakePoint(static_cast<long long>(p.x) * scale + offset, static_cast<long long>(p.y) * scale + offset);
}

// y = a x + b in the reduced picture, as the same line in full-size pixels.
EdgeLine ToFullSize(EdgeLine line, int scale)
{
    const double offset = (scale - 1) / 2.0;
    line.b = line.b * scale + offset * (1 - line.a);
    return line;
}

void ScaleGeometry(CardReading& reading, int scale)
{
    FrameGeometry& frame = reading.frame;
    for (Point16& p : frame.corners)
        p = ToFullSize(p, scale);
    for (Point16& p : frame.midpoints)
        p = ToFullSize(p, scale);
    for (Point16& p : frame.sideHits)
        p = ToFullSize(p, scale);
    for (EdgeLine& line : frame.lines)
        line = ToFullSize(line, scale);
    for (CellCentre& centre : reading.centres)
        centre.centre = ToFullSize(centre.centre, scale);
    reading.step *= scale;
}

CardReading Unreadable(Failure failure)
{
    CardReading reading;
    reading.failure = std::move(failure);
    return reading;
}

// The whole picture decoded and read. An image that cannot be decoded has no
// orientation (Unknown): the caller's carried orientation stays as it was.
void ReadFullSize(std::span<const std::uint8_t> bytes, const CardTemplate& t, const ReadOptions& options,
                  Orientation previous, CardFileReading& result)
{
    result.scale = 1;
    auto image = DecodeImage(bytes, LoadOptions{.grey = true});
    if (!image) {
        result.decoded = false;
        result.reading = Unreadable(image.error());
        return;
    }
    result.reading = ReadCard(image->view(), t, options, previous);
}

} // namespace

int ChooseReadScale(int width, int height, const CardTemplate& t)
{
    const int across = std::max<int>(t.columns, 0);
    const int down = std::max<int>(t.rows, 0) + std::max<int>(t.headerRows, 0);
    if (width <= 0 || height <= 0 || across <= 0 || down <= 0)
        return 1;
    // The card may lie either way round: its larger cell count is placed
    // along the picture's shorter side, which gives the smaller pitch.
    const double pitch = kAssumedFrameSpan * std::min(width, height) / std::max(across, down);
    for (int scale : {8, 4, 2})
        if (pitch / scale >= kScaleChoiceHeadroom * kMinScaledCellPitch)
            return scale;
    return 1;
}

double SideBendDegrees(const FrameGeometry& frame)
{
    double worst = 0;
    for (std::size_t side = 0; side < 4; ++side) {
        // Slopes of lines y = a x + b: near-upright sides have slopes of
        // either sign and great size, so the angle is taken modulo 180 degrees.
        double angle = std::abs(std::atan(frame.lines[2 * side].a) - std::atan(frame.lines[2 * side + 1].a));
        angle = std::min(angle, std::numbers::pi - angle);
        worst = std::max(worst, angle * 180 / std::numbers::pi);
    }
    return worst;
}

double SmallestCellPitch(const CardReading& reading, const CardTemplate& t)
{
    const CellPitch pitch = CellPitches(reading.frame, ShapeOf(t), reading.orientation);
    return std::min(std::abs(pitch.x), std::abs(pitch.y));
}

FullSizeReason FullSizeReasonOf(const CardReading& reduced, const CardTemplate& t, int questionCount)
{
    if (!reduced.success)
        return FullSizeReason::Failed;
    if (reduced.orientationCarried)
        return FullSizeReason::CarriedOrientation;
    if (SmallestCellPitch(reduced, t) < kMinScaledCellPitch)
        return FullSizeReason::SmallCells;
    if (SideBendDegrees(reduced.frame) > kMaxScaledSideBend)
        return FullSizeReason::BentFrame;
    if (SmallestDecisionMargin(reduced, t, questionCount) < kCloseDecisionMargin)
        return FullSizeReason::CloseDecision;
    // A card in doubt at the reduced scale is judged on the full picture.
    if (reduced.doubt.review)
        return FullSizeReason::InDoubt;
    return FullSizeReason::None;
}

CardFileReading ReadCardImageBytes(std::span<const std::uint8_t> bytes, const CardTemplate& t,
                                   const ReadOptions& options, Orientation previous)
{
    CardFileReading result;
    if (DetectImageFormat(bytes) == ImageFileFormat::Jpeg) {
        if (auto header = ReadJpegHeader(bytes))
            result.firstScale = ChooseReadScale(header->width, header->height, t);
    }
    if (result.firstScale > 1) {
        if (auto reduced = DecodeJpegGreyScaled(bytes, result.firstScale)) {
            CardReading reading = ReadCard(reduced->view(), t, options, previous);
            result.readAgain = FullSizeReasonOf(reading, t, QuestionsRead(t, options));
            if (result.readAgain == FullSizeReason::None) {
                ScaleGeometry(reading, result.firstScale);
                result.reading = std::move(reading);
                result.scale = result.firstScale;
                return result;
            }
        } else {
            result.readAgain = FullSizeReason::Failed;
        }
    }
    ReadFullSize(bytes, t, options, previous, result);
    return result;
}

CardReading ReadCardFile(const std::filesystem::path& file, const CardTemplate& t, const ReadOptions& options,
                         Orientation previous)
{
    // A page of a multi-page file is drawn or decoded by its own reader, at
    // full size.
    if (SplitCardPageName(file)) {
        auto page = LoadImage(file, LoadOptions{.grey = true});
        if (!page)
            return Unreadable(page.error());
        return ReadCard(page->view(), t, options, previous);
    }
    auto bytes = ReadImageFileBytes(file);
    if (!bytes)
        return Unreadable(bytes.error());
    CardFileReading read = ReadCardImageBytes(*bytes, t, options, previous);
    if (!read.decoded)
        read.reading.failure.detail = file.string() + ": " + read.reading.failure.detail;
    return read.reading;
}

} // namespace tallyon
