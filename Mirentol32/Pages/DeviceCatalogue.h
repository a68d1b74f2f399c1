// The device catalogue of the program database as the device page reads it: device types with
// their pictures, the catalogue tables of the six cascade levels with their language tables, the
// device variants that tie them together, the device data records and the float data.
//
// Four record classes of fixed layout carry a built-in command each (the device types, the variant
// choices, the variant lookup, the device data list); the other queries run on the dynamic record
// set. Every id, flag and language goes into the statements as a bound value. Statements are
// written in the catalogue's Jet form and run on SQLite and MariaDB through the dialect layer.
#pragma once

#include "DynamicRecordSetOleDb.h"
#include "MemoryStream.h"
#include "TqsRecords.h"

#include <QList>
#include <QString>
#include <QVariantList>

class CSession;

// What the record classes share: the record set, the moves and the failure text. A move gives
// S_OK with a row, DB_S_ENDOFROWSET after the last one, a failure code when the query failed.
class CCatalogueAccessor
{
public:
    virtual ~CCatalogueAccessor() = default;
    // The command in the form it is stored (the caller may extend it and open it with Open).
    virtual QString GetCommandText() const = 0;
    HRESULT MoveNext();
    void Close();
    // Empties the row's values.
    virtual void ClearRecord() = 0;
    const QString& GetErrorText() const { return m_rs.GetErrorText(); }
    // The statement last opened.
    const QString& GetSql() const { return m_sql; }

protected:
    HRESULT OpenWith(CSession& session, const QString& command, const QVariantList& params);
    virtual void TakeRow() = 0;
    CDynamicRecordSetOleDb m_rs;
    QString m_sql;
};

// Device types listed on the device page, in their sort order: key, description, picture.
// Parameter: the language code in upper case.
class CDeviceTypeListAccessor : public CCatalogueAccessor
{
public:
    ~CDeviceTypeListAccessor() override;
    QString GetCommandText() const override;
    HRESULT Open(CSession& session, const QString& language);
    HRESULT Open(CSession& session, const QString& command, const QString& language);
    void ClearRecord() override;

    int m_Id = 0;
    QString m_Description;                 // at most 50 characters
    ISequentialStream* m_pPicture = nullptr; // the row's picture; released by the next move or clearing

protected:
    void TakeRow() override;
};

// Entries of one cascade list that the device variants allow: key and description. Parameters:
// the liquid flag, the language, then the ids the filters appended to the command name.
class CVariantChoiceAccessor : public CCatalogueAccessor
{
public:
    QString GetCommandText() const override;
    HRESULT Open(CSession& session, const QString& command, bool liquid, const QString& language,
                 const QVariantList& filterIds);
    void ClearRecord() override;

    int m_TQS_ID = 0;
    QString m_Description;

protected:
    void TakeRow() override;
};

// The device variants of a complete choice. Parameters: the liquid flag, then the seven ids.
class CDeviceVariantAccessor : public CCatalogueAccessor
{
public:
    QString GetCommandText() const override;
    HRESULT Open(CSession& session, const QString& command, bool liquid, const QVariantList& ids);
    void ClearRecord() override;

    int m_TypeId = 0, m_ConeSizeId = 0, m_ConeId = 0, m_FloatId = 0, m_FloatMaterialId = 0, m_IndicatorId = 0,
        m_EosId = 0, m_DeviceDataId = 0;
    int m_TenPercent = 0; // -1 for true

protected:
    void TakeRow() override;
};

// Device data records with their float data.
class CDeviceDataListAccessor : public CCatalogueAccessor
{
public:
    QString GetCommandText() const override;
    HRESULT Open(CSession& session, const QString& command, const QVariantList& params = {});
    void ClearRecord() override;

    int m_Id = 0;
    int m_Standard = 0;
    int m_Liquid = 0;
    short m_DeviceFamily = 0;
    QString m_V_Number; // at most 20 characters
    int m_ConeId = 0;
    double m_StandardVF = 0;
    int m_FloatId = 0;
    int m_FloatMaterialId = 0;
    double m_FloatDiameter = 0, m_FloatMass = 0, m_FloatDensity = 0, m_PressureDrop = 0;
    QString m_ARU_Table; // at most 50 characters
    double m_D_Max_Max_Percent = 0, m_D_Max_Max = 0, m_D_Max_Min_Percent = 0, m_D_Max_Min = 0, m_D_Min_Percent = 0,
           m_D_Min = 0;

protected:
    void TakeRow() override;
};

namespace DeviceCatalogue
{
// The six lists of the cascade below the device type.
enum Level
{
    ConeSizeLevel,
    ConeLevel,
    FloatShapeLevel,
    FloatMaterialLevel,
    IndicatorLevel,
    OutputSignalLevel,
    LevelCount
};
// The key of a special entry: 253, or 65533 for cone and float shape.
constexpr int kSpecialKey = 253;
constexpr int kSpecialShapeKey = 65533;
int SpecialKey(Level level);
// Catalogue table and language table of a level ("TQS_Pipesize", "Mas_Pipesize", ...).
QString CatalogueTable(Level level);
QString LanguageTable(Level level);
// The stored id of a level in the document's device choice.
int& ChoiceId(DeviceData& data, Level level);
int ChoiceId(const DeviceData& data, Level level);
QString& ChoiceName(DeviceData& data, Level level);

struct Entry
{
    int key = 0;
    QString text;
    bool specialCone = false; // cones: from a device data record marked as special cone
    bool operator==(const Entry&) const = default;
};

// A query's outcome: false when it could not be opened; the statement and the database's message
// then say why.
struct QueryResult
{
    bool opened = false;
    QString sql;
    QString error;
    explicit operator bool() const { return opened; }
};

// The whole catalogue table of a level in the language (cones and float shapes by description,
// indicators by their sort order, the others by key).
QueryResult ReadWholeCatalogue(CSession& session, Level level, const QString& language, QList<Entry>& entries);
// The entries the variants allow below the choice (not for the cones); a key of 0 or less ends the list.
QString BuildVariantQuery(Level level, const DeviceData& choice, QVariantList& filterIds);
QueryResult ReadVariantChoices(CSession& session, Level level, const DeviceData& choice, bool liquid,
                               const QString& language, QList<Entry>& entries);
// The cones the variants allow for type and cone size, the special cones first.
QueryResult ReadCones(CSession& session, const DeviceData& choice, bool liquid, const QString& language,
                      QList<Entry>& entries);
// The variants of the complete choice, at most the first two: device data id and ten-percent flag
// (-1 for true) of each.
QueryResult FindVariants(CSession& session, const DeviceData& choice, bool liquid, QList<QPair<int, int>>& variants);
// The alpha-Ru table names of all device data records, in the order the query returns them.
QueryResult ReadAlphaRuTables(CSession& session, QStringList& tables);
// The alpha-Ru table of one device data record; found is false when the record has no row.
QueryResult ReadAlphaRuTableOf(CSession& session, int deviceDataId, QString& table, bool& found);

struct FloatData
{
    double diameter = 0, mass = 0, density = 0;
    bool horizontal = false;
};
// The float data of float shape and material; found is false without a row.
QueryResult ReadFloatData(CSession& session, int floatShape, int floatMaterial, FloatData& data, bool& found);
// The temperature-correction flag of a float shape; found is false without a row.
QueryResult ReadFloatTemperatureCorrection(CSession& session, int floatShape, bool& correction, bool& found);
// Cone size, cone, float shape and float material of the first variant of a device data record;
// found is false without a row.
QueryResult ReadVariantOfDeviceData(CSession& session, int deviceDataId, int ids[4], bool& found);
// The keys of a level that the variants of one device data record allow below the choice's levels
// above it, in key order: one when the record decides the level, none when it has no variant there.
QueryResult ReadChoicesOfDeviceData(CSession& session, Level level, const DeviceData& choice, bool liquid,
                                    int deviceDataId, QList<int>& keys);
} // namespace DeviceCatalogue
