#pragma once
// What one recognition run of a card image returns, and the entry point.
//
//  Card corners are listed clockwise from top-left:  0 ──── 1
//                                                   │      │
//                                                   3 ──── 2
// (image coordinates: (0,0) is the top-left corner of the top-left pixel).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "imaging/image_view.h"
#include "recognition/card_doubt.h"
#include "template/card_template.h"

namespace tallyon {

// Where the orientation block was found, as the engine codes it.
enum class Orientation : std::int8_t {
    Unknown = 0,    // no card read yet; treated as Upright
    TopLeft = 1,    // block at the image's top left: card turned by 90 degrees
    BottomRight = 2,// block at the image's bottom right: card turned by 90 degrees
    Upright = 3,    // block at the top right: the card as printed
    UpsideDown = 4, // block at the bottom left: card turned by 180 degrees
};

// How cell centres are placed between the four frame corners.
enum class GridModel : std::uint8_t {
    // Homography from the template grid onto the frame corners (plus a Coons
    // patch of the side curves for bowed cards). The default: right for cards
    // photographed in perspective.
    Projective,
    // The four timing tables with linearly growing pitch: readings identical to
    // the original arithmetic.
    Exact,
};

struct ReadOptions {
    GridModel grid = GridModel::Projective;
    // Questions read: min(template Q, questionLimit); a negative limit reads all Q
    // (the answer key's question count QK is passed here when a key is loaded).
    int questionLimit = -1;
    // Keep the sampled cell centres in the reading (for the app's overlay).
    bool keepCellCentres = false;
};

struct Point16 {
    std::int16_t x = 0;
    std::int16_t y = 0;
    friend bool operator==(const Point16&, const Point16&) = default;
};

// y = a * x + b
struct EdgeLine {
    double a = 0.0;
    double b = 0.0;
    bool ok = false;
};

struct FrameGeometry {
    std::array<Point16, 4> corners{};  // TL, TR, BR, BL (clockwise, see drawing)
    std::array<Point16, 4> midpoints{}; // left, right, top, bottom side midpoints
    // left-upper, left-lower, right-upper, right-lower,
    // top-left, top-right, bottom-left, bottom-right
    std::array<EdgeLine, 8> lines{};
    std::array<Point16, 4> sideHits{}; // L, R, T, B first hits
    bool found = false;                 // corners and lines are valid
};

// Cell grey matrix indexed by grid row and grid column, both -20..100.
class CellGreyMatrix {
public:
    static constexpr int kSpan = kMaxGridCoord - kMinGridCoord + 1; // 121

    std::int16_t at(int row, int col) const { return m_cells[Index(row, col)]; }
    std::int16_t& at(int row, int col) { return m_cells[Index(row, col)]; }
    static bool InRange(int row, int col)
    {
        return row >= kMinGridCoord && row <= kMaxGridCoord && col >= kMinGridCoord && col <= kMaxGridCoord;
    }

private:
    // The one place that turns a grid position into an index.
    static std::size_t Index(int row, int col)
    {
        return static_cast<std::size_t>(row - kMinGridCoord) * kSpan + static_cast<std::size_t>(col - kMinGridCoord);
    }
    std::array<std::int16_t, kSpan * kSpan> m_cells{};
};

struct GridStatistics {
    std::int16_t mean = 0; // GAvg
    std::int16_t max = 0;  // GMax
    std::int16_t min = 0;  // GMin
};

struct CellCentre {
    GridPos cell;
    Point16 centre; // after both dark-centre pulls
};

struct CardReading {
    bool success = false;
    Failure failure;          // set when success is false
    int step = 1;             // sampling step s of the run
    FrameGeometry frame;      // whatever geometry was found, also on failure
    Orientation orientation = Orientation::Unknown; // used for storage (carried in when no corner was darkest)
    // True when no corner was strictly darkest and `orientation` is the one
    // passed in (so the reading depends on the previous card), or when the run
    // ended before the corners were found.
    bool orientationCarried = true;
    // True once the run got as far as looking for the orientation. A reading
    // that failed before that is the same whatever orientation was carried in,
    // except for `orientation`, which is then the one carried in.
    bool orientationReached = false;
    CellGreyMatrix cells;
    GridStatistics stats;
    std::string examNumber;               // digits; "0" when a digit is unclear; "" when D = 0
    std::vector<std::string> answers;     // question q at index q-1, min(Q, limit) entries
    std::vector<std::string> items;       // item i at index i-1, the template's item count
    std::vector<CellCentre> centres;      // when ReadOptions::keepCellCentres
    CardDoubt doubt;                      // how sure the reading is (measured on every card read)
};

// What rebuilds where the cells of a reading lie: the frame found (in the
// pixels of the full-size picture), the orientation used and the grid model.
struct CardGeometry {
    FrameGeometry frame;
    Orientation orientation = Orientation::Unknown;
    GridModel grid = GridModel::Projective;
};

inline CardGeometry GeometryOf(const CardReading& reading, const ReadOptions& options)
{
    return CardGeometry{reading.frame, reading.orientation, options.grid};
}

// Reads one card. Touches nothing but its arguments, so it runs on any thread.
// `previous` is the orientation used when no corner is strictly darkest (the
// orientation of the previous card; Unknown before the first card reads as
// Upright). Never throws for any image; a card that cannot be read returns
// success = false with the reason in `failure`. Scoring is not part of the
// reading: it is applied to the answers afterwards.
CardReading ReadCard(const ImageView& image,
                     const CardTemplate& cardTemplate,
                     const ReadOptions& options = {},
                     Orientation previous = Orientation::Unknown);

// The sampled cell centres of the picture a reading was made of, rebuilt from
// the geometry kept with it: the cells are placed and pulled onto the printed
// cells exactly as the reading did, without looking for the frame or the
// orientation again. Empty when the geometry has no frame, or its corners lie
// outside `image` (another picture than the one read).
std::vector<CellCentre> CellCentresOf(const ImageView& image, const CardTemplate& cardTemplate,
                                      const CardGeometry& geometry);

// The cells of the picture a reading was made of, rebuilt as CellCentresOf
// does, with their grey levels levelled as the reading levelled them (the
// scale of the reading's cell grey matrix). No centres when CellCentresOf
// would give none.
struct CellSamples {
    std::vector<CellCentre> centres;
    CellGreyMatrix cells;
};
CellSamples CellSamplesOf(const ImageView& image, const CardTemplate& cardTemplate, const CardGeometry& geometry);

} // namespace tallyon
