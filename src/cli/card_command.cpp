#include <cstdio>

#include "cli/commands.h"

namespace tallyon::cli {

const char* CardHelp() { return "tallyon-batch card: not available in this build yet\n"; }

int RunCard(const Args&)
{
    std::fputs(CardHelp(), stderr);
    return 1;
}

} // namespace tallyon::cli
