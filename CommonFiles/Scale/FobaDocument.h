// The automation object of the laser-marking program ("Foba.Document"), reduced to the two methods
// the scale output calls. The program runs outside this system; it is reached through the
// platform's COM-style activation and called over the channel that activation gives.
#pragma once

#include "WinTypes.h"

#include <QString>

#include <functional>
#include <memory>

class IFobaDocument
{
public:
    static constexpr const char* kProgId = "Foba.Document";
    static constexpr const char* kIid = "{5B0C3E7A-4F0D-4C3B-9E55-2F1B6A7D9C10}";
    // The dispatch ids of the methods.
    static constexpr int kDispIdLoadCommands = 17;
    static constexpr int kDispIdRun = 2;

    virtual ~IFobaDocument() = default;
    // Method 17: hands the whole command text over; result is the program's short (not evaluated).
    virtual HRESULT LoadCommands(const QString& commands, long mode, short& result) = 0;
    // Method 2, called right after method 17.
    virtual HRESULT Run(short mode) = 0;

    // Creates the object: through the factory when one is set (tests), otherwise through the
    // activation of kProgId. The activation's HRESULT on failure.
    static HRESULT Create(std::unique_ptr<IFobaDocument>& document);
    using Factory = std::function<HRESULT(std::unique_ptr<IFobaDocument>&)>;
    static void SetFactory(Factory factory);
};
