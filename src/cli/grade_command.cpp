#include <cstdio>

#include "cli/commands.h"

namespace tallyon::cli {

const char* GradeHelp() { return "tallyon-batch grade: not available in this build yet\n"; }

int RunGrade(const Args&)
{
    std::fputs(GradeHelp(), stderr);
    return 1;
}

} // namespace tallyon::cli
