#include <cstdio>

#include "cli/commands.h"

namespace tallyon::cli {

const char* ExportHelp() { return "tallyon-batch export: not available in this build yet\n"; }

int RunExport(const Args&)
{
    std::fputs(ExportHelp(), stderr);
    return 1;
}

} // namespace tallyon::cli
