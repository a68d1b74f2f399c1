// The scale editor's fields grid, the standard variables taken from the document, and the two
// composed rows ROW1 and ROW2.
#include "PageScaleScale.h"

#include "FillText.h"
#include "GridCell.h"
#include "GridCtrl.h"
#include "Mirentol32App.h"
#include "ProductionColumns.h"
#include "Resource.h"
#include "ScaleText.h"
#include "TqsData.h"
#include "TqsProductionDb.h"
#include "TqsReport.h"
#include "WinAppEx.h"

#include <QDate>

namespace
{
// Device variables that writing the fields grid back keeps.
const char* const kPageScaleKeptVariables[] = {"_RP1_SKT_", "_RP2_SKT_", "RP1", "RP2"};

// The match is exact and case-sensitive. StoreFieldGrid spares these names when it empties a
// device's map, and LoadDeviceVariables ignores them when it decides whether a device has fields
// of its own.
bool PageScaleIsKeptVariable(const QString& name)
{
    for (const char* kept : kPageScaleKeptVariables)
        if (name == QLatin1String(kept))
            return true;
    return false;
}

// The flow labels of the dynamic data sets ("Q1_0", "Q2_13"): never shown in the grid.
bool PageScaleIsFlowLabel(const QString& name)
{
    // The length test comes first because it guards the access to position 2. "Q1_0" is the
    // shortest name that passes; in "Q2_13" only the last character is tested as a digit, and
    // position 1 is not looked at.
    return name.size() >= 4 && name.at(0) == u'Q' && name.at(2) == u'_' && name.back().isDigit();
}

// A null list is allowed: callers that need only the map pass nullptr for the names.
void PageScaleAddName(QStringList* list, const QString& name)
{
    if (list)
        list->append(name);
}

// A name missing from the source leaves the target as it is, so a value that could not be obtained
// stays absent instead of becoming an empty entry.
void PageScaleCopyVariable(const QString& name, QMap<QString, QString>& to, const QMap<QString, QString>& from)
{
    const auto it = from.constFind(name);
    if (it != from.constEnd())
        to[name] = it.value();
}

// The flow unit of a gas in normal volume whose unit id names the normal conditions; empty for
// any other unit.
QString PageScaleNormalFlowUnit(int unitId)
{
    // The empty result is the signal for FillStandardFromCalculation to fall back to the unit text
    // of the report.
    switch (unitId)
    {
    case 7:
        return QStringLiteral("Nm3/h");
    case 57:
        return QStringLiteral("Nl/h (20 °C)");
    case 55:
        return QStringLiteral("Nl/min (20 °C)");
    case 33:
        return QStringLiteral("Nm3/h (20 °C)");
    case 53:
        return QStringLiteral("Nm3/min (20 °C)");
    default:
        return QString();
    }
}

// The fields whose texts make up the composed row of the scale: a field of the scale by its
// description, a standard variable of the substance page by that page's label, any other by its
// name. The standard variables' texts are those of the map.
QStringList PageScaleRowFields(const CScale& scale, const QMap<QString, QString>& map, const QString& rowText)
{
    static const struct
    {
        const char* name;
        const char* label;
    } kSubstanceFields[] = {{"MEDIUM", "Messstoff:"}, {"DENSITY", "Dichte:"}, {"VISCOSITY", "Viskosität:"},
                            {"TEMPERATURE", "Temperatur:"}, {"PRESSURE", "Druck:"}};
    QStringList fields;
    // The row variables are a list that ends at its first empty name, here as in ComposeRows and
    // OnFieldEdited. An empty row text gives no fields, since the loop never starts.
    for (int i = 0; i < CScale::kMaxFileRowVariables && !rowText.isEmpty(); ++i)
    {
        const QString& name = scale.GetRowVariable(i);
        if (name.isEmpty())
            break;
        CScaleVariable variable;
        const bool own = scale.FindVariable(name, variable);
        const QString text = own ? scale.GetVariableText(name) : map.value(name);
        // A composed row keeps no record of its parts, so a field counts as one of them when its
        // text occurs in the row. Empty texts must be skipped first, because every string contains
        // the empty one.
        if (text.isEmpty() || text == QLatin1String("?") || !rowText.contains(text))
            continue;
        QString field = own ? variable.m_text : QString();
        // The scale's own description wins; the table is used only while no field name was found.
        // The names of the second data set share the entry, so DENSITY and DENSITY2 both give the
        // label of "Dichte:".
        for (const auto& f : kSubstanceFields)
            if (field.isEmpty() && (name == QLatin1String(f.name) || name == QLatin1String(f.name) + u'2'))
            {
                const QString label = QString::fromUtf8(f.label);
                const QString translated = GetAppEx() ? GetAppEx()->TranslateText(label) : QString();
                // The last character is cut off as the colon, so "Dichte:" becomes "Dichte". A
                // translation has to end in a single closing character as well, or it would lose a
                // letter.
                field = (translated.isEmpty() ? label : translated).chopped(1);
            }
        fields << (field.isEmpty() ? name : field);
    }
    // Needed because a substance field and its counterpart with "2" resolve to the same label.
    fields.removeDuplicates();
    return fields;
}

// Only the ends are trimmed: "* A*B **" becomes "A*B". For a text of nothing but stars and blanks
// the first loop runs to the end, the second does not start, and the result is empty.
QString PageScaleTrimStarsAndBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto trimmed = [](QChar c) { return c == u'*' || c == u' '; };
    while (begin < end && trimmed(text.at(begin)))
        ++begin;
    while (end > begin && trimmed(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}
} // namespace

// Removes each star followed by a blank wherever it stands, so "* 1.2 *" becomes "1.2 *": a star
// without a blank after it stays. This differs from PageScaleTrimStarsAndBlanks, which works on
// the ends only.
QString CPageScaleScale::StripStarSpace(const QString& text)
{
    QString result = text;
    result.remove(QStringLiteral("* "));
    return result;
}

// Builds one row per scale variable: name, description and value. The name in column 0 is the key
// by which the other methods here find a row and store its value, so it must remain the plain
// variable name.
void CPageScaleScale::BuildFieldGrid()
{
    if (!m_gridFields)
        return;
    CGridCtrl& grid = *m_gridFields;
    grid.SetRedraw(FALSE);
    grid.DeleteAllItems();
    grid.SetFixedRowCount(1);
    grid.InsertColumn(QStringLiteral("VAR_NAME"), DT_SINGLELINE);
    grid.InsertColumn(Text(285), DT_SINGLELINE);
    grid.InsertColumn(Text(286), DT_SINGLELINE);
    for (const CScaleVariable& variable : m_scale.GetVariables())
    {
        if (PageScaleIsFlowLabel(variable.m_name))
            continue;
        const int row = grid.InsertRow(QString());
        grid.SetItemText(row, 0, variable.m_name);
        grid.SetItemText(row, 1, variable.m_text);
        grid.SetItemText(row, 2, variable.m_value);
        // The flag is added to the state the cell already has, so other state bits survive. Only
        // column 2 is left open for typing.
        grid.SetItemState(row, 0, grid.GetItemState(row, 0) | GVIS_READONLY);
        grid.SetItemState(row, 1, grid.GetItemState(row, 1) | GVIS_READONLY);
        if (auto* cell = dynamic_cast<CGridCell*>(grid.GetCell(row, 2)))
        {
            if (variable.m_name == QLatin1String("_RP1_SKT_") || variable.m_name == QLatin1String("_RP2_SKT_"))
                cell->SetDecimalMode(TRUE);
            // The value goes into the device's variables in the production database.
            ProductionColumns::LimitTyping(cell, ProductionColumns::ScaleVariableValue);
        }
    }
    const int half = GridClientWidth(grid) / 2;
    // The name column is hidden by its zero width rather than left out, because editing, loading
    // and storing all read the variable name from it.
    grid.SetColumnWidth(0, 0);
    grid.SetColumnWidth(1, half);
    grid.SetColumnWidth(2, half);
    grid.SetColumnResize(TRUE);
    grid.SetRedraw(TRUE);
    grid.Refresh();
}

// Carries one edited value into the scale and into the device's variables, recomposes ROW1 and
// ROW2 if the field is part of them, and finally applies the inputs without rebuilding the fields
// grid. The scale must have the new value before ComposeRows runs, since that reads the texts from
// the scale.
void CPageScaleScale::OnFieldEdited(int row)
{
    if (!m_gridFields)
        return;
    const QString name = m_gridFields->GetItemText(row, 0);
    const QString value = m_gridFields->GetItemText(row, 2);
    bool isRowVariable = false;
    for (int i = 0; i < CScale::kMaxFileRowVariables; ++i)
    {
        const QString& rowName = m_scale.GetRowVariable(i);
        if (rowName.isEmpty())
            break;
        if (rowName == name)
        {
            isRowVariable = true;
            break;
        }
    }
    bool changed = false;
    CScaleVariable variable;
    if (m_scale.FindVariable(name, variable))
    {
        variable.m_value = value;
        m_scale.StoreVariable(variable, name);
        changed = true;
    }
    DeviceEntry* device = CurrentDevice(__LINE__);
    // The value is stored even when it is empty, whereas StoreFieldGrid leaves empty fields out of
    // the map. Without a current device only the scale and the grid are updated.
    if (device)
        device->Scale.Variables[name] = value;
    if (isRowVariable)
    {
        QMap<QString, QString> map;
        BuildStandardVariables(map, nullptr);
        QString row1;
        QString row2;
        ComposeRows(row1, row2, &map);
        if (device)
        {
            device->Scale.Variables[QStringLiteral("ROW1")] = row1;
            device->Scale.Variables[QStringLiteral("ROW2")] = row2;
        }
        if (m_scale.SetVariable(QStringLiteral("ROW1"), row1))
            changed = true;
        if (m_scale.SetVariable(QStringLiteral("ROW2"), row2))
            changed = true;
        // The grid has to show the new rows too: StoreFieldGrid later copies the grid into the
        // device and would otherwise put the old row texts back.
        for (int r = m_gridFields->GetFixedRowCount(); r < m_gridFields->GetRowCount(); ++r)
        {
            const QString rowName = m_gridFields->GetItemText(r, 0);
            if (rowName == QLatin1String("ROW1"))
                m_gridFields->SetItemText(r, 2, row1);
            else if (rowName == QLatin1String("ROW2"))
                m_gridFields->SetItemText(r, 2, row2);
        }
        m_gridFields->Refresh();
    }
    if (changed)
        ApplyInputs(FALSE);
}

// Replaces the device's variables by the non-empty values of the grid. A field the operator
// cleared therefore disappears from the map, except for the kept variables: an empty grid value
// leaves their stored value standing.
void CPageScaleScale::StoreFieldGrid(DeviceEntry& device)
{
    QMap<QString, QString>& variables = device.Scale.Variables;
    for (auto it = variables.begin(); it != variables.end();)
        it = PageScaleIsKeptVariable(it.key()) ? std::next(it) : variables.erase(it);
    if (!m_gridFields)
        return;
    for (int r = m_gridFields->GetFixedRowCount(); r < m_gridFields->GetRowCount(); ++r)
    {
        const QString name = m_gridFields->GetItemText(r, 0);
        const QString value = m_gridFields->GetItemText(r, 2);
        if (!name.isEmpty() && !value.isEmpty())
            variables[name] = value;
    }
}

// Works in three steps: empty the grid and the scale, let a later device without fields of its own
// inherit from device 0, then put the device's variables into both. The inherited values are
// written into the document's device, not just shown.
void CPageScaleScale::LoadDeviceVariables()
{
    DeviceEntry* device = CurrentDevice(__LINE__);
    if (!device)
        return;
    const int index = CurrentDeviceIndex();
    if (m_gridFields)
    {
        m_gridFields->SetRedraw(FALSE);
        // Without this pass, a variable that the current device lacks would keep the value of the
        // device shown before. The scale is cleared by the names in the grid, so the flow labels,
        // which have no row, are not touched here.
        for (int r = m_gridFields->GetFixedRowCount(); r < m_gridFields->GetRowCount(); ++r)
        {
            m_gridFields->SetItemText(r, 2, QString());
            m_scale.SetVariable(m_gridFields->GetItemText(r, 0), QString());
        }
    }
    QMap<QString, QString>& variables = device->Scale.Variables;
    // Device 0 is the source of the inheritance and so has nothing to take over.
    if (index != 0)
    {
        // Kept variables do not count as own fields: a device that holds only "_RP1_SKT_" still
        // inherits, while a single other entry, even an empty one, prevents it.
        bool empty = true;
        for (auto it = variables.cbegin(); it != variables.cend(); ++it)
            if (!PageScaleIsKeptVariable(it.key()))
                empty = false;
        if (empty)
        {
            const QMap<QString, QString>& master = m_pData->m_Devices[0].Scale.Variables;
            bool rowNoted = false;
            const QString tagNo = device->TagNo.trimmed();
            for (auto it = master.cbegin(); it != master.cend(); ++it)
            {
                const QString& name = it.key();
                // The commission number belongs to the single device and is fetched for it; the
                // call counts from 1, so index 2 asks for number 3.
                if (name == QLatin1String("KOM_NO"))
                    variables[name] = m_pData->GetDeviceCommissionNo(index + 1);
                else if (name == QLatin1String("_RP1_SKT_") || name == QLatin1String("_RP2_SKT_"))
                    continue;
                else if (name.size() == 4 && name.startsWith(QLatin1String("ROW")))
                    rowNoted = true;
                else if (name == QLatin1String("TAG_NO") && !tagNo.isEmpty())
                    variables[name] = tagNo;
                else
                    variables[name] = it.value();
            }
            // This has to follow the loop: BuildStandardVariables reads TAG_NO from the device's
            // variables, which the loop has just filled.
            if (rowNoted)
            {
                QMap<QString, QString> map;
                BuildStandardVariables(map, nullptr);
                QString row1;
                QString row2;
                ComposeRows(row1, row2, &map);
                variables[QStringLiteral("ROW1")] = row1;
                variables[QStringLiteral("ROW2")] = row2;
            }
        }
    }
    // The scale gets every variable of the device, also those without a row in the grid; the
    // search for a row stops at the first match.
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
    {
        if (m_gridFields)
            for (int r = m_gridFields->GetFixedRowCount(); r < m_gridFields->GetRowCount(); ++r)
                if (m_gridFields->GetItemText(r, 0) == it.key())
                {
                    m_gridFields->SetItemText(r, 2, it.value());
                    break;
                }
        m_scale.SetVariable(it.key(), it.value());
    }
    if (m_gridFields)
    {
        m_gridFields->SetRedraw(TRUE);
        m_gridFields->Refresh();
    }
}

// Fills the report for one calculation and expands its placeholders into the six substance and
// flow texts. The suffix keeps the data sets apart in the same map: empty gives "DENSITY", "2"
// gives "DENSITY2".
void CPageScaleScale::FillStandardFromCalculation(const CalculationData& calculation,
                                                  QMap<QString, QString>& candidates, const QString& suffix,
                                                  const QString& language, int deviceIndex)
{
    CTqsReport report;
    if (m_reportFiller)
        m_reportFiller(report, m_pData, &calculation, deviceIndex, language);
    auto expand = [&report](const char* text) { return report.ReplaceVariables(QString::fromUtf8(text)); };
    const SubstanceData& substance = calculation.Substance[0];
    const FlowData& flow = calculation.Flow[0];
    // This tests one bit, so the values 2 and 3 both count as gas, while 1 does not.
    const bool gas = (substance.Aggregate & 2) != 0;
    candidates[QStringLiteral("VISCOSITY") + suffix] = StripStarSpace(expand("$SUB_VISC_VAL $SUB_VISC_UNI"));
    candidates[QStringLiteral("MEDIUM") + suffix] = substance.Name.isEmpty() ? substance.Formula : substance.Name;
    QString density;
    // For these two units the normal volume is written out in the text; the report supplies only
    // the number. Other gases, and everything that is not a gas, take value and unit from the
    // report.
    if (gas && substance.DensityReference == 1 && substance.Density.UnitIndex == 29)
        density = expand("$SUB_DENS_VAL kg/Nm3");
    else if (gas && substance.DensityReference == 1 && substance.Density.UnitIndex == 40)
        density = expand("$SUB_DENS_VAL kg/Nm3 (20 °C)");
    else
        density = StripStarSpace(expand("$SUB_DENS_VAL $SUB_DENS_UNI"));
    candidates[QStringLiteral("DENSITY") + suffix] = density;
    candidates[QStringLiteral("PRESSURE") + suffix] = StripStarSpace(expand("$SUB_PRESS_VAL $SUB_PRESS_UNI"));
    candidates[QStringLiteral("TEMPERATURE") + suffix] = StripStarSpace(expand("$SUB_TEMP_VAL $SUB_TEMP_UNI"));
    // A gas in normal volume gets the normal conditions written out for the units that carry them;
    // every other unit is the report's, as for the density.
    QString flowDim;
    // Unit 57, for example, gives "Nl/h (20 °C)"; a unit the function does not list gives an empty
    // text and so reaches the report's unit below.
    if (gas && flow.VolumeReference == 1)
        flowDim = PageScaleNormalFlowUnit(flow.MaxFlow.UnitIndex);
    if (flowDim.isEmpty())
        flowDim = StripStarSpace(expand("$SUB_FLOW_UNI"));
    candidates[QStringLiteral("FLOW_DIM") + suffix] = flowDim;
}

namespace
{
// The scale's fields that the order system's values fill, in the order of the value kinds.
constexpr int kErpKinds = 6;
// The position in this array is the kind number passed to GetErpOrderData, so kind 3 fills
// DENSITY. Reordering the names would put the texts into the wrong fields.
const char* const kErpFields[kErpKinds] = {"MEDIUM", "TEMPERATURE", "PRESSURE", "DENSITY", "VISCOSITY", "FLOW_DIM"};
} // namespace

// The line break between key and language is there even if both are empty, so with a document and
// a program the result is never empty and cannot match an m_erpLeftOut that was not set.
QString CPageScaleScale::ErpOrder() const
{
    CWinAppEx* app = GetAppEx();
    return m_pData && app ? CTqsProductionDb::DescribeKey(CTqsProductionDb::MakeOrderKey(*m_pData), 0) + QLatin1Char('\n') +
                                app->GetLanguage()
                          : QString();
}

// Names all six fields of each data set asked for, not just those that failed: with both sets the
// list has twelve names, from MEDIUM to FLOW_DIM2.
QString CPageScaleScale::ErpLeftOutText(bool first, bool second) const
{
    QStringList fields;
    for (int part = 1; part <= 2; ++part)
        if (part == 1 ? first : second)
            for (const char* name : kErpFields)
                fields << QString::fromLatin1(name) + (part == 2 ? QStringLiteral("2") : QString());
    return FillText(Text(IDS_ERP_SCALE_VALUES_LEFT_OUT), {fields.join(QStringLiteral(", "))});
}

void CPageScaleScale::FillStandardFromErp(QMap<QString, QString>& candidates, bool first, bool second)
{
    CMirentol32App* app = GetMirentol32App();
    if (!app || !m_pData || (!first && !second))
        return;
    // The choice whose values could not be read is not asked again: the operator heard of it.
    const QString order = ErpOrder();
    if (order == m_erpLeftOut)
        return;
    const TqsOrderKey key = CTqsProductionDb::MakeOrderKey(*m_pData);
    const QString language = app->GetLanguage();
    // Read on the worker, both data sets at once; the page takes the texts here, where the user
    // may read them.
    QString texts[2][kErpKinds];
    // Starts as all false, so kinds that are not asked for, or not reached after a failure, count
    // as not found.
    bool found[2][kErpKinds] = {};
    const int read = app->ReadOrderSystemData(QStringLiteral("the order system's data of ") + CTqsProductionDb::DescribeKey(key, 0),
                                  ErpLeftOutText(first, second),
                                  [&](CTqsProductionDb& db) {
                                      for (int part = 1; part <= 2; ++part)
                                          for (int kind = 0; kind < kErpKinds && (part == 1 ? first : second); ++kind)
                                          {
                                              found[part - 1][kind] =
                                                  db.GetErpOrderData(key, kind, language, part, texts[part - 1][kind]) != 0;
                                              // A result of 0 alone means that the order lacks
                                              // this value, and the loop goes on. Only a recorded
                                              // failure ends the read.
                                              if (db.GetFailure().kind != ProductionDbFailure::None)
                                                  return false;
                                          }
                                      return true;
                                  });
    // A negative result marks this order and language as failed, so the next build returns at the
    // comparison above instead of asking again.
    if (read < 0)
        m_erpLeftOut = order;
    if (read != 1 || !g_bCanReadData)
        return;
    // Values that were not found write nothing, so a candidate already present under that name is
    // not replaced by an empty text.
    for (int part = 1; part <= 2; ++part)
        for (int kind = 0; kind < kErpKinds; ++kind)
            if (found[part - 1][kind])
                candidates[QString::fromLatin1(kErpFields[kind]) + (part == 2 ? QStringLiteral("2") : QString())] =
                    texts[part - 1][kind];
}

void CPageScaleScale::BuildStandardVariables(QMap<QString, QString>& map, QStringList* names)
{
    BuildStandardVariablesFor(m_scale, CurrentDeviceIndex(), m_conversion1, m_conversion2, map, names);
}

// Collects the variables in a fixed order: device texts from the report, commission number,
// substance and flow values, then year and RP texts. The names list receives a name even where the
// map gets no value for it.
void CPageScaleScale::BuildStandardVariablesFor(const CScale& scale, int deviceIndex, int conversion1, int conversion2,
                                                QMap<QString, QString>& map, QStringList* names)
{
    // An invalid choice returns before anything is cleared, so the caller's map and names stay as
    // they were passed in. The second choice matters only to a scale with a second data set.
    if (!m_pData || !IsValidChoice(conversion1) || (scale.HasSecondDataSet() && !IsValidChoice(conversion2)))
        return;
    const QString language = scale.GetLanguage() == QLatin1String("german") ? QStringLiteral("DE")
                                                                             : QStringLiteral("EN");
    if (names)
        names->clear();
    map.clear();
    // An ERP choice still leads to a calculation: 1002 stands for calculation 2. The device type,
    // cone and float texts come from it, as the order system's fields do not include them.
    const CalculationData& first = m_pData->m_Calculations[CalculationIndexOf(conversion1)];
    {
        CTqsReport report;
        if (m_reportFiller)
            m_reportFiller(report, m_pData, &first, deviceIndex, language);
        const struct
        {
            const char* name;
            const char* field;
        } fields[] = {{"TYPE", "$DEVICETYPE"}, {"CONE_NO", "$CONE_TYPE"}, {"FLOAT_SHAPE", "$FLOAT_SHAPE_WITHOUT_DAMP_INFO"}};
        for (const auto& f : fields)
        {
            map[QString::fromLatin1(f.name)] =
                PageScaleTrimStarsAndBlanks(report.ReplaceVariables(QString::fromLatin1(f.field)));
            PageScaleAddName(names, QString::fromLatin1(f.name));
        }
    }
    map[QStringLiteral("KOM_NO")] = m_pData->GetDeviceCommissionNo(deviceIndex + 1);
    PageScaleAddName(names, QStringLiteral("KOM_NO"));

    // Values are gathered here first and copied by name below, so those of the second data set
    // reach the map only if the scale has one.
    QMap<QString, QString> candidates;
    if (deviceIndex >= 0 && deviceIndex < static_cast<int>(m_pData->m_Devices.size()))
    {
        QString tagNo = m_pData->m_Devices[deviceIndex].Scale.Variables.value(QStringLiteral("TAG_NO"));
        // Only device 0 falls back to its TagNo here. A later device gets its tag number through
        // its variables, which LoadDeviceVariables fills.
        if (tagNo.isEmpty() && deviceIndex == 0)
            tagNo = m_pData->m_Devices[0].TagNo;
        candidates[QStringLiteral("TAG_NO")] = tagNo;
    }
    if (conversion1 < kErpOffset)
        FillStandardFromCalculation(first, candidates, QString(), language, deviceIndex);
    // The second choice is checked again because, for a scale with one data set, the test at the
    // top lets an invalid one through.
    if (IsValidChoice(conversion2) && conversion2 < kErpOffset)
        FillStandardFromCalculation(m_pData->m_Calculations[CalculationIndexOf(conversion2)], candidates,
                                    QStringLiteral("2"), language, deviceIndex);
    FillStandardFromErp(candidates, conversion1 >= kErpOffset, IsValidChoice(conversion2) && conversion2 >= kErpOffset);
    for (const char* name : {"VISCOSITY", "MEDIUM", "TAG_NO", "DENSITY", "PRESSURE", "TEMPERATURE", "FLOW_DIM"})
    {
        PageScaleAddName(names, QString::fromLatin1(name));
        PageScaleCopyVariable(QString::fromLatin1(name), map, candidates);
    }
    map[QStringLiteral("YEAR")] = QDate::currentDate().toString(QStringLiteral("yyyy"));
    map[QStringLiteral("RP1")] = QStringLiteral("RP");
    map[QStringLiteral("RP2")] = QStringLiteral("RP");
    for (const char* name : {"YEAR", "RP1", "RP2"})
        PageScaleAddName(names, QString::fromLatin1(name));
    if (scale.HasSecondDataSet())
        for (const char* name : {"MEDIUM2", "DENSITY2", "VISCOSITY2", "PRESSURE2", "TEMPERATURE2", "FLOW_DIM2"})
        {
            PageScaleAddName(names, QString::fromLatin1(name));
            PageScaleCopyVariable(QString::fromLatin1(name), map, candidates);
        }
}

// Fills the first row as far as it goes and puts the rest into the second. Each text is tried
// against the first row anew, so a short text can still join it after a longer one went to the
// second.
void CPageScaleScale::ComposeRows(QString& row1, QString& row2, const QMap<QString, QString>* map) const
{
    row1.clear();
    row2.clear();
    int width = 0;
    // The width is that of the first ROW1 text object with a size other than zero; the loop
    // condition ends the search across layers, the break within one. Without such an object the
    // width stays 0.
    for (int l = 0; l < m_scale.GetLayerCount() && width == 0; ++l)
    {
        const CScaleLayer* layer = m_scale.GetLayer(l);
        for (int o = 0; o < layer->GetObjectCount(); ++o)
        {
            const auto* text = dynamic_cast<const CScaleText*>(layer->GetObjectAt(o));
            if (!text || text->GetVariable() != QLatin1String("ROW1"))
                continue;
            const int orientation = text->GetOrientation();
            // A text that is neither upright nor upside down runs along its height, so the height
            // is the room for its characters.
            width = (orientation != 0 && orientation != 180) ? text->GetHeight() : text->GetWidth();
            if (width != 0)
                break;
        }
    }
    const int charWidth = m_scale.GetRowCharWidth();
    // Each row is kept as a scale field of the record: a text that does not fit the first row
    // joins the second one as long as the field takes it; beyond that the save names the fields
    // to shorten (RowFieldNames).
    const TypingLimit column = ProductionColumns::Limit(ProductionColumns::ScaleVariableValue);
    const auto joined = [](const QString& row, const QString& text) { return row.isEmpty() ? text : row + u' ' + text; };
    const auto fits = [&](const QString& row, const QString& text) {
        // A limit of zero or less means that the column sets none.
        return column.limit <= 0 || column.Measure(joined(row, text)) <= column.limit;
    };
    for (int i = 0; i < CScale::kMaxFileRowVariables; ++i)
    {
        const QString& name = m_scale.GetRowVariable(i);
        if (name.isEmpty())
            break;
        QString text = m_scale.GetVariableText(name);
        // The question mark stands for a variable to which the scale gives no text; the standard
        // variable then steps in, and without one the name is skipped.
        if (text == QLatin1String("?"))
        {
            if (!map || !map->contains(name))
                continue;
            text = map->value(name);
        }
        if (text.isEmpty())
            continue;
        // The extra 1 is the joining blank, counted for an empty row as well. With a character
        // width of 20 and a row width of 400, a row of 12 characters still takes a text of 7 (20 *
        // 20 = 400), but one of 8 (420) goes to the second row.
        const bool printed = static_cast<long long>(row1.size() + text.size() + 1) * charWidth <= width;
        QString& row = printed && fits(row1, text) ? row1 : row2;
        row = joined(row, text);
    }
}

// Looks for the first device whose stored ROW1 or ROW2 equals the text. A device whose definition
// cannot be loaded is passed over, so a later device with the same row may still answer.
QStringList CPageScaleScale::RowFieldNames(const QString& rowText)
{
    if (rowText.isEmpty() || !m_pData)
        return {};
    for (int d = 0; d < static_cast<int>(m_pData->m_Devices.size()); ++d)
    {
        const ScaleSettings& own = m_pData->m_Devices[d].Scale;
        if (own.Variables.value(QStringLiteral("ROW1")) != rowText && own.Variables.value(QStringLiteral("ROW2")) != rowText)
            continue;
        QMap<QString, QString> map;
        if (d == CurrentDeviceIndex() && HoldsCurrentDevice() && IsDefinitionLoaded())
        {
            BuildStandardVariables(map, nullptr);
            return PageScaleRowFields(m_scale, map, rowText);
        }
        // The page shows another device, or nothing since it was left: the device's scale as the
        // page would show it, from its definition file (the first device's) and its own fields.
        const ScaleSettings& master = m_pData->m_Devices[0].Scale;
        CScale scale;
        if (master.ScaleDefinitionFile.isEmpty() ||
            !scale.Load(GetScaleFolder() + master.ScaleDefinitionFile + QStringLiteral(".ska"), true, LanguageCode()))
            continue;
        // Clears the values that came with the definition file, as LoadDeviceVariables does for
        // the page, so that only the device's own fields take part.
        for (const CScaleVariable& variable : scale.GetVariables())
            scale.SetVariable(variable.m_name, QString());
        for (auto it = own.Variables.cbegin(); it != own.Variables.cend(); ++it)
            scale.SetVariable(it.key(), it.value());
        int conversions[2];
        for (int k = 0; k < 2; ++k)
        {
            // A negative index on a later device means that it has no choice of its own: with -1
            // there and 3 at device 0, calculation 3 is used. Device 0 keeps its own value, and a
            // choice found invalid becomes 0 below.
            const int chosen = d != 0 && own.ScaleData[k].CalculationIdx < 0 ? master.ScaleData[k].CalculationIdx
                                                                            : own.ScaleData[k].CalculationIdx;
            conversions[k] = IsValidChoice(chosen) ? chosen : 0;
        }
        BuildStandardVariablesFor(scale, d, conversions[0], conversions[1], map, nullptr);
        return PageScaleRowFields(scale, map, rowText);
    }
    return {};
}
