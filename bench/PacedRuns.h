// What a benchmark at the HART line's pace needs. How often it runs: by hand it repeats as often as
// it asks; CI's short run (scripts/test sets MIRENTOL_CI=1) runs it once, which shows that the work
// still gets done. And a module that nobody sits at.
#pragma once

#include "TransmitterHartModule.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace PluginBench
{
inline int PacedIterations(int wanted)
{
    const char* ci = std::getenv("MIRENTOL_CI");
    return ci && std::strcmp(ci, "1") == 0 ? 1 : wanted;
}

// The module keeps its host services, but nobody is there to close a list of failed commands: the
// failures go to the log and the benchmark's counters instead.
inline void LeaveUnattended(CTransmitterHartModule& module)
{
    HartModuleServices services = module.GetServices();
    services.unattended = [] { return true; };
    module.SetServices(std::move(services));
}
} // namespace PluginBench
