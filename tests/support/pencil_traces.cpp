#include "support/pencil_traces.h"

#include <algorithm>
#include <cmath>

#include "imaging/raster_painter.h"

namespace tallyon::test {

namespace {

// The renderer's pencil: full darkness is grey 45 on white paper, and a mark
// reaches 0.1 mm beyond the bubble. Its bubbles are outlined in grey 175.
constexpr double kPencilGrey = 45.0;
constexpr double kMarkOverfill = 0.1;
constexpr Ink kBubbleGrey = Ink::Grey(175);
constexpr double kBubbleStroke = 0.15;
// An eraser smears what is left of a mark a little beyond it.
constexpr double kSmearOverfill = 0.35;

Ink PencilAt(double darkness)
{
    const double level = 255.0 - (255.0 - kPencilGrey) * std::clamp(darkness, 0.0, 1.0);
    return Ink::Grey(static_cast<std::uint8_t>(std::lround(level)));
}

} // namespace

void AddPencilTraces(Image& card, const CardTemplate& cardTemplate, const std::vector<PencilTrace>& traces, double dpi,
                     const LayoutOptions& layoutOptions)
{
    const CardLayout layout = LayoutCard(cardTemplate, layoutOptions);
    RasterPainter painter(card, dpi);
    for (const PencilTrace& trace : traces) {
        const MmRect bubble = layout.bubbleRect(trace.cell);
        if (trace.kind == TraceKind::FaintMark) {
            painter.fillEllipse(bubble.grown(kMarkOverfill), PencilAt(trace.darkness));
        } else {
            painter.fillEllipse(bubble.grown(kSmearOverfill), PencilAt(trace.darkness));
            painter.strokeEllipse(bubble, kBubbleStroke, kBubbleGrey);
        }
    }
}

} // namespace tallyon::test
