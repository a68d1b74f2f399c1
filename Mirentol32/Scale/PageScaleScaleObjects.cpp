// The scale editor's layer grid, the property grid of the object picked in the preview, and the
// output command.
#include "PageScaleScale.h"

#include "DocumentFileDialog.h"
#include "GridCell.h"
#include "GridCellCombo.h"
#include "GridCtrl.h"
#include "PrintDialogAnswerer.h"
#include "ProgramSettings.h"
#include "ReportDocument.h"
#include "ScaleCircle.h"
#include "ScaleLine.h"
#include "ScalePanel.h"
#include "ScaleRendererEps.h"
#include "ScaleRendererFoba.h"
#include "ScaleRendererGdi.h"
#include "ScaleRendererHpgl.h"
#include "ScaleRendererMarkUs.h"
#include "ScaleText.h"
#include "ScaleTexts.h"
#include "TqsData.h"
#include "WaitCursor.h"
#include "XMessageBox.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPrinter>

#include <cmath>
#include <memory>

namespace
{
// Reserved names of the two dynamic layers. The grids show them as Text(142) plus " 1" or " 2", so
// code that starts from a displayed name must map it back before it looks up a layer.
const char* const kPageScaleDynamic1 = "_DYNAMIC1_";
const char* const kPageScaleDynamic2 = "_DYNAMIC2_";

// Hundredths of a millimetre shown as millimetres with two decimals.
QString PageScaleMillimetres(int hundredths) { return QString::asprintf("%.02f", hundredths / 100.0); }

// Millimetres typed in the grid as hundredths, rounded to the nearest hundredth.
int PageScaleHundredths(const QString& text)
{
    // The comma becomes a point before parsing in the C locale, so "12,5" and "12.5" both give
    // 1250 whatever the system language. Text that does not parse gives 0, including empty text
    // and "1.234,5", which turns into "1.234.5".
    QString t = text.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double value = QLocale::c().toDouble(t, &ok);
    // Rounding matters because the product can fall just below the whole number: 0.29 * 100.0 is
    // slightly under 29, and a bare cast would store 28.
    return ok ? static_cast<int>(std::lround(value * 100.0)) : 0;
}

// Parses like PageScaleHundredths, but the angle stays a double and is not scaled: "22,5" gives
// 22.5. Unreadable text gives 0.0.
double PageScaleDegrees(const QString& text)
{
    QString t = text.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double value = QLocale::c().toDouble(t, &ok);
    return ok ? value : 0.0;
}

// Decides by the internal name, never by the translated one. Layers that match are left out of the
// device's stored states, and their lines and circles are locked in the property grid.
bool PageScaleIsDynamic(const QString& name)
{
    return name == QLatin1String(kPageScaleDynamic1) || name == QLatin1String(kPageScaleDynamic2);
}
} // namespace

// Gives seven characters in red, green, blue order, although a COLORREF keeps red in its lowest
// byte: RGB(255, 128, 0) becomes "#FF8000". OnPropertyEdited parses this same form back out of the
// colour row.
QString CPageScaleScale::ColorToText(COLORREF color)
{
    return QString::asprintf("#%02X%02X%02X", GetRValue(color), GetGValue(color), GetBValue(color));
}

// ---- Layers ----------------------------------------------------------------------------------------

void CPageScaleScale::BuildLayerGrid()
{
    if (!m_gridLayers)
        return;
    // The grid is rebuilt from nothing, columns included, with drawing switched off until the rows
    // are complete. The column order is fixed by OnLayerDblClk: 0 is the name, 1 the visible state
    // and 2 the printable state.
    CGridCtrl& grid = *m_gridLayers;
    grid.SetRedraw(FALSE);
    grid.DeleteAllItems();
    grid.SetFixedRowCount(1);
    grid.InsertColumn(Text(143), DT_SINGLELINE);
    grid.InsertColumn(Text(145), DT_SINGLELINE);
    grid.InsertColumn(Text(144), DT_SINGLELINE);
    const QString yes = Text(299);
    const QString no = Text(159);
    for (int l = 0; l < m_scale.GetLayerCount(); ++l)
    {
        const CScaleLayer* layer = m_scale.GetLayer(l);
        QString name = layer->GetName();
        if (name == QLatin1String(kPageScaleDynamic1))
            name = Text(142) + QStringLiteral(" 1");
        else if (name == QLatin1String(kPageScaleDynamic2))
            name = Text(142) + QStringLiteral(" 2");
        const int row = grid.InsertRow(QString());
        grid.SetItemText(row, 0, name);
        grid.SetItemText(row, 1, layer->IsVisible() ? yes : no);
        grid.SetItemText(row, 2, layer->IsPrintable() ? yes : no);
        // The cells cannot be typed into; a double-click on column 1 or 2 is what changes a state.
        for (int c = 0; c < 3; ++c)
            grid.SetItemState(row, c, grid.GetItemState(row, c) | GVIS_READONLY);
    }
    grid.AutoSize();
    grid.SetRedraw(TRUE);
    grid.Refresh();
}

// Toggles one flag of the layer in the clicked row. Clicks on the header row, outside the rows or
// on the name column are ignored. The layer is found by its name rather than its row number, so
// the displayed name of a dynamic layer is first turned back into the reserved one.
void CPageScaleScale::OnLayerDblClk(int row, int column)
{
    if (!m_gridLayers || row < m_gridLayers->GetFixedRowCount() || row >= m_gridLayers->GetRowCount() ||
        (column != 1 && column != 2))
        return;
    QString name = m_gridLayers->GetItemText(row, 0);
    if (name == Text(142) + QStringLiteral(" 1"))
        name = QLatin1String(kPageScaleDynamic1);
    else if (name == Text(142) + QStringLiteral(" 2"))
        name = QLatin1String(kPageScaleDynamic2);
    CScaleLayer* layer = m_scale.FindLayer(name);
    if (!layer)
        return;
    if (column == 1)
        layer->SetVisible(!layer->IsVisible());
    else
        layer->SetPrintable(!layer->IsPrintable());
    // The device's list is updated from m_scale first, then the preview and the grid are redrawn
    // from the new flags. A toggled dynamic layer changes in m_scale only, since SyncLayerStates
    // does not store it.
    SyncLayerStates(TRUE);
    Redraw();
    BuildLayerGrid();
}

// Copies the visible and printable flags between m_scale and the current device. TRUE writes the
// layers' flags to the device, FALSE applies the device's stored flags to the layers. Without a
// current device neither side changes.
void CPageScaleScale::SyncLayerStates(BOOL toDocument)
{
    DeviceEntry* device = CurrentDevice(__LINE__);
    if (!device)
        return;
    if (toDocument)
    {
        // The list is replaced as a whole, so no entry remains for a layer that m_scale no longer
        // has.
        device->Scale.Layers.clear();
        for (int l = 0; l < m_scale.GetLayerCount(); ++l)
        {
            const CScaleLayer* layer = m_scale.GetLayer(l);
            if (PageScaleIsDynamic(layer->GetName()))
                continue;
            device->Scale.Layers.append(ScaleLayer{layer->GetId(), layer->IsVisible() ? 1 : 0,
                                                   layer->IsPrintable() ? 1 : 0});
        }
        return;
    }
    for (int l = 0; l < m_scale.GetLayerCount(); ++l)
    {
        CScaleLayer* layer = m_scale.GetLayer(l);
        // Layers are matched by id, and the first stored entry with that id counts. A layer
        // without an entry keeps the flags it already has.
        for (const ScaleLayer& stored : device->Scale.Layers)
            if (stored.LayerId == layer->GetId())
            {
                layer->SetVisible(stored.IsVisible ? TRUE : FALSE);
                layer->SetPrintable(stored.IsPrintable ? TRUE : FALSE);
                break;
            }
    }
}

// ---- Object properties ---------------------------------------------------------------------------

LRESULT CPageScaleScale::OnObjectSelected(WPARAM, LPARAM lParam)
{
    // lParam packs the layer id in bits 16 to 31 and the object id in bits 0 to 15: 0x00020005
    // means layer 2, object 5. The value -1 means no selection and has to be tested first, because
    // unpacking it would give 65535 for both ids.
    if (lParam == -1)
        ShowObjectProperties(-1, -1);
    else
        ShowObjectProperties(static_cast<int>((lParam >> 16) & 0xFFFF), static_cast<int>(lParam & 0xFFFF));
    return 0;
}

// Searches the key column, column 0, and returns the value column of the first match. A missing
// row gives an empty string, which the number parsers turn into 0, so callers should ask only for
// keys that ShowObjectProperties adds for that object type.
QString CPageScaleScale::GetPropertyValue(const QString& key) const
{
    if (!m_gridProperties)
        return QString();
    for (int r = m_gridProperties->GetFixedRowCount(); r < m_gridProperties->GetRowCount(); ++r)
        if (m_gridProperties->GetItemText(r, 0) == key)
            return m_gridProperties->GetItemText(r, 2);
    return QString();
}

// Rebuilds the property grid for one object, or hides the grid and its label if the ids lead to no
// object. Column 0 holds the keys by which OnPropertyEdited reads the values back, so a key
// renamed here must be renamed there too.
void CPageScaleScale::ShowObjectProperties(int layerId, int objectId)
{
    if (!m_gridProperties)
        return;
    CGridCtrl& grid = *m_gridProperties;
    QWidget* label = Platform::FindControl(this, IDC_PROPERTIES_LABEL);
    grid.DeleteAllItems();
    CScaleLayer* layer = nullptr;
    // A negative layer id skips the search, so layer stays null and the call ends in the hiding
    // branch below.
    for (int l = 0; layerId >= 0 && l < m_scale.GetLayerCount(); ++l)
        if (m_scale.GetLayer(l)->GetId() == layerId)
        {
            layer = m_scale.GetLayer(l);
            break;
        }
    CScaleObject* object = (layer && objectId >= 0) ? layer->FindObject(static_cast<uint16_t>(objectId)) : nullptr;
    if (!object)
    {
        grid.hide();
        if (label)
            label->hide();
        return;
    }
    const DeviceEntry* device = CurrentDevice(__LINE__);
    const bool dynamic = PageScaleIsDynamic(layer->GetName());
    grid.SetRedraw(FALSE);
    grid.SetFixedRowCount(1);
    grid.InsertColumn(QStringLiteral("_ID_"), DT_SINGLELINE);
    grid.InsertColumn(Text(189), DT_SINGLELINE);
    grid.InsertColumn(Text(196), DT_SINGLELINE);
    enum Editing
    {
        ReadOnly,
        Decimal,
        Plain
    };
    // Adds a row of key, label and value. Key and label are locked in every row. The value is
    // locked too if the row is ReadOnly or if the object is in a dynamic layer and is not a
    // "TEXT". A line's "_X1_" is therefore editable in an ordinary layer and locked in a dynamic
    // one.
    auto add = [&](const char* key, int labelId, const QString& value, Editing editing) {
        const int row = grid.InsertRow(QString());
        grid.SetItemText(row, 0, QString::fromLatin1(key));
        grid.SetItemText(row, 1, Text(labelId));
        grid.SetItemText(row, 2, value);
        grid.SetItemState(row, 0, grid.GetItemState(row, 0) | GVIS_READONLY);
        grid.SetItemState(row, 1, grid.GetItemState(row, 1) | GVIS_READONLY);
        if (editing == ReadOnly || (dynamic && object->GetType() != QLatin1String("TEXT")))
            grid.SetItemState(row, 2, grid.GetItemState(row, 2) | GVIS_READONLY);
        else if (editing == Decimal)
            if (auto* cell = dynamic_cast<CGridCell*>(grid.GetCell(row, 2)))
                cell->SetDecimalMode(TRUE);
        return row;
    };
    // Adds a row whose value is picked from a list. The drop-down list style allows no free
    // typing, so the cell holds one of the offered texts and OnPropertyEdited can compare it with
    // the same Text() strings.
    auto addList = [&](const char* key, int labelId, const QStringList& options, const QString& value) {
        const int row = add(key, labelId, value, Plain);
        grid.SetCellType(row, 2, RUNTIME_GRIDCELL_CLASS(CGridCellCombo));
        if (auto* combo = dynamic_cast<CGridCellCombo*>(grid.GetCell(row, 2)))
        {
            combo->SetOptions(options);
            combo->SetStyle(::CBS_DROPDOWNLIST);
        }
        // The value is set again now that the cell is a combo with its options. The height is
        // copied from the row above, which exists because the layer, id and type rows are added
        // first.
        grid.SetItemText(row, 2, value);
        grid.SetRowHeight(row, grid.GetRowHeight(row - 1));
    };
    QString layerName = layer->GetName();
    if (layerName == QLatin1String(kPageScaleDynamic1))
        layerName = Text(142) + QStringLiteral(" 1");
    else if (layerName == QLatin1String(kPageScaleDynamic2))
        layerName = Text(142) + QStringLiteral(" 2");
    add("_LAYER_", 188, layerName, ReadOnly);
    add("_ID_", 187, QString::number(object->GetId()), ReadOnly);
    add("_TYPE_", 195, object->GetType(), ReadOnly);
    COLORREF color = 0;
    bool colored = false;
    if (auto* text = dynamic_cast<CScaleText*>(object))
    {
        // The move offsets are the device's; showing them applies them.
        const QString dxText =
            device ? device->Scale.GetProperty(layer->GetId(), object->GetId(), QStringLiteral("_X_OFFSET_")) : QString();
        const QString dyText =
            device ? device->Scale.GetProperty(layer->GetId(), object->GetId(), QStringLiteral("_Y_OFFSET_")) : QString();
        // Offsets are kept as whole hundredths in text form: "150" is shown as 1.50. A missing
        // property or a missing device gives an empty string and so an offset of 0.
        const int dx = dxText.toInt();
        const int dy = dyText.toInt();
        text->SetOffset(dx, dy);
        text->UpdateHitRegion();
        // The stored position is for reading only; a text is moved through the two offset rows
        // that follow.
        add("_X_", 201, PageScaleMillimetres(text->GetStoredX()), ReadOnly);
        add("_Y_", 204, PageScaleMillimetres(text->GetStoredY()), ReadOnly);
        add("_X_OFFSET_", 387, PageScaleMillimetres(dx), Decimal);
        add("_Y_OFFSET_", 388, PageScaleMillimetres(dy), Decimal);
        add("_WIDTH_", 198, PageScaleMillimetres(text->GetWidth()), Decimal);
        add("_HEIGHT_", 186, PageScaleMillimetres(text->GetHeight()), Decimal);
        add("_TEXT_HEIGHT_", 194, PageScaleMillimetres(text->GetTextSize()), Decimal);
        add("_FONT_", 185, text->GetFontName(), Plain);
        // Code 4 shows Text(59), code 1 shows Text(61) and any other code Text(60).
        // OnPropertyEdited holds the reverse mapping, so both must change together.
        const int align = text->GetAlign();
        addList("_ALIGN_", 182, {Text(60), Text(59), Text(61)},
                align == 4 ? Text(59) : (align == 1 ? Text(61) : Text(60)));
        // 90, 180 and 270 have their own entries, and any other value shows Text(168).
        // OnPropertyEdited turns Text(168) back into 0.
        const int orientation = text->GetOrientation();
        addList("_ORIENTATION_", 190, {Text(168), Text(169), Text(170), Text(171)},
                orientation == 90 ? Text(169) : (orientation == 180 ? Text(170) : (orientation == 270 ? Text(171) : Text(168))));
        // A text bound to a variable shows the variable's friendly name, locked, and gets no
        // "_TEXT_" row. OnPropertyEdited makes the same test before it reads "_TEXT_"; without it
        // the missing row would overwrite the text with an empty string.
        if (text->GetVariable().isEmpty())
            add("_TEXT_", 193, text->GetText(), Plain);
        else
            add("_VARIABLE_", 197, text->GetFriendlyName(), ReadOnly);
        color = text->GetColor();
        colored = true;
    }
    else if (auto* line = dynamic_cast<CScaleLine*>(object))
    {
        add("_X1_", 199, PageScaleMillimetres(line->GetX()), Decimal);
        add("_Y1_", 202, PageScaleMillimetres(line->GetY()), Decimal);
        add("_X2_", 200, PageScaleMillimetres(line->GetX2()), Decimal);
        add("_Y2_", 203, PageScaleMillimetres(line->GetY2()), Decimal);
        add("_PENWIDTH_", 191, PageScaleMillimetres(line->GetPenWidth()), Decimal);
        color = line->GetColor();
        colored = true;
    }
    else if (auto* circle = dynamic_cast<CScaleCircle*>(object))
    {
        add("_X_", 201, PageScaleMillimetres(circle->GetX()), Decimal);
        add("_Y_", 204, PageScaleMillimetres(circle->GetY()), Decimal);
        // Angles are shown as they are, without the division by 100 that lengths get, and are read
        // back through PageScaleDegrees.
        add("_ALPHA1_", 183, QString::asprintf("%.02f", circle->GetAlpha1()), Decimal);
        add("_ALPHA2_", 184, QString::asprintf("%.02f", circle->GetAlpha2()), Decimal);
        add("_RADIUS_", 192, PageScaleMillimetres(circle->GetRadius()), Decimal);
        add("_PENWIDTH_", 191, PageScaleMillimetres(circle->GetPenWidth()), Decimal);
        color = circle->GetColor();
        colored = true;
    }
    // Locked against typing because the colour is picked in the dialog that OnPropertyDblClk
    // opens.
    if (colored)
        add("_COLOR_", 394, ColorToText(color), ReadOnly);
    grid.AutoSize();
    // The key column is hidden after AutoSize, which would otherwise give it a width again. Its
    // text stays readable for GetPropertyValue, and with column resizing off the user cannot drag
    // it open.
    grid.SetColumnWidth(0, 0);
    grid.SetColumnResize(FALSE);
    grid.SetRedraw(TRUE);
    grid.show();
    grid.Refresh();
    if (label)
        label->show();
}

// Writes the grid back to the selected object. All editable values for its type are taken over,
// not just the cell that changed, so each of those rows must hold a current value when this runs.
void CPageScaleScale::OnPropertyEdited()
{
    CScaleObject* object = m_scale.GetSelectedObject();
    // The grid may still show another object than the one selected now. Comparing id and type
    // keeps the values of one object from being written into another.
    if (!object || static_cast<uint16_t>(GetPropertyValue(QStringLiteral("_ID_")).toInt()) != object->GetId() ||
        GetPropertyValue(QStringLiteral("_TYPE_")) != object->GetType())
        return;
    CScaleLayer* layer = nullptr;
    for (int l = 0; l < m_scale.GetLayerCount(); ++l)
        if (m_scale.GetLayer(l)->GetId() == m_scale.GetSelectedLayerId())
            layer = m_scale.GetLayer(l);
    // Lines and circles in a dynamic layer are not written back, which matches their locked rows.
    // Texts are taken over in any layer.
    const bool dynamic = layer && PageScaleIsDynamic(layer->GetName());
    const COLORREF color = CScaleObject::ParseColor(GetPropertyValue(QStringLiteral("_COLOR_")).left(7));
    auto mm = [this](const char* key) { return PageScaleHundredths(GetPropertyValue(QString::fromLatin1(key))); };
    // Only the editable rows are read back: read-only positions never drift, and a line or circle
    // point shown with the move offset is stored without it.
    if (auto* text = dynamic_cast<CScaleText*>(object))
    {
        const int dx = mm("_X_OFFSET_");
        const int dy = mm("_Y_OFFSET_");
        text->SetOffset(dx, dy);
        if (DeviceEntry* device = CurrentDevice(__LINE__))
        {
            // The offsets go to the device under layer id, object id and property name, in
            // hundredths. ShowObjectProperties reads them from there and applies them again, so an
            // offset set only on the text would be lost at the next selection.
            device->Scale.SetProperty(m_scale.GetSelectedLayerId(), object->GetId(), QStringLiteral("_X_OFFSET_"),
                                      QString::number(dx));
            device->Scale.SetProperty(m_scale.GetSelectedLayerId(), object->GetId(), QStringLiteral("_Y_OFFSET_"),
                                      QString::number(dy));
        }
        text->SetWidth(mm("_WIDTH_"));
        text->SetHeight(mm("_HEIGHT_"));
        text->SetTextSize(mm("_TEXT_HEIGHT_"));
        text->SetFontName(GetPropertyValue(QStringLiteral("_FONT_")));
        const QString align = GetPropertyValue(QStringLiteral("_ALIGN_"));
        // Reverse of the mapping in ShowObjectProperties; a text that is neither Text(59) nor
        // Text(61) gives 0.
        text->SetAlign(align == Text(59) ? 4 : (align == Text(61) ? 1 : 0));
        const QString orientation = GetPropertyValue(QStringLiteral("_ORIENTATION_"));
        text->SetOrientation(orientation == Text(171) ? 270
                                                      : (orientation == Text(170) ? 180 : (orientation == Text(169) ? 90 : 0)));
        if (text->GetVariable().isEmpty())
            text->SetText(GetPropertyValue(QStringLiteral("_TEXT_")));
        text->SetColor(color);
    }
    else if (auto* line = dynamic_cast<CScaleLine*>(object); line && !dynamic)
    {
        // Takes the move offset out again. With a stored X of 1000 and an offset of 50 the grid
        // shows 10.50, which reads as 1050, and 1050 - 50 stores 1000. Without the subtraction
        // each edit would add the offset once more.
        line->SetX(mm("_X1_") - line->GetOffsetX());
        line->SetY(mm("_Y1_") - line->GetOffsetY());
        line->SetX2(mm("_X2_") - line->GetOffsetX());
        line->SetY2(mm("_Y2_") - line->GetOffsetY());
        line->SetPenWidth(mm("_PENWIDTH_"));
        line->SetColor(color);
    }
    else if (auto* circle = dynamic_cast<CScaleCircle*>(object); circle && !dynamic)
    {
        circle->SetX(mm("_X_") - circle->GetOffsetX());
        circle->SetY(mm("_Y_") - circle->GetOffsetY());
        circle->SetAlpha1(PageScaleDegrees(GetPropertyValue(QStringLiteral("_ALPHA1_"))));
        circle->SetAlpha2(PageScaleDegrees(GetPropertyValue(QStringLiteral("_ALPHA2_"))));
        circle->SetRadius(mm("_RADIUS_"));
        circle->SetPenWidth(mm("_PENWIDTH_"));
        circle->SetColor(color);
    }
    else
        return;
    // The hit region is updated after the new geometry is set, so that picking in the preview
    // follows the changed object.
    object->UpdateHitRegion();
    Redraw();
}

// Opens the colour dialog for a double-click on the label or value of the "_COLOR_" row; other
// rows are ignored. The chosen colour goes straight to the selected object without passing through
// OnPropertyEdited.
void CPageScaleScale::OnPropertyDblClk(int row, int column)
{
    if (!m_gridProperties || row < m_gridProperties->GetFixedRowCount() || row >= m_gridProperties->GetRowCount() ||
        (column != 1 && column != 2) || m_gridProperties->GetItemText(row, 0) != QLatin1String("_COLOR_"))
        return;
    CScaleObject* object = m_scale.GetSelectedObject();
    if (!object)
        return;
    const COLORREF initial = CScaleObject::ParseColor(m_gridProperties->GetItemText(row, 2));
    const QColor chosen = QColorDialog::getColor(QColor(GetRValue(initial), GetGValue(initial), GetBValue(initial)), this);
    // An invalid colour means the dialog was cancelled, and both grid and object stay as they
    // were.
    if (!chosen.isValid())
        return;
    const COLORREF color = RGB(chosen.red(), chosen.green(), chosen.blue());
    // The cell has to follow the object's colour, because OnPropertyEdited writes this text back
    // with any later edit and would otherwise restore the old colour.
    m_gridProperties->SetItemText(row, 2, ColorToText(color));
    if (auto* text = dynamic_cast<CScaleText*>(object))
        text->SetColor(color);
    else if (auto* line = dynamic_cast<CScaleLine*>(object))
        line->SetColor(color);
    else if (auto* circle = dynamic_cast<CScaleCircle*>(object))
        circle->SetColor(color);
    Redraw();
    m_gridProperties->Refresh();
}

// ---- Output ----------------------------------------------------------------------------------------

void CPageScaleScale::OnOutput()
{
    // The output is chosen by the text shown in the combo, not by its index. The entries can be
    // reordered freely, but their texts must equal the Text() strings compared below. No
    // selection, empty text and an unknown entry lead to the same warning.
    QComboBox* combo = Combo(IDC_OUTPUT_DEVICE);
    const QString device = combo && combo->currentIndex() >= 0 ? combo->currentText() : QString();
    if (device.isEmpty())
    {
        Message(Text(179), 290, MB_OK | MB_ICONWARNING);
        return;
    }
    if (device == Text(180))
        OutputPrinter();
    else if (device == Text(177))
        OutputFoba();
    else if (device == Text(319))
        OutputEps();
    else if (device == Text(321))
        OutputPlotter();
    else if (device == Text(403))
        OutputMarkUs();
    else
        Message(Text(179), 290, MB_OK | MB_ICONWARNING);
}

// Prints the scale through GDI, with default renderer settings if no program settings are present.
// If no printer is obtained, it returns without a message.
void CPageScaleScale::OutputPrinter()
{
    GdiRendererSettings settings = m_pSettings ? m_pSettings->m_gdiRenderer : GdiRendererSettings();
    // The printer the protocols print on: the print set-up's, else the print dialog chooses a
    // printer or a PDF file.
    ReportPrintDialogData data;
    data.flags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_NOSELECTION;
    // Declared at function level so that a printer handed over in it lives until printing is
    // finished.
    std::unique_ptr<QPrinter> own;
    QPrinter* printer = PrinterForJob(Text(63), data, own);
    if (!printer)
        return;
    // The inner block ends the wait cursor before an error message can appear. An invalid printer
    // counts as a failed print.
    BOOL printed = FALSE;
    {
        CWaitCursor wait;
        printer->setDocName(Text(63));
        printed = printer->isValid() ? CScaleRendererGdi::PrintScale(&m_scale, settings, printer) : FALSE;
    }
    if (!printed)
        Message(Text(116), 92, MB_OK | MB_ICONERROR);
}

void CPageScaleScale::OutputFoba()
{
    // Started on first use, and again after a call that the laser program did not take.
    const BOOL started = m_rendererFoba->IsOpen() || m_rendererFoba->Begin();
    // The settings are handed over before each output, so a change in the program settings takes
    // effect without reopening the renderer.
    if (m_pSettings)
    {
        const FobaRendererSettings& s = m_pSettings->m_fobaRenderer;
        m_rendererFoba->SetZeroPoint(s.XOffset, s.YOffset);
        m_rendererFoba->SetPlacement(s.XAlign, s.YAlign);
        m_rendererFoba->SetMaxSize(s.XSize, s.YSize);
        m_rendererFoba->SetBeamWidth(s.LaserWidth);
    }
    // The output is tried even if Begin failed, because the renderer may then give a more exact
    // reason through GetFailure. The result of Begin is used only if that text is empty.
    if (m_rendererFoba->Output(&m_scale, 0))
        return;
    // One message: a refused scale or a failed call says why, before the interface that could not
    // have taken it.
    if (!m_rendererFoba->GetFailure().isEmpty())
        Message(m_rendererFoba->GetFailure(), 92, MB_OK | MB_ICONERROR);
    else if (!started)
        Message(Text(136), 92, MB_OK | MB_ICONERROR);
}

// Writes the scale to an EPS file. The name is built from the name in the settings and the page's
// data, if there is any. The save dialog appears if that name is empty or the settings ask for it
// each time, and then has the name as its proposal.
void CPageScaleScale::OutputEps()
{
    const EpsRendererSettings s = m_pSettings ? m_pSettings->m_epsRenderer : EpsRendererSettings();
    QString fileName = m_pData ? CScaleRendererEps::MakeFileName(s.FileName, *m_pData) : s.FileName;
    if (fileName.isEmpty() || s.AlwaysShowSaveDialog)
    {
        DocumentFileRequest request;
        request.save = true;
        request.defaultExtension = QStringLiteral("eps");
        request.proposedName = fileName;
        request.filter = Text(320);
        fileName = AskDocumentFile(this, request);
        // Cancelling the dialog leaves before Begin, so there is no renderer to end.
        if (fileName.isEmpty())
            return;
    }
    m_rendererEps->Begin();
    m_rendererEps->SetZeroPoint(s.XOffset, s.YOffset);
    m_rendererEps->SetPlacement(s.XAlign, s.YAlign);
    m_rendererEps->SetMaxSize(s.XSize, s.YSize);
    m_rendererEps->SetFileName(fileName);
    // The result is kept so that End runs after a failed output too, before the message is shown.
    const BOOL written = m_rendererEps->Output(&m_scale, 0);
    m_rendererEps->End();
    if (!written)
    {
        // A file that was not written is said, not passed over.
        Message(ScaleMessage(QStringLiteral("Die EPS-Datei \"%1\" konnte nicht geschrieben werden."))
                    .arg(QDir::toNativeSeparators(fileName)),
                92, MB_OK | MB_ICONERROR);
    }
}

// Sends the scale to the plotter port in one pass, or in two if the scale has a border and the
// user wants it drawn separately. The renderer is a member that outlives the call, so its settings
// are applied anew each time.
void CPageScaleScale::OutputPlotter()
{
    const HpglRendererSettings s = m_pSettings ? m_pSettings->m_hpglRenderer : HpglRendererSettings();
    CWaitCursor wait;
    CScaleRendererHpgl& plotter = *m_rendererHpgl;
    plotter.SetDataBlockDelay(s.DataBlockDelay);
    plotter.SetMaxDataBlockSize(s.MaxDataBlockSize);
    plotter.SetExtraInitCommands(s.ExtraInitCommands);
    plotter.Begin();
    plotter.SetZeroPoint(s.XOffset, s.YOffset);
    plotter.SetPlacement(s.XAlign, s.YAlign);
    plotter.SetMaxSize(s.XSize, s.YSize);
    plotter.SetPenWidth(s.PenWidth);
    plotter.SetEmulateThickPen(s.EmulateThickPen ? TRUE : FALSE);
    // The pen table is emptied first, or pens removed from the settings would remain from an
    // earlier output. The map's value is passed as the first argument and its key as the second.
    plotter.ClearPenTable();
    for (auto it = s.PenColors.cbegin(); it != s.PenColors.cend(); ++it)
        plotter.SetPen(it.value(), it.key());
    plotter.SetCharReplacement(s.CharSubstitutions);
    // One complete pass: begin, render the layers with their present printable flags, and send the
    // result to the port. Both passes use it, and only the flags differ between them.
    auto send = [&]() {
        plotter.Begin();
        plotter.Output(&m_scale, 0);
        if (!plotter.SendToPort(s.ComPort, s.Baud, s.DataBits, s.StopBits, s.Parity))
            Message(Text(324), 92, MB_OK | MB_ICONERROR);
    };
    if (m_scale.HasScaleBorder() && Message(Text(351), 76, MB_YESNO | MB_ICONQUESTION) == IDYES)
    {
        // For the border pass the printable flags are borrowed to select the border layers. With a
        // border layer and two others at 1, 1, 0, the pass runs with 1, 0, 0, and the saved list
        // then brings back 1, 1, 0.
        QList<BOOL> printable;
        for (int l = 0; l < m_scale.GetLayerCount(); ++l)
        {
            CScaleLayer* layer = m_scale.GetLayer(l);
            printable.append(layer->IsPrintable());
            layer->SetPrintable(layer->IsScaleBorder());
        }
        send();
        // Restored by index, which relies on the layer list being unchanged since the flags were
        // saved. It happens before the question below, so cancelling there does not leave the
        // scale with the borrowed flags.
        for (int l = 0; l < m_scale.GetLayerCount(); ++l)
            m_scale.GetLayer(l)->SetPrintable(printable[l]);
        // Holds the second pass until the user confirms. Cancel drops it, but the renderer is
        // still ended.
        if (Message(Text(352), 141, MB_OKCANCEL | MB_ICONINFORMATION) == IDCANCEL)
        {
            plotter.End();
            return;
        }
    }
    send();
    plotter.End();
}

// Sends the scale to the laser through the MarkUs renderer, which is begun only if it is not open
// yet and stays open afterwards. The result of Output alone decides between success and the error
// message.
void CPageScaleScale::OutputMarkUs()
{
    CScaleRendererMarkUs& laser = *m_rendererMarkUs;
    if (!laser.IsOpen())
        laser.Begin();
    if (m_pSettings)
    {
        const MarkusRendererSettings& s = m_pSettings->m_markusRenderer;
        laser.SetZeroPoint(s.XOffset, s.YOffset);
        laser.SetPlacement(s.XAlign, s.YAlign);
        laser.SetMaxSize(s.XSize, s.YSize);
        laser.SetBeamWidth(s.LaserWidth);
        laser.SetLaserAddress(s.LaserAddress);
        laser.SetTemplatePath(s.TemplatePath);
        laser.SetSavePath(s.SavePath);
        laser.SetLoadPath(s.LoadPath);
        laser.SetDeleteFileAfterJob(s.DeleteFileAfterJob ? TRUE : FALSE);
    }
    // The wait cursor ends with this block, before the beep or the message.
    BOOL sent = FALSE;
    {
        CWaitCursor wait;
        sent = laser.Output(&m_scale, 0);
    }
    if (sent)
    {
        // Success is signalled by the beep alone.
        QApplication::beep();
        return;
    }
    QString text = Text(404);
    // Text(404) carries the word ERROR as a placeholder, which is replaced by the renderer's error
    // text. A translation must keep that word unchanged, or the details will not appear.
    text.replace(QLatin1String("ERROR"), laser.GetErrors());
    Message(text, 92, MB_OK | MB_ICONERROR);
}
