// How often a benchmark at the HART line's pace runs. By hand it repeats as often as it asks; CI's
// short run (scripts/test sets MIRENTOL_CI=1) runs it once, which shows that the work still gets done.
#pragma once

#include <cstdlib>
#include <cstring>

namespace PluginBench
{
inline int PacedIterations(int wanted)
{
    const char* ci = std::getenv("MIRENTOL_CI");
    return ci && std::strcmp(ci, "1") == 0 ? 1 : wanted;
}
} // namespace PluginBench
