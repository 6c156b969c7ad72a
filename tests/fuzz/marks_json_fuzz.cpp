// Fuzz target: the marks file of "tallyon-batch card" (JSON), and the card it
// fills in: whatever the parser accepts is painted on a small card at a low
// resolution, so marks that name digits, questions, fields or options the
// template does not have must be ignored safely.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cli/marks_file.h"
#include "fuzz_input.h"
#include "template/card_renderer.h"
#include "template/card_template.h"

namespace {

using namespace tallyon;

// Two exam digits, four questions of four options, one item with two fields.
constexpr std::string_view kTemplate =
    "[MAIN]\r\nADD_IN=1\r\nBIAOTOUHANGSHU=1\r\nSHUIPINGDANYUANGESHU=14\r\nCHUIZHIDANYUANGESHU=12\r\n"
    "KAOHAOWEISHU=2\r\nMEITIXUANXIANGSHU=4\r\nKAOHAOFANGXIANG=CHUIZHI\r\nDTK_ZONGTISHU=4\r\n"
    "[KAOHAOWEIZHI]\r\n1X=2\r\n1Y=1\r\n2X=3\r\n2Y=1\r\n"
    "[DAANWEIZHI]\r\n1X=6\r\n1Y=1\r\n2X=6\r\n2Y=2\r\n3X=6\r\n3Y=3\r\n4X=6\r\n4Y=4\r\n"
    "[ADD_IN_1]\r\nNAME=Class\r\nFIELDS=2\r\noption=3\r\n1X=12\r\n1Y=1\r\n2X=12\r\n2Y=2\r\n1=A\r\n2=B\r\n3=C\r\n";

const CardTemplate& SmallTemplate()
{
    static const CardTemplate parsed = *ParseCardTemplate(kTemplate, "small");
    return parsed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto marks = cli::ParseMarksJson(text);
    if (!marks) {
        TALLYON_FUZZ_CHECK(!marks.error().detail.empty());
        return 0;
    }
    RenderOptions options;
    options.dpi = 10.0;
    const Image card = RenderCard(SmallTemplate(), *marks, options);
    TALLYON_FUZZ_CHECK(!card.isNull());
    return 0;
}
