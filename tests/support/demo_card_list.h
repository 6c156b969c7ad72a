#pragma once
// demo/demo_cards.tsv: the demo cards the build renders, one per line:
//   file<TAB>template<TAB>exam number<TAB>answers (| between questions)
//   <TAB>items (; between items, , between fields)<TAB>distortion
// Lines that are empty or start with '#' are skipped.

#include <filesystem>
#include <string>
#include <vector>

#include "common/result.h"
#include "template/card_renderer.h"

namespace tallyon::test {

struct DemoCard {
    std::string file;
    std::string templateName;
    CardMarks marks;
    std::string distortion; // none, rotate, perspective, blur, noise, light, pencil, curl, blank
};

// The cards of the list; a line without six columns, or an item option that is
// not a number, fails naming the line.
Result<std::vector<DemoCard>> ReadDemoCardList(const std::filesystem::path& file);

} // namespace tallyon::test
