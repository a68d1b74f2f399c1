// The scale editor's conversions (which calculation feeds each data set), the flow and SKT grid,
// the check of its values, the subdivisions, and ApplyInputs, which makes the scale's marks.
#include "PageScaleScale.h"

#include "DoubleFormat.h"
#include "GridCell.h"
#include "GridCtrl.h"
#include "Mirentol32App.h"
#include "Resource.h"
#include "ScalePanel.h"
#include "TqsData.h"
#include "TqsProductionDb.h"
#include "XMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLocale>

#include <algorithm>

namespace
{
// A decimal number as the grid holds it (either separator); empty or unreadable: 0.
double PageScaleCellValue(const QString& text)
{
    QString t = text.trimmed();
    // Only the comma is turned into a point and no thousands separator is accepted: "12,5" gives
    // 12.5, but "1.234,5" becomes "1.234.5", which cannot be read and gives 0.
    t.replace(u',', u'.');
    bool ok = false;
    const double value = QLocale::c().toDouble(t, &ok);
    return ok ? value : 0.0;
}

QString PageScaleFormat(double value) { return FormatSignificant(value, -1, false); }
} // namespace

// Refills both conversion lists from the calculations and selects what the device record holds.
// The choice is kept as item data: a calculation's index for its own results, or kErpOffset plus
// that index for the order system's data. Calculation 3 can so be listed twice, as 3 and as
// kErpOffset + 3. Only the first list has the entry for a scale without conversion.
void CPageScaleScale::FillConversionCombos()
{
    const DeviceEntry* device = nullptr;
    const int index = CurrentDeviceIndex();
    if (m_pData && index >= 0 && index < static_cast<int>(m_pData->m_Devices.size()))
        device = &m_pData->m_Devices[index];
    // A negative index in the record stands for a scale without conversion; no device counts the
    // same. The selections below and EnableConversionControls depend on this flag, so it is set
    // before them.
    m_onlyScale = (!device || device->Scale.ScaleData[0].CalculationIdx < 0) ? TRUE : FALSE;
    QComboBox* c1 = Combo(IDC_CONVERSION1);
    QComboBox* c2 = Combo(IDC_CONVERSION2);
    if (!c1 || !c2)
        return;
    c1->clear();
    c2->clear();
    c1->addItem(Text(221), kOnlyScale);
    if (m_onlyScale)
        c1->setCurrentIndex(0);
    const int n = m_pData ? static_cast<int>(m_pData->m_Calculations.size()) : 0;
    auto add = [&](int offset, const QString& prefix) {
        for (int i = 0; i < n; ++i)
        {
            const QString name = prefix + m_pData->m_Calculations[i].Name;
            c1->addItem(name, offset + i);
            if (!m_onlyScale && device && device->Scale.ScaleData[0].CalculationIdx == offset + i)
                c1->setCurrentIndex(c1->count() - 1);
            c2->addItem(name, offset + i);
            if (!m_onlyScale && m_scale.HasSecondDataSet() && device &&
                device->Scale.ScaleData[1].CalculationIdx == offset + i)
                c2->setCurrentIndex(c2->count() - 1);
        }
    };
    add(0, QString());
    // The order system's data are offered where they can be read; a device whose record chose them
    // keeps its choice on any bench, as looking at the page never changes the record.
    const bool chosen = device && (device->Scale.ScaleData[0].CalculationIdx >= kErpOffset ||
                                   device->Scale.ScaleData[1].CalculationIdx >= kErpOffset);
    bool readable = false;
    if (CMirentol32App* app = GetMirentol32App())
    {
        // A look that fails is no answer: the operator hears that the order system's data are not
        // offered (or, where the record chose them, that their values are missing), and the page
        // does not ask again for them on this entry.
        const bool first = device && device->Scale.ScaleData[0].CalculationIdx >= kErpOffset;
        const bool second = device && device->Scale.ScaleData[1].CalculationIdx >= kErpOffset;
        bool erp = false;
        const int read = app->ReadOrderSystemData(
            QStringLiteral("the look for the order system's data"),
            first || second ? ErpLeftOutText(first, second) : Text(IDS_ERP_NOT_OFFERED), [&erp](CTqsProductionDb& db) {
                erp = db.HasErpOrderData();
                // Finding no order data is a valid answer as long as the database reports no
                // failure, so the callback returns false only when the look itself failed.
                return erp || db.GetFailure().kind == ProductionDbFailure::None;
            });
        readable = read == 1 && g_bCanReadData && erp;
        if (read < 0)
            m_erpLeftOut = ErpOrder();
    }
    // With a recorded choice the entries are added even when the data cannot be read now; without
    // them the lists would have no item for the stored index to select.
    if (readable || chosen)
        add(kErpOffset, QStringLiteral("ERP LN: "));
    EnableConversionControls();
}

// Enables the controls from the current device, m_onlyScale and the loaded scale, so it has to run
// after these change. ApplyInputs sets the second subdivision control again with the automatic
// mode taken into account, so where both run ApplyInputs must come last, as in
// OnConversion1Changed.
void CPageScaleScale::EnableConversionControls()
{
    if (QComboBox* c = Combo(IDC_SCALE_FILE))
        c->setEnabled(CurrentDeviceIndex() == 0);
    if (QComboBox* c = Combo(IDC_CONVERSION2))
        c->setEnabled(!m_onlyScale && m_scale.HasSecondDataSet());
    if (QComboBox* c = Combo(IDC_SUBDIVISION2))
        c->setEnabled(m_scale.HasSecondDataSet());
}

void CPageScaleScale::OnConversion1Changed()
{
    QComboBox* combo = Combo(IDC_CONVERSION1);
    const bool selected = combo && combo->currentIndex() >= 0;
    // No selection is treated like the entry without conversion, so the page falls back to typed
    // flows.
    const int d = selected ? combo->itemData(combo->currentIndex()).toInt() : kOnlyScale;
    if (selected && IsValidChoice(d))
    {
        m_onlyScale = FALSE;
        m_conversion1 = d;
    }
    else
    {
        m_onlyScale = TRUE;
        m_conversion1 = 0;
    }
    // The record gets -1 for a scale without conversion, which FillConversionCombos recognises by
    // the sign when it selects the entry again.
    if (DeviceEntry* device = CurrentDevice(__LINE__))
        device->Scale.ScaleData[0].CalculationIdx = IsValidChoice(d) && selected ? d : -1;
    EnableConversionControls();
    // Forced, because the variables and flows still belong to the previous choice and would
    // otherwise be kept as already filled. The subdivisions follow last, since ApplyInputs may
    // have put another number into their list.
    ApplyConversion(TRUE);
    OnSubdivision1Changed();
}

void CPageScaleScale::OnConversion2Changed()
{
    if (!m_scale.HasSecondDataSet())
        return;
    m_conversion2 = 0;
    QComboBox* combo = Combo(IDC_CONVERSION2);
    // Stays -1 in the record unless a valid choice is found, while m_conversion2 is then 0. An
    // invalid item also switches to the scale without conversion; an empty selection leaves
    // m_onlyScale as it was.
    int chosen = -1;
    if (combo && combo->currentIndex() >= 0)
    {
        const int d = combo->itemData(combo->currentIndex()).toInt();
        if (IsValidChoice(d))
        {
            m_onlyScale = FALSE;
            m_conversion2 = d;
            chosen = d;
        }
        else
            m_onlyScale = TRUE;
    }
    if (DeviceEntry* device = CurrentDevice(__LINE__))
        device->Scale.ScaleData[1].CalculationIdx = chosen;
    ApplyConversion(TRUE);
    OnSubdivision2Changed();
}

// Brings the chosen calculations into the scale: first the variables, then the flow columns, then
// the composed rows, and last ApplyInputs, which builds the marks from all of them. With force
// everything is overwritten; without it only what is still empty is filled, so texts and flows
// already there survive. Without a valid conversion for each data set only ApplyInputs runs.
void CPageScaleScale::ApplyConversion(BOOL force)
{
    if (!IsValidChoice(m_conversion1) || m_onlyScale || (m_scale.HasSecondDataSet() && !IsValidChoice(m_conversion2)))
    {
        ApplyInputs(TRUE);
        return;
    }
    QMap<QString, QString> map;
    QStringList names;
    BuildStandardVariables(map, &names);
    // A name that has no entry in the map is shown as "?" instead of staying blank.
    for (const QString& name : names)
        if (force || m_scale.GetVariableText(name).isEmpty())
            m_scale.SetVariable(name, map.value(name, QStringLiteral("?")));
    // Row 0 holds the headings, so the first flow cell is (1, 0). It decides for the whole flow
    // block: if it holds a value and force is off, no flow in either data set is replaced.
    if (m_gridValues && (force || m_gridValues->GetItemText(1, 0).isEmpty()))
    {
        auto fill = [this](int column, int conversion) {
            const CalculationData& calculation = m_pData->m_Calculations[CalculationIndexOf(conversion)];
            const QList<ResultRow>& rows = calculation.Results.ResultData;
            // Rows beyond the results are emptied, so that a shorter calculation leaves no flows
            // of a longer one behind: with 3 results, grid rows 1 to 3 are filled and the rest
            // cleared. The SKT columns are not touched.
            for (int r = 0; r < kValueRows; ++r)
                m_gridValues->SetItemText(r + 1, column,
                                          r < rows.size() ? PageScaleFormat(rows[r].FlowSubstance) : QString());
        };
        fill(0, m_conversion1);
        if (m_scale.HasSecondDataSet())
            fill(2, m_conversion2);
        m_gridValues->Refresh();
    }
    const bool hasRows = !m_scale.GetRowVariable(0).isEmpty();
    QString row1;
    QString row2;
    // ROW1 and ROW2 come from one call of ComposeRows, made only when ROW1 has to be filled. If
    // ROW1 was kept, there is no second text, and an empty ROW2 stays empty.
    bool composed = false;
    if (hasRows && (force || m_scale.GetVariableText(QStringLiteral("ROW1")).isEmpty()))
    {
        ComposeRows(row1, row2, &map);
        composed = true;
        m_scale.SetVariable(QStringLiteral("ROW1"), row1);
    }
    if (hasRows && (force || m_scale.GetVariableText(QStringLiteral("ROW2")).isEmpty()))
        m_scale.SetVariable(QStringLiteral("ROW2"), composed ? row2 : QString());
    ApplyInputs(TRUE);
}

// Rebuilds the grid for one or two data sets. The values have to be read out before the items are
// deleted, and they are written back into the new cells in the program's number format.
void CPageScaleScale::BuildValueGrid(BOOL keepValues)
{
    if (!m_gridValues)
        return;
    CGridCtrl& grid = *m_gridValues;
    double kept[kValueRows][4];
    if (keepValues)
        for (int r = 0; r < kValueRows; ++r)
            for (int c = 0; c < 4; ++c)
            {
                const QString text = grid.GetItemText(r + 1, c);
                // -1 marks an empty cell. Only values from 0 up are written back, so an empty cell
                // returns empty and not as 0, which the other methods would take for an entered
                // value.
                kept[r][c] = text.isEmpty() ? -1.0 : PageScaleCellValue(text);
            }
    grid.SetRedraw(FALSE);
    grid.DeleteAllItems();
    grid.SetFixedRowCount(1);
    const UINT heading = DT_RIGHT | DT_SINGLELINE;
    // The column order is a fixed rule: data set k has its flow in column 2k and its SKT in column
    // 2k + 1. ApplyInputs, CheckValues, StoreValueGrid and LoadValueGrid all compute their columns
    // from it.
    grid.InsertColumn(Text(132), heading);
    grid.InsertColumn(Text(225), heading);
    if (m_scale.HasSecondDataSet())
    {
        grid.InsertColumn(Text(133), heading);
        grid.InsertColumn(Text(226), heading);
    }
    for (int r = 0; r < kValueRows; ++r)
    {
        const int row = grid.InsertRow(QString());
        for (int c = 0; c < grid.GetColumnCount(); ++c)
            if (auto* cell = dynamic_cast<CGridCell*>(grid.GetCell(row, c)))
            {
                cell->SetFormat(DT_RIGHT);
                cell->SetDecimalMode(TRUE);
            }
    }
    if (keepValues)
        for (int r = 0; r < kValueRows; ++r)
            for (int c = 0; c < grid.GetColumnCount(); ++c)
                if (kept[r][c] >= 0)
                    grid.SetItemText(r + 1, c, PageScaleFormat(kept[r][c]));
    // Each column takes half the width, and a little less when there are four: a client width of
    // 301 gives two columns of 150, or four of 142 that together need 568.
    int width = (GridClientWidth(grid) - 1) / 2;
    if (grid.GetColumnCount() > 2)
        width -= 8;
    // A heading is never cut: its column is at least as wide (the grid scrolls).
    for (int c = 0; c < grid.GetColumnCount(); ++c)
        grid.SetColumnWidth(c, std::max(width, grid.GetTextExtent(0, c, grid.GetItemText(0, c)).width()));
    grid.SetRedraw(TRUE);
    grid.Refresh();
}

// Carries the grid's values into the scale's points, builds the dynamic layers from them and then
// renews what depends on the layers: subdivisions, offsets, picture and layer list. rebuildFields
// is FALSE after an edit in the value grid, which changes no variables.
void CPageScaleScale::ApplyInputs(BOOL rebuildFields)
{
    for (int k = 0; k < 2; ++k)
        for (ScalePoint& point : m_scale.GetDataSet(k).points)
        {
            // A flow of -1 marks a point as unused. Both data sets are reset first, so that a row
            // emptied in the grid does not leave its old mark on the scale.
            point.q = -1;
            point.skt = 0;
        }
    const bool second = m_scale.HasSecondDataSet();
    if (m_gridValues)
        for (int r = 0; r < kValueRows; ++r)
        {
            const int row = r + 1;
            for (int c : {0, 2})
            {
                if (c == 2 && !second)
                    continue;
                UINT state = m_gridValues->GetItemState(row, c);
                // Flows are typed only for a scale without conversion; otherwise they come from
                // the calculation and are locked. The SKT columns keep their state.
                state = m_onlyScale ? (state & ~GVIS_READONLY) : (state | GVIS_READONLY);
                m_gridValues->SetItemState(row, c, state);
            }
            for (int k = 0; k < (second ? 2 : 1); ++k)
            {
                const QString skt = m_gridValues->GetItemText(row, 2 * k + 1);
                // The SKT value decides whether a row is a point: a flow of 10 without SKT stays
                // unused, whereas an SKT of 50 without a flow becomes a point with flow 0.
                if (skt.isEmpty())
                    continue;
                ScalePoint& point = m_scale.GetDataSet(k).points[r];
                point.q = PageScaleCellValue(m_gridValues->GetItemText(row, 2 * k));
                point.skt = PageScaleCellValue(skt);
            }
        }
    DeviceEntry* device = CurrentDevice(__LINE__);
    const bool automatic = device && device->Scale.AutoSelectSubdivisions != 0;
    if (auto* box = Platform::FindControl<QCheckBox>(this, IDC_AUTO_SUBDIVISIONS))
        box->setChecked(automatic);
    if (QComboBox* c = Combo(IDC_SUBDIVISION1))
        c->setEnabled(!automatic);
    if (QComboBox* c = Combo(IDC_SUBDIVISION2))
        c->setEnabled(!automatic && second);
    // Has to come after the points are set and before the next block, which in automatic mode
    // reads the subdivisions back from the data sets into the record and the lists.
    m_scale.BuildDynamicLayers(automatic, true, device ? &device->Scale.Variables : nullptr);
    if (automatic && device)
    {
        device->Scale.ScaleData[0].NumSubdivisions = m_scale.GetDataSet(0).subdivisions;
        if (QComboBox* c = Combo(IDC_SUBDIVISION1))
        {
            // If the number is not in the list, the first entry stays selected here, while the
            // second list is left without a selection.
            c->setCurrentIndex(c->count() > 0 ? 0 : -1);
            const int i = FindData(c, m_scale.GetDataSet(0).subdivisions);
            if (i >= 0)
                c->setCurrentIndex(i);
        }
        device->Scale.ScaleData[1].NumSubdivisions = m_scale.GetDataSet(1).subdivisions;
        if (QComboBox* c = Combo(IDC_SUBDIVISION2))
        {
            c->setCurrentIndex(-1);
            const int i = FindData(c, m_scale.GetDataSet(1).subdivisions);
            if (i >= 0)
                c->setCurrentIndex(i);
        }
    }
    if (rebuildFields)
        BuildFieldGrid();
    for (int l = 0; l < m_scale.GetLayerCount(); ++l)
    {
        CScaleLayer* layer = m_scale.GetLayer(l);
        for (int o = 0; o < layer->GetObjectCount(); ++o)
        {
            CScaleObject* object = layer->GetObjectAt(o);
            if (!device)
                continue;
            const QString dx = device->Scale.GetProperty(layer->GetId(), object->GetId(), QStringLiteral("_X_OFFSET_"));
            const QString dy = device->Scale.GetProperty(layer->GetId(), object->GetId(), QStringLiteral("_Y_OFFSET_"));
            // Each axis is optional: a stored x offset of 5 with no y offset moves the object in x
            // only and keeps its own y. The hit region is renewed after the move, so that clicks
            // follow the object.
            if (dx.isEmpty() && dy.isEmpty())
                continue;
            object->SetOffset(dx.isEmpty() ? object->GetOffsetX() : dx.toInt(),
                              dy.isEmpty() ? object->GetOffsetY() : dy.toInt());
            object->UpdateHitRegion();
        }
    }
    Redraw();
    for (int k = 0; k < 2; ++k)
        if (m_scale.HasOverlaps(k))
        {
            Message(Text(219), 290, MB_OK | MB_ICONWARNING);
            // One warning is enough, even when both data sets have overlaps.
            break;
        }
    BuildLayerGrid();
    ShowObjectProperties(m_scale.GetSelectedLayerId(), m_scale.GetSelectedObjectId());
}

// Checks that flows and SKT values fall strictly from row to row and that each SKT lies within its
// data set's limits. The result covers both data sets; showMessage only decides whether the
// operator is told.
BOOL CPageScaleScale::CheckValues(BOOL showMessage)
{
    bool flowsFalling = true;
    bool sktFalling = true;
    bool inRange = true;
    auto cell = [this](int row, int column) {
        // A column the grid does not have reads as empty, and empty cells are not judged, so a
        // second data set that is not shown always passes.
        return m_gridValues && column < m_gridValues->GetColumnCount() ? m_gridValues->GetItemText(row, column)
                                                                       : QString();
    };
    for (int k = 1; k >= 0; --k)
    {
        const DynamicDataSet& set = m_scale.GetDataSet(k);
        const int flowColumn = 2 * k;
        const int sktColumn = 2 * k + 1;
        auto outside = [&set](double skt) { return skt < set.sktMin || skt > set.sktMax; };
        const QString firstSkt = cell(1, sktColumn);
        if (!firstSkt.isEmpty() && outside(PageScaleCellValue(firstSkt)))
            inRange = false;
        double previousFlow = PageScaleCellValue(cell(1, flowColumn));
        double previousSkt = PageScaleCellValue(firstSkt);
        for (int r = 1; r < kValueRows; ++r)
        {
            const QString flow = cell(r + 1, flowColumn);
            const QString skt = cell(r + 1, sktColumn);
            const double q = PageScaleCellValue(flow);
            const double s = PageScaleCellValue(skt);
            // Equal values fail too: 120, 80, 80 is refused at the third row. An empty cell is
            // skipped but counts as 0 for the row after it, so in 100, empty, 50 the 50 is
            // refused: a gap is not allowed.
            if (!flow.isEmpty() && q >= previousFlow)
                flowsFalling = false;
            if (!skt.isEmpty() && s >= previousSkt)
                sktFalling = false;
            if (!skt.isEmpty() && outside(s))
                inRange = false;
            previousFlow = q;
            previousSkt = s;
        }
    }
    // With the first flow of the first data set empty, the order of the flows is not held against
    // the scale, in either data set. Otherwise a flow of 80 in row 2 would fail against the 0 read
    // from the empty row 1.
    if (!flowsFalling && cell(1, 0).isEmpty())
        flowsFalling = true;
    if (showMessage)
    {
        QString message;
        if (!flowsFalling)
            message += Text(247) + QStringLiteral("\n");
        if (!sktFalling)
            message += Text(248) + QStringLiteral("\n");
        const DynamicDataSet& first = m_scale.GetDataSet(0);
        // Limits of 0 and 0 in the first data set suppress only the text; the function still
        // returns FALSE.
        if (!inRange && !(first.sktMin == 0 && first.sktMax == 0))
        {
            QString text = Text(249);
            // The first replacement uses up the first "%s", so the same search then finds the
            // second. The text must therefore hold two of them, the lower limit before the upper
            // one.
            text.replace(text.indexOf(QLatin1String("%s")), 2, PageScaleFormat(first.sktMin));
            text.replace(text.indexOf(QLatin1String("%s")), 2, PageScaleFormat(first.sktMax));
            message += text;
        }
        if (!message.isEmpty())
            Message(message, 92, MB_OK | MB_ICONERROR);
    }
    return flowsFalling && sktFalling && inRange;
}

void CPageScaleScale::OnValueEdited()
{
    // The check only informs: its result is not used, and the values are stored and drawn even
    // when it fails.
    CheckValues(TRUE);
    StoreValueGrid();
    ApplyInputs(FALSE);
}

void CPageScaleScale::StoreValueGrid()
{
    DeviceEntry* device = CurrentDevice(__LINE__);
    if (!device || !m_gridValues)
        return;
    // Without a loaded definition a data set the grid does not show keeps its values.
    const int sets = IsDefinitionLoaded() ? 2 : std::min(2, m_gridValues->GetColumnCount() / 2);
    // The lists are emptied first because the rows are appended below. With a definition loaded
    // this includes a data set without columns in the grid, which so ends up empty in the record.
    for (int k = 0; k < sets; ++k)
    {
        device->Scale.ScaleData[k].FlowValues.clear();
        device->Scale.ScaleData[k].SktValues.clear();
    }
    for (int r = 0; r < kValueRows; ++r)
        for (int k = 0; k < sets; ++k)
        {
            const QString flow = 2 * k < m_gridValues->GetColumnCount() ? m_gridValues->GetItemText(r + 1, 2 * k)
                                                                       : QString();
            const QString skt = 2 * k + 1 < m_gridValues->GetColumnCount()
                                    ? m_gridValues->GetItemText(r + 1, 2 * k + 1)
                                    : QString();
            // Rows empty in both cells are left out, so the later ones move up: grid rows 1 and 3
            // become entries 0 and 1. If just one cell is empty it is stored as 0, which keeps
            // both lists equally long.
            if (flow.isEmpty() && skt.isEmpty())
                continue;
            device->Scale.ScaleData[k].FlowValues.append(PageScaleCellValue(flow));
            device->Scale.ScaleData[k].SktValues.append(PageScaleCellValue(skt));
        }
}

void CPageScaleScale::LoadValueGrid()
{
    DeviceEntry* device = CurrentDevice(__LINE__);
    if (!device || !m_gridValues)
        return;
    // A device other than the first that has no flows of its own takes those of device 0. They are
    // copied into its record, not merely shown.
    if (CurrentDeviceIndex() != 0)
        for (int k = 0; k < 2; ++k)
            if (device->Scale.ScaleData[k].FlowValues.isEmpty())
                device->Scale.ScaleData[k].FlowValues = m_pData->m_Devices[0].Scale.ScaleData[k].FlowValues;
    for (int k = 0; k < 2; ++k)
    {
        const QList<double>& q = device->Scale.ScaleData[k].FlowValues;
        const QList<double>& skt = device->Scale.ScaleData[k].SktValues;
        for (int r = 0; r < kValueRows; ++r)
        {
            m_gridValues->SetItemText(r + 1, 2 * k, r < q.size() ? PageScaleFormat(q[r]) : QString());
            QString sktText;
            if (r < skt.size())
            {
                // A stored SKT of 0 can mean an empty cell, so it is shown only as the last entry,
                // and from the third row on only after a value other than 0. 50, 20, 0 shows the
                // 0; 50, 0, 0 shows only the 50.
                const bool lastShownZero = r == skt.size() - 1 && (r < 2 || skt[r - 1] != 0);
                if (skt[r] != 0 || lastShownZero)
                    sktText = PageScaleFormat(skt[r]);
            }
            m_gridValues->SetItemText(r + 1, 2 * k + 1, sktText);
        }
    }
    m_gridValues->Refresh();
}

void CPageScaleScale::OnSubdivision1Changed()
{
    QComboBox* combo = Combo(IDC_SUBDIVISION1);
    if (!combo || combo->currentIndex() < 0)
        return;
    const int n = combo->itemData(combo->currentIndex()).toInt();
    m_scale.GetDataSet(0).subdivisions = n;
    DeviceEntry* device = CurrentDevice(__LINE__);
    // The data set has its number by now; layers are rebuilt only if the record differs. After
    // ApplyInputs in automatic mode the record already holds a number found in the list, so the
    // call from OnConversion1Changed ends here.
    if (!device || device->Scale.ScaleData[0].NumSubdivisions == n)
        return;
    device->Scale.ScaleData[0].NumSubdivisions = n;
    m_scale.BuildDynamicLayers(false, true, nullptr);
    Redraw();
}

void CPageScaleScale::OnSubdivision2Changed()
{
    QComboBox* combo = Combo(IDC_SUBDIVISION2);
    // In automatic mode ApplyInputs may leave this list without a selection; the data set then
    // keeps the number it has.
    if (!combo || combo->currentIndex() < 0)
        return;
    const int n = combo->itemData(combo->currentIndex()).toInt();
    m_scale.GetDataSet(1).subdivisions = n;
    DeviceEntry* device = CurrentDevice(__LINE__);
    if (!device || device->Scale.ScaleData[1].NumSubdivisions == n)
        return;
    device->Scale.ScaleData[1].NumSubdivisions = n;
    m_scale.BuildDynamicLayers(false, true, nullptr);
    Redraw();
}
