#include <cstdio>

#include "cli/commands.h"

namespace tallyon::cli {

const char* ReadHelp() { return "tallyon-batch read: not available in this build yet\n"; }

int RunRead(const Args&)
{
    std::fputs(ReadHelp(), stderr);
    return 1;
}

} // namespace tallyon::cli
