// The extension object of a transmitter plug-in: what the host sees of a plug-in library besides its
// two exports. The host fills the five data words with the objects it lends (the plug-in never
// deletes them), hands over its language and edition flag, asks for the device type and has the
// plug-in create and destroy its device modules.
//
// The object has no virtual destructor: the library that created it deletes it as its own class
// (DestroyExtension). The host never deletes it through this class.
#pragma once

#include "WinTypes.h"

#include <QString>

class CTqsData;
class Tqs32Db;
class CSubstanceDb;
class CTraceLog;
class CProgramSettings;
class CTransmitterHartModule;

class CTransmitterExtension
{
public:
    CTransmitterExtension(const CTransmitterExtension&) = delete;
    CTransmitterExtension& operator=(const CTransmitterExtension&) = delete;

    // Slots 0 to 6, in this order.
    virtual int SetLanguage(const QString& language) = 0;
    virtual void SetEditionFlag(int flag) = 0;
    virtual QString GetInterfaceVersion(int reserved) = 0;
    virtual QString GetVersion(int reserved) = 0;
    virtual QString GetDeviceType(int reserved) = 0;
    virtual CTransmitterHartModule* CreateModule(int reserved) = 0;
    virtual void DestroyModule(CTransmitterHartModule* module) = 0;

    // Data words 1 to 5: the host's objects, lent for the extension's life.
    void SetData(CTqsData* data) { m_data = data; }
    void SetProgramDb(Tqs32Db* db) { m_programDb = db; }
    void SetSubstanceDb(CSubstanceDb* db) { m_substanceDb = db; }
    void SetTraceLog(CTraceLog* log) { m_traceLog = log; }
    void SetSettings(CProgramSettings* settings) { m_settings = settings; }

    CTqsData* GetData() const { return m_data; }
    Tqs32Db* GetProgramDb() const { return m_programDb; }
    CSubstanceDb* GetSubstanceDb() const { return m_substanceDb; }
    CTraceLog* GetTraceLog() const { return m_traceLog; }
    CProgramSettings* GetSettings() const { return m_settings; }

    // The device types of HART transmitter plug-ins begin with this prefix; the rest is the module
    // name shown to the operator.
    static constexpr const char* HartDevicePrefix = "TRANSMITTER-HART-";
    // The module name of a HART transmitter's device type ("TRANSMITTER-HART-TavorDX HART 7" gives
    // "TavorDX HART 7"); empty when the device type is no HART transmitter's (wrong prefix, or
    // nothing after it).
    static QString HartModuleName(const QString& deviceType);

protected:
    // Starts without host objects.
    CTransmitterExtension() = default;
    ~CTransmitterExtension() = default;

private:
    CTqsData* m_data = nullptr;
    Tqs32Db* m_programDb = nullptr;
    CSubstanceDb* m_substanceDb = nullptr;
    CTraceLog* m_traceLog = nullptr;
    CProgramSettings* m_settings = nullptr;
};

// The two exports of a plug-in library, looked up by these names.
using CreateExtensionFunction = CTransmitterExtension* (*)();
using DestroyExtensionFunction = void (*)(CTransmitterExtension*);
inline constexpr const char* CreateExtensionName = "CreateExtension";
inline constexpr const char* DestroyExtensionName = "DestroyExtension";

// Marks a plug-in's two exports (every other symbol of a plug-in stays hidden).
#define MIRENTOL_EXTENSION_EXPORT extern "C" __attribute__((visibility("default")))
