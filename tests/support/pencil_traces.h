#pragma once
// Pencil traces that are neither a clean mark nor a blank bubble, drawn into
// a card rendered by RenderCard: a faint mark, or what an eraser leaves of a
// mark (a light smear a little larger than the bubble, with the printed
// outline still showing through).

#include <vector>

#include "imaging/image_view.h"
#include "template/card_layout.h"
#include "template/card_template.h"

namespace tallyon::test {

enum class TraceKind : unsigned char { FaintMark, ErasedMark };

struct PencilTrace {
    GridPos cell;
    // Darkness relative to a full pencil mark: 1 is a full mark, 0 nothing.
    double darkness = 0.3;
    TraceKind kind = TraceKind::FaintMark;
};

// Draws `traces` into `card`, which RenderCard made from `cardTemplate` at
// `dpi` with `layout` (the same layout options give the same cell positions).
void AddPencilTraces(Image& card, const CardTemplate& cardTemplate, const std::vector<PencilTrace>& traces,
                     double dpi = 300.0, const LayoutOptions& layout = {});

} // namespace tallyon::test
