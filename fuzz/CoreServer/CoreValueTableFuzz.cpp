// The bytes a client sends to the core: the flow table of the temperature correction, and the
// output list of a catalogue calculation.
#include "Mirentol32CoreBase.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CMirentol32CoreBase core;
    core.ClearResults(nullptr);
    CVariant table(std::vector<uint8_t>(data, data + size));
    core.PerformCalculation("TemperatureCorrection", &table);

    CoreResult named;
    named.DeviceName = std::string(reinterpret_cast<const char*>(data), size < 20 ? size : 20);
    CVariant list(std::string(reinterpret_cast<const char*>(data), size));
    std::string token;
    for (int n = 0; n < 64 && CMirentol32CoreBase::ExtractToken(list.GetString(), token, n, ";/"); ++n)
        CMirentol32CoreBase::FillWildcards(token, named.DeviceName);
    return 0;
}
