#include "TqsData.h"

#include "DynamicRecordSetOleDb.h"
#include "ProgramEnvironment.h"
#include "UserUnitList.h"

#include <QDate>

#include <utility>

namespace
{
// String id of the name of a new document's calculation ("Standard-Umrechnung").
constexpr int kStandardCalculationTextId = 227;

void SetUnit(PhysicalValue& v, double value, int index, double norm, double factor, double offset,
             const QString& name)
{
    v.Value = value;
    v.UnitIndex = index;
    v.NormValue = norm;
    v.ConversionFactor = factor;
    v.ConversionOffset = offset;
    v.ConversionFlags = 0;
    v.UnitName = name;
}

// The parts of the built-in substances that air and water share.
void SetStandardSubstance(CalculationData* c, int i, int aggregate)
{
    SubstanceData& s = c->Substance[i];
    s.Aggregate = aggregate;
    s.Concentration = 100.0;
    s.CompressibilityFactor = 1.0;
    SetUnit(s.Temperature, 20.0, 1, 293.0, 1.0, 273.0, QStringLiteral("°C"));
    c->Flow[i].FlowType = 2;
    c->Flow[i].MinFlow = 0.0;
}

QString PlainDigits(QString text, bool plain)
{
    return plain ? text.replace(QChar(0xB3), QLatin1Char('3')) : text;
}

// Now, to the second, as a revision date.
QDateTime RevisionDateNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    return RevisionDate(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
}
} // namespace

CTqsData::CTqsData() = default;

CTqsData::~CTqsData()
{
    Reset(true);
}

void CTqsData::Reset(bool clearUser)
{
    m_Commission.Reset();
    m_DeviceData.Reset();
    m_Calculations.clear();
    m_CurrentCalculation = -1;
    m_Devices.clear();
    m_CurrentDevice = -1;
    m_Security.Reset();
    if (clearUser)
    {
        m_UserName.clear();
        m_AccessLevel = 0;
    }
}

void CTqsData::NewDocument(bool plainUnitDigits)
{
    Reset(false);
    CalculationData c;
    SetWaterDefaults(&c, 1, plainUnitDigits);
    SubstanceData& s = c.Substance[0];
    s.Aggregate = 1;
    s.PressureReference = PRESSURE_GAUGE;
    s.DensityReference = 2;
    s.CompressibilityFactor = 1.0;
    s.Concentration = 100.0;
    s.Temperature.UnitIndex = 1;
    s.Pressure.UnitIndex = 2;
    s.Density.UnitIndex = 27;
    s.Viscosity.UnitIndex = 1;
    c.Flow[0].FlowType = 2;
    c.Flow[0].VolumeReference = 2;
    c.Name = ProgramText(kStandardCalculationTextId);

    m_Commission.PositionNo = 10;
    const QString year = QString::number(QDate::currentDate().year());
    m_Commission.YearIdx = static_cast<uint8_t>(year.right(1).toInt());

    m_CurrentCalculation = AddCalculation(&c);
    m_CurrentDevice = AddDevice(nullptr);
}

int CTqsData::AddCalculation(const CalculationData* source)
{
    m_Calculations.append(source ? *source : CalculationData());
    return static_cast<int>(m_Calculations.size()) - 1;
}

bool CTqsData::RemoveCalculation(int index)
{
    if (m_Calculations.isEmpty())
    {
        m_CurrentCalculation = -1;
        return true;
    }
    if (index < 0 || index >= m_Calculations.size())
        return false;
    m_Calculations.removeAt(index);
    const int last = static_cast<int>(m_Calculations.size()) - 1;
    if (m_CurrentCalculation > last)
        m_CurrentCalculation = last;
    return !m_Calculations.isEmpty();
}

void CTqsData::ResetCalculation(CalculationData* calculation)
{
    if (calculation)
        calculation->Reset();
}

int CTqsData::AddDevice(const DeviceEntry* source)
{
    if (m_Devices.isEmpty())
        m_CurrentDevice = 0;
    m_Devices.append(source ? *source : DeviceEntry());
    return static_cast<int>(m_Devices.size()) - 1;
}

bool CTqsData::RemoveLastDevices(int count)
{
    if (m_Devices.isEmpty())
    {
        m_CurrentDevice = -1;
        return true;
    }
    for (; count > 0 && !m_Devices.isEmpty(); --count)
        m_Devices.removeLast();
    const int last = static_cast<int>(m_Devices.size()) - 1;
    if (m_CurrentDevice > last)
        m_CurrentDevice = last;
    return !m_Devices.isEmpty();
}

QString CTqsData::GetDeviceCommissionNo(int deviceNo) const
{
    return QStringLiteral("%1.%2").arg(m_Commission.PaNo).arg(deviceNo, 3, 10, QLatin1Char('0'));
}

int CTqsData::AddRevision(const RevisionEntry* entry)
{
    if (entry)
        m_Security.Revisions.append(*entry);
    else
        m_Security.Revisions.append(RevisionEntry{m_UserName, RevisionDateNow(), ProgramVersionText()});
    return static_cast<int>(m_Security.Revisions.size()) - 1;
}

int CTqsData::AddRevision(QString user, QDateTime date, QString version)
{
    const RevisionEntry entry{std::move(user), std::move(date), std::move(version)};
    return AddRevision(&entry);
}

RevisionEntry CTqsData::GetLastRevision() const
{
    return m_Security.Revisions.isEmpty() ? RevisionEntry() : m_Security.Revisions.last();
}

RevisionEntry CTqsData::GetFirstRevision() const
{
    return m_Security.Revisions.isEmpty() ? RevisionEntry() : m_Security.Revisions.first();
}

QString CTqsData::GetLastRevisionUser() const
{
    return m_Security.Revisions.isEmpty() ? m_UserName : m_Security.Revisions.last().User;
}

bool CTqsData::HasAccessLevel(int required) const
{
    if (required < 0 || required > 3)
        return false;
    return m_AccessLevel >= required && m_AccessLevel <= 3;
}

int CTqsData::GetTransmitterAccessLevel() const
{
    switch (m_AccessLevel)
    {
    case 1:
    case 2:
        return 1;
    case 3:
        return 2;
    default:
        return 0;
    }
}

QString CTqsData::ApplyDefaultScaleDefinition(CSession* session)
{
    if (!session)
        return QString();
    CDynamicRecordSetOleDb rs;
    if (!rs.Open(*session,
                 QStringLiteral("SELECT TQS_SDF_Name.SDFName, TQS_SDF_Name.ID FROM TQS_SDF_Name INNER JOIN "
                                "TQS_Indicator_Scales ON TQS_SDF_Name.ID = TQS_Indicator_Scales.FK_SDFName "
                                "WHERE FK_Indicator=?"),
                 {m_DeviceData.IndicatorId}))
        return QString();
    QString name;
    int id = -1;
    if (rs.MoveNext())
    {
        name = rs.GetString(1);
        if (name.endsWith(QLatin1String(".ska"), Qt::CaseInsensitive))
        {
            name.chop(4);
            id = rs.GetLong(2);
        }
    }
    rs.Close();
    for (DeviceEntry& d : m_Devices)
    {
        d.Scale.ScaleDefinitionFile = name;
        d.Scale.ScaleDefinitionId = id;
    }
    return name;
}

void CTqsData::RegisterUserUnits()
{
    for (const CalculationData& c : std::as_const(m_Calculations))
        for (int j = 0; j < 2; ++j)
        {
            const SubstanceData& s = c.Substance[j];
            RegisterUserUnit(&c.Flow[j].MaxFlow,
                             c.Flow[j].FlowType == 1 ? UNIT_GROUP_MASS_FLOW : UNIT_GROUP_VOLUME_FLOW);
            RegisterUserUnit(&s.Temperature, UNIT_GROUP_TEMPERATURE);
            RegisterUserUnit(&s.Pressure, UNIT_GROUP_PRESSURE);
            RegisterUserUnit(&s.Density, UNIT_GROUP_DENSITY);
            RegisterUserUnit(&s.Viscosity, UNIT_GROUP_VISCOSITY);
        }
}

void CTqsData::RegisterUserUnit(const PhysicalValue* value, int group)
{
    if (!value || group < UNIT_GROUP_VOLUME_FLOW || group > UNIT_GROUP_VISCOSITY || value->UnitIndex > 0 ||
        !m_pUserUnits)
        return;
    m_pUserUnits->AddUnit(value->UnitName, group, value->ConversionFactor, value->ConversionOffset,
                          value->ConversionFlags);
}

void CTqsData::SetCalculationFlags(int value)
{
    for (CalculationData& c : m_Calculations)
        c.NeedsRecalculation = value;
}

void CTqsData::ResetFlaggedResults(bool rowsOnly)
{
    for (CalculationData& c : m_Calculations)
        if (c.NeedsRecalculation)
            ResetResults(&c.Results, rowsOnly);
}

void CTqsData::TakeContentFrom(CTqsData& other)
{
    m_Commission = std::move(other.m_Commission);
    m_DeviceData = std::move(other.m_DeviceData);
    m_CurrentCalculation = other.m_CurrentCalculation;
    m_Calculations = std::move(other.m_Calculations);
    m_CurrentDevice = other.m_CurrentDevice;
    m_Devices = std::move(other.m_Devices);
    m_Security = std::move(other.m_Security);
    other.Reset(false);
}

void CTqsData::CopyContentFrom(const CTqsData& other)
{
    m_Commission = other.m_Commission;
    m_DeviceData = other.m_DeviceData;
    m_CurrentCalculation = other.m_CurrentCalculation;
    m_Calculations = other.m_Calculations;
    m_CurrentDevice = other.m_CurrentDevice;
    m_Devices = other.m_Devices;
    m_Security = other.m_Security;
    m_UserName = other.m_UserName;
    m_AccessLevel = other.m_AccessLevel;
    m_pUserUnits = other.m_pUserUnits;
}

bool CTqsData::HasSameContent(const CTqsData& other) const
{
    return m_Commission == other.m_Commission && m_DeviceData == other.m_DeviceData &&
           m_CurrentCalculation == other.m_CurrentCalculation && m_Calculations == other.m_Calculations &&
           m_CurrentDevice == other.m_CurrentDevice && m_Devices == other.m_Devices &&
           m_Security == other.m_Security;
}

void ResetScaleSettings(ScaleSettings* settings)
{
    if (settings)
        settings->Reset();
}

void SetAirDefaults(CalculationData* c, int i, bool plainUnitDigits)
{
    if (!c || i < 0 || i > 1)
        return;
    SetStandardSubstance(c, i, 6);
    SubstanceData& s = c->Substance[i];
    s.Name = QStringLiteral("Luft / Air");
    s.Formula.clear();
    SetUnit(s.Pressure, 1.013, 2, 1.013, 1.0, 0.0, QStringLiteral("bar"));
    s.PressureReference = PRESSURE_ABSOLUTE;
    SetUnit(s.Density, 1.293, 29, 0.001293, 0.001, 0.0, PlainDigits(QStringLiteral("kg/m³"), plainUnitDigits));
    s.DensityReference = 1;
    SetUnit(s.Viscosity, 0.0181, 1, 0.0181, 1.0, 0.0, QStringLiteral("mPa.s"));
    c->Flow[i].VolumeReference = 1;
    SetUnit(c->Flow[i].MaxFlow, 0.0, 7, 0.0, 1000.0, 0.0, PlainDigits(QStringLiteral("m³/h"), plainUnitDigits));
}

void SetWaterDefaults(CalculationData* c, int i, bool /*plainUnitDigits*/)
{
    if (!c || i < 0 || i > 1)
        return;
    SetStandardSubstance(c, i, 5);
    SubstanceData& s = c->Substance[i];
    s.Name = QStringLiteral("Wasser / Water");
    s.Formula = QStringLiteral("H2O");
    SetUnit(s.Pressure, 1.0, 2, 2.013, 1.0, 0.0, QStringLiteral("bar"));
    s.PressureReference = PRESSURE_GAUGE;
    SetUnit(s.Density, 1.0, 27, 1.0, 1.0, 0.0, QStringLiteral("kg/l"));
    s.DensityReference = 2;
    SetUnit(s.Viscosity, 1.0, 1, 1.0, 1.0, 0.0, QStringLiteral("mPa.s"));
    c->Flow[i].VolumeReference = 2;
    SetUnit(c->Flow[i].MaxFlow, 0.0, 2, 0.0, 1.0, 0.0, QStringLiteral("l/h"));
}
