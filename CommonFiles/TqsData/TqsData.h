// The calibration document: everything known about one order position while it is calibrated. One
// instance per process, owned by the program; pages, dialogs and plug-ins read and write its members
// directly. Calculations and devices are addressed by index; a current index is -1 or valid.
#pragma once

#include "TqsRecords.h"

#include <QList>
#include <QString>

class CSession;
class CUnitTableReader;
class CUserUnitList;

// Groups of the user units.
enum UserUnitGroup : int
{
    UNIT_GROUP_VOLUME_FLOW = 1,
    UNIT_GROUP_MASS_FLOW = 2,
    UNIT_GROUP_TEMPERATURE = 3,
    UNIT_GROUP_PRESSURE = 4,
    UNIT_GROUP_DENSITY = 5,
    UNIT_GROUP_VISCOSITY = 6
};

class CTqsData
{
public:
    CTqsData();
    virtual ~CTqsData();
    CTqsData(const CTqsData&) = delete;
    CTqsData& operator=(const CTqsData&) = delete;

    // Empties the document; with clearUser also the login. Loading keeps the login.
    void Reset(bool clearUser);
    // Resets the document (keeping the login) and builds the default order position: one calculation
    // with water as reference substance and one device, both current.
    void NewDocument(bool plainUnitDigits);

    // Appends a copy of the calculation (a reset one for none); the index of the new calculation.
    int AddCalculation(const CalculationData* source);
    // True when calculations remain; false for an index outside the list (nothing changed).
    bool RemoveCalculation(int index);
    static void ResetCalculation(CalculationData* calculation);
    // Appends a copy of the device (a reset one for none); the first device becomes current.
    int AddDevice(const DeviceEntry* source);
    // Removes up to count devices from the end; true when devices remain.
    bool RemoveLastDevices(int count);

    // "%s.%03d" of the order number and the device number (index plus 1).
    QString GetDeviceCommissionNo(int deviceNo) const;

    // Appends a copy of the entry, or for none an entry of the logged-in user, now and the program
    // version; the index of the new revision.
    int AddRevision(const RevisionEntry* entry);
    int AddRevision(QString user, QDateTime date, QString version);
    RevisionEntry GetLastRevision() const;
    RevisionEntry GetFirstRevision() const;
    QString GetLastRevisionUser() const;

    // Levels 0 to 3, 3 the highest: true when the logged-in user has at least the required level;
    // never for a required level outside 0 to 3.
    bool HasAccessLevel(int required) const;
    // The level handed to the transmitter plug-ins: 1 and 2 give 1, 3 gives 2, others 0.
    int GetTransmitterAccessLevel() const;

    // Looks up the scale definition of the chosen indicator in the program database (first row; a
    // name ending in ".ska" loses the ending and carries the id, any other keeps its name with id
    // -1) and gives it to every device; empty and nothing changed without session or when the query
    // fails.
    QString ApplyDefaultScaleDefinition(CSession* session);

    // Adds the user-defined unit of every value of the document to the user unit list.
    void RegisterUserUnits();
    // Adds the value's unit to the user unit list when it is a user unit (index 0 or less).
    void RegisterUserUnit(const PhysicalValue* value, int group);

    void SetCalculationFlags(int value);
    void ResetFlaggedResults(bool rowsOnly);

    // The document file. WriteXml: 1 when the file was written, 0 when not (the reason in *error);
    // with recordRevision a revision of the logged-in user is added to the document and the file
    // (only when the file was written does it stay in the document); with takeSnapshots every
    // device's transmitter values become its snapshot once the file is written.
    // WriteCopy writes a copy beside the document (kept after a refused save, handed to another
    // program): with recordRevision the copy carries a revision of the logged-in user, the
    // document keeps its revisions. ReadXml: 1 when the file was read completely; otherwise 0, the
    // reason in *error and the document unchanged. AutoSave writes a copy (WriteCopy) named
    // "AutoSave.xml" (for an empty name) into the folder; a name with a folder in it is refused (0).
    int WriteXml(QString path, bool recordRevision, bool takeSnapshots, QString* error = nullptr);
    int WriteCopy(QString path, bool recordRevision, bool takeSnapshots, QString* error = nullptr);
    int ReadXml(QString path, QString* error = nullptr);
    int AutoSave(QString folder, QString name, bool recordRevision, QString* error = nullptr);

    // Unit conversion for the transmitter modules (see NormValues.h): the value in the unit that the
    // module's column of the unit table names.
    static PhysicalValue ConvertUnit(PhysicalValue value, int pressureReference, CUnitTableReader* db,
                                     const QString& tableKey, const QString& moduleColumn,
                                     const FlowData* flow, const SubstanceData* substance);
    static void ComputeIoConversion(const CalculationData* calculation, CUnitTableReader* db,
                                    const QString& moduleColumn, double* factor, int* massUnit,
                                    int* volumeUnit);
    static void UpdateIoConversion(CalculationData* calculation, CUnitTableReader* db,
                                   const QString& moduleColumn);

    // Moves the whole content (not the login and not the user unit list) of another document here.
    void TakeContentFrom(CTqsData& other);
    // Makes this document a copy of another: its content, its login and its user unit list (a
    // save works on such a copy while the program goes on with the document).
    void CopyContentFrom(const CTqsData& other);
    // Field-for-field comparison of the content (not the login and not the user unit list).
    bool HasSameContent(const CTqsData& other) const;

    CommissionData m_Commission;
    DeviceData m_DeviceData;
    int m_CurrentCalculation = -1;
    QList<CalculationData> m_Calculations;
    int m_CurrentDevice = -1;
    QList<DeviceEntry> m_Devices;
    SecurityData m_Security;
    QString m_UserName;
    int m_AccessLevel = 0;
    CUserUnitList* m_pUserUnits = nullptr; // lent by the program

private:
    // The document's text into the file, replaced as a whole (WriteXml, WriteCopy).
    int WriteXmlFile(const QString& path, bool takeSnapshots, QString* error);
};

void ResetScaleSettings(ScaleSettings* settings);
// The built-in substances: fill substance i and flow i of the calculation (nothing for none).
void SetAirDefaults(CalculationData* calculation, int index, bool plainUnitDigits);
void SetWaterDefaults(CalculationData* calculation, int index, bool plainUnitDigits);
