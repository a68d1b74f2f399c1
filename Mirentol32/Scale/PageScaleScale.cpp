/*
 * Edits the scale data of the current device and keeps a preview of the scale beside the inputs.
 * setData fills the combo boxes and then calls LoadFromDocument, which brings the device's
 * settings into m_scale, the combo boxes and the grids; getData takes the way back through
 * StoreToDocument. Device 0 is the master: the other devices take its scale definition, and its
 * conversions and subdivisions where they have none of their own. m_bShowsDocument and
 * m_shownDevice record whose data the page holds, so that an emptied page or one showing another
 * device is not written into the document.
 */
#include "PageScaleScale.h"

#include "ScaleOutputDevices.h"

#include "GridCtrl.h"
#include "GridOverFrame.h"
#include "Mirentol32App.h"
#include "ProcessObjects.h"
#include "ProgramSettings.h"
#include "ScalePanel.h"
#include "ScaleRendererEps.h"
#include "ScaleRendererFoba.h"
#include "ScaleRendererHpgl.h"
#include "ScaleRendererMarkUs.h"
#include "ScaleTexts.h"
#include "Tqs32Db.h"
#include "TqsData.h"
#include "TqsReport.h"
#include "WinAppEx.h"
#include "WinStyles.h"
#include "XMessageBox.h"

#include "DynamicRecordSetOleDb.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

using Controls::BOTTOM_LEFT;
using Controls::BOTTOM_RIGHT;
using Controls::DialogItem;
using Controls::SAME_AS_TOP_LEFT;
using Controls::TOP_LEFT;

namespace
{
using PSS = CPageScaleScale;
constexpr uint32_t kPageScaleList = WinStyle::CBS_DROPDOWNLIST | WinStyle::WS_VSCROLL | WinStyle::WS_TABSTOP;
constexpr uint32_t kPageScaleButton = WinStyle::WS_TABSTOP;
constexpr uint32_t kPageScaleLabel = WinStyle::WS_GROUP;

// clang-format off
const DialogItem kPageScaleScaleTemplate[] = {
    {"STATIC", -1, "Skalendefinitionsdatei:", 3, 4, 74, 8, kPageScaleLabel},
    {"COMBOBOX", PSS::IDC_SCALE_FILE, nullptr, 79, 2, 96, 298, kPageScaleList | WinStyle::CBS_SORT},
    {"STATIC", -1, "Umrechnung:", 3, 20, 74, 8, kPageScaleLabel},
    {"COMBOBOX", PSS::IDC_CONVERSION1, nullptr, 79, 16, 96, 66, kPageScaleList},
    {"STATIC", PSS::IDC_CONVERSION2_LABEL, "Umrechnung:", 3, 35, 74, 8, kPageScaleLabel},
    {"COMBOBOX", PSS::IDC_CONVERSION2, nullptr, 79, 31, 96, 66, kPageScaleList},
    {"STATIC", -1, "Ausgabe auf:", 3, 58, 74, 8, kPageScaleLabel},
    {"COMBOBOX", PSS::IDC_OUTPUT_DEVICE, nullptr, 79, 56, 96, 76, kPageScaleList},
    {"BUTTON", PSS::IDC_LOAD, "&Laden", 3, 83, 50, 14, kPageScaleButton},
    {"BUTTON", PSS::IDC_SAVE, "&Speichern", 62, 83, 50, 14, kPageScaleButton},
    {"BUTTON", -1, nullptr, 179, 2, 75, 45, WinStyle::BS_GROUPBOX},
    {"BUTTON", PSS::IDC_AUTO_SUBDIVISIONS, "automatisch", 181, 4, 58, 10, WinStyle::BS_AUTOCHECKBOX | WinStyle::WS_TABSTOP},
    {"STATIC", -1, "Zw.teilung:", 183, 18, 37, 8, kPageScaleLabel},
    {"COMBOBOX", PSS::IDC_SUBDIVISION1, nullptr, 223, 16, 28, 64, kPageScaleList},
    {"STATIC", PSS::IDC_SUBDIVISION2_LABEL, "Zw.teilung:", 183, 32, 37, 8, kPageScaleLabel},
    {"COMBOBOX", PSS::IDC_SUBDIVISION2, nullptr, 223, 31, 28, 64, kPageScaleList},
    {"BUTTON", PSS::IDC_OUTPUT, "&Ausgeben", 182, 55, 71, 14, kPageScaleButton},
    {"BUTTON", PSS::IDC_CLEAR_INPUTS, "&Eingaben löschen", 182, 83, 71, 14, kPageScaleButton},
    {"STATIC", PSS::IDC_PREVIEW, nullptr, 257, 2, 327, 229, 0},
    {"STATIC", PSS::IDC_FIELDS_LABEL, "Skalen-Felder:", 4, 113, 155, 8, kPageScaleLabel},
    {"STATIC", PSS::IDC_FIELDS, nullptr, 3, 123, 155, 177, 0},
    {"STATIC", PSS::IDC_VALUES_LABEL, "Durchfluss && SKT Werte:", 162, 113, 92, 8, kPageScaleLabel},
    {"STATIC", PSS::IDC_VALUES, nullptr, 162, 123, 92, 177, 0},
    {"STATIC", PSS::IDC_LAYERS_LABEL, "Skalen-Ebenen:", 258, 240, 162, 8, kPageScaleLabel, BOTTOM_RIGHT},
    {"STATIC", PSS::IDC_LAYERS, nullptr, 257, 249, 162, 51, 0},
    {"STATIC", PSS::IDC_PROPERTIES_LABEL, "Objekt-Eigenschaften:", 422, 240, 161, 8, kPageScaleLabel, BOTTOM_RIGHT},
    {"STATIC", PSS::IDC_PROPERTIES, nullptr, 422, 249, 162, 51, 0},
};
// clang-format on
const QSize kPageScaleScaleSize(587, 303);
// Each number serves as both text and item data of the subdivision lists, so a stored value
// outside this set finds no entry when a device is loaded.
constexpr int kPageScaleSubdivisions[] = {1, 2, 4, 5, 10};
} // namespace

CPageScaleScale::CPageScaleScale(QWidget* parent)
    : CDialogPage(IDD, parent), m_logger(CTraceLog::GetInstance()->GetLogger("CPageScaleScale")), m_pData(g_data),
      m_pSettings(g_settings), m_rendererFoba(std::make_unique<CScaleRendererFoba>()),
      m_rendererEps(std::make_unique<CScaleRendererEps>()), m_rendererHpgl(std::make_unique<CScaleRendererHpgl>()),
      m_rendererMarkUs(std::make_unique<CScaleRendererMarkUs>())
{
    // Held as a function object, so the way a report is filled can be exchanged without touching
    // the code that calls it.
    m_reportFiller = [](CTqsReport& report, const CTqsData* data, const CalculationData* calculation,
                        int deviceIndex, const QString& language) {
        report.FillFields(data, calculation, deviceIndex, language, 0);
    };
    resize(Controls::CDialogUnits(font()).ToPixels(kPageScaleScaleSize));
    CreateControls(kPageScaleScaleTemplate);
    // The preview takes the place of its frame.
    if (QWidget* frame = Platform::FindControl(this, IDC_PREVIEW))
    {
        const QRect area = frame->geometry();
        // The anchor has to go before the frame is deleted, or the layout would keep an entry for
        // a widget that no longer exists.
        m_layout.RemoveAnchor(frame);
        delete frame;
        m_scalePanel = new CScalePanel(this);
        Platform::SetControlId(m_scalePanel, IDC_PREVIEW);
        m_scalePanel->setGeometry(area);
    }
    m_gridValues = CreateGridOverPlaceholder(IDC_VALUES);
    m_gridFields = CreateGridOverPlaceholder(IDC_FIELDS);
    m_gridLayers = CreateGridOverPlaceholder(IDC_LAYERS);
    m_gridProperties = CreateGridOverPlaceholder(IDC_PROPERTIES);
    // The preview grows with the page, the value and field grids grow downwards, the layer and
    // property grids keep their size at the bottom right.
    if (m_scalePanel)
        AddAnchor(m_scalePanel, TOP_LEFT, BOTTOM_RIGHT);
    for (CGridCtrl* grid : {m_gridValues, m_gridFields})
        if (grid)
            AddAnchor(grid, TOP_LEFT, BOTTOM_LEFT);
    for (CGridCtrl* grid : {m_gridLayers, m_gridProperties})
        if (grid)
            AddAnchor(grid, BOTTOM_RIGHT, SAME_AS_TOP_LEFT);
    // Comes last because it looks up the combo boxes and buttons by id and connects only those
    // that exist by now.
    DeclareMessageMap();
}

CPageScaleScale::~CPageScaleScale()
{
    // The renderers are ended explicitly while all members are still alive; the unique pointers
    // free them only after this body.
    m_rendererFoba->End();
    m_rendererEps->End();
    m_rendererHpgl->End();
    m_rendererMarkUs->End();
}

CGridCtrl* CPageScaleScale::CreateGridOverPlaceholder(int id)
{
    // The lambda adds the control id to the grid's notification, so one handler can serve all four
    // grids and tell them apart.
    CGridCtrl* grid = ReplaceFrameByGrid(this, id, m_layout);
    if (grid)
        connect(grid, &CGridCtrl::GridNotified, this,
                [this, id](int code, int row, int column) { OnGridNotified(id, code, row, column); });
    return grid;
}

void CPageScaleScale::DeclareMessageMap()
{
    // The preview reports a selected object by message, not by signal, so it is entered in the
    // message map; the controls below are connected through Qt.
    m_messageMap.On(CScalePanel::kSelectMessage, [this](WPARAM w, LPARAM l) { return OnObjectSelected(w, l); });
    const struct
    {
        int id;
        void (CPageScaleScale::*handler)();
    } lists[] = {{IDC_SCALE_FILE, &CPageScaleScale::OnScaleFileChanged},
                 {IDC_CONVERSION1, &CPageScaleScale::OnConversion1Changed},
                 {IDC_CONVERSION2, &CPageScaleScale::OnConversion2Changed},
                 {IDC_SUBDIVISION1, &CPageScaleScale::OnSubdivision1Changed},
                 {IDC_SUBDIVISION2, &CPageScaleScale::OnSubdivision2Changed}};
    // Each choice of the operator's is a new one: the order system is asked again.
    for (const auto& l : lists)
        if (QComboBox* combo = Combo(l.id))
            connect(combo, &QComboBox::activated, this, [this, handler = l.handler] {
                // QComboBox emits activated only when the user picks an entry, not on
                // setCurrentIndex. Loading a device therefore does not come through here and does
                // not clear m_erpLeftOut; code that sets an index must carry out the consequences
                // itself.
                m_erpLeftOut.clear();
                (this->*handler)();
            });
    const struct
    {
        int id;
        void (CPageScaleScale::*handler)();
    } buttons[] = {{IDC_OUTPUT, &CPageScaleScale::OnOutput},
                   {IDC_SAVE, &CPageScaleScale::OnSave},
                   {IDC_LOAD, &CPageScaleScale::OnLoad},
                   {IDC_CLEAR_INPUTS, &CPageScaleScale::OnClearInputs},
                   {IDC_AUTO_SUBDIVISIONS, &CPageScaleScale::OnAutoSubdivisions}};
    for (const auto& b : buttons)
        if (auto* button = Platform::FindControl<QAbstractButton>(this, b.id))
            connect(button, &QAbstractButton::clicked, this, b.handler);
}

void CPageScaleScale::OnGridNotified(int id, int code, int row, int column)
{
    // A finished cell edit counts in the value, field and property grids, a double click in the
    // layer and property grids. Other codes and grids are passed over.
    if (code == GVN_ENDLABELEDIT)
    {
        if (id == IDC_VALUES)
            OnValueEdited();
        else if (id == IDC_FIELDS)
            OnFieldEdited(row);
        else if (id == IDC_PROPERTIES)
            OnPropertyEdited();
    }
    else if (code == NM_DBLCLK)
    {
        if (id == IDC_LAYERS)
            OnLayerDblClk(row, column);
        else if (id == IDC_PROPERTIES)
            OnPropertyDblClk(row, column);
    }
}

QString CPageScaleScale::GetScaleFolder() const
{
    // Callers append the file name directly, so the result must end in a slash: a set folder
    // "D:/Scales" is returned as "D:/Scales/", and "D:/Scales/" stays as it is.
    QString folder = m_scaleFolder.isEmpty() ? GetAppFolder() + QStringLiteral("Scales") : m_scaleFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString CPageScaleScale::LanguageCode() const
{
    // The texts of the scale files are chosen by the program's language; German before it has one.
    CWinAppEx* app = GetAppEx();
    const QString language = app ? app->GetLanguage().toLower() : QString();
    return language.isEmpty() ? QStringLiteral("de") : language;
}

int CPageScaleScale::GridClientWidth(const CGridCtrl& grid)
{
    // Before the grid was first laid out its viewport has no size yet.
    return grid.isVisible() ? grid.viewport()->width() : grid.width() - 2 * grid.frameWidth();
}

QString CPageScaleScale::Text(int id) const
{
    // The program's string table comes first; ScaleString steps in when there is no application
    // object or the table gives an empty text.
    CWinAppEx* app = GetAppEx();
    const QString text = app ? app->GetString(id) : QString();
    return text.isEmpty() ? ScaleString(id) : text;
}

uint32_t CPageScaleScale::Message(const QString& text, int kindId, uint32_t style)
{
    // With an application object the message goes through its own box and kindId is not used; only
    // the prompt below takes its caption from it.
    if (CMirentol32App* app = GetMirentol32App())
        return app->AppMessageBox(text, style);
    Platform::PromptRequest request;
    request.owner = this;
    request.text = text;
    request.caption = ScaleCaption(kindId);
    request.style = style;
    return Platform::Prompt(request);
}

QComboBox* CPageScaleScale::Combo(int id) const { return Platform::FindControl<QComboBox>(this, id); }

int CPageScaleScale::FindData(const QComboBox* combo, int value)
{
    // Returns the index of the first entry whose data equals the value, or -1 for no match or no
    // combo box. With the subdivisions 1, 2, 4, 5, 10 the value 4 gives index 2 and the value 3
    // gives -1.
    if (!combo)
        return -1;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).toInt() == value)
            return i;
    return -1;
}

int CPageScaleScale::SelectedData(const QComboBox* combo, int none)
{
    // The caller chooses what "nothing selected" means: -1 for a conversion, but the value already
    // stored for a subdivision.
    if (!combo || combo->currentIndex() < 0)
        return none;
    return combo->itemData(combo->currentIndex()).toInt();
}

int CPageScaleScale::CurrentDeviceIndex() const { return m_pData ? m_pData->m_CurrentDevice : -1; }

DeviceEntry* CPageScaleScale::CurrentDevice(int line)
{
    // Every access to the current device goes through this range check, so callers must expect
    // null. The line argument is the caller's own line, which lets the log tell where the bad
    // index was met.
    const int index = CurrentDeviceIndex();
    const int count = m_pData ? static_cast<int>(m_pData->m_Devices.size()) : 0;
    if (index < 0 || index >= count)
    {
        m_logger.LogAt(LOG_TRACE, line, TRACE_FILE, "%s[%d] g_data.actDevice out of range 0<= %d <%d!", "PageScaleScale",
                       line, index, count);
        return nullptr;
    }
    // Points into the document's own device list: changes made through it are changes to the
    // document.
    return &m_pData->m_Devices[index];
}

bool CPageScaleScale::IsValidChoice(int data) const
{
    // A choice is an index into the calculations, either plain or shifted by kErpOffset. With 3
    // calculations, 0 to 2 and kErpOffset to kErpOffset + 2 are valid; without a document none is.
    const int n = m_pData ? static_cast<int>(m_pData->m_Calculations.size()) : 0;
    return (data >= 0 && data < n) || (data >= kErpOffset && data < kErpOffset + n);
}

void CPageScaleScale::Redraw()
{
    // The viewport is updated, not the panel itself, because a Qt scroll area paints its content
    // there.
    if (m_scalePanel)
        m_scalePanel->viewport()->update();
}

// ---- Initialisation and the page protocol ----------------------------------------------------

bool CPageScaleScale::OnInitDialog()
{
    if (m_scalePanel)
    {
        m_scalePanel->SetScale(&m_scale);
        m_scalePanel->SetNotifyEmptyClick(TRUE);
    }
    CDialogPage::OnInitDialog();
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(IDD, this);
    Controls::SetDialogKeys(this, Controls::EnterActsAsTab | Controls::SwallowEscape);
    // The scale starts empty; a definition is loaded into it only when a device or a file is
    // chosen.
    m_scale.Reset(true);
    if (m_scalePanel)
        m_scalePanel->SetAutoFit(TRUE);

    for (int id : {IDC_SUBDIVISION1, IDC_SUBDIVISION2})
        if (QComboBox* combo = Combo(id))
        {
            combo->clear();
            for (int n : kPageScaleSubdivisions)
                combo->addItem(QString::number(n), n);
            combo->setCurrentIndex(0);
        }
    if (QComboBox* output = Combo(IDC_OUTPUT_DEVICE))
    {
        output->clear();
        // Without settings the printer counts as the default device.
        const int defaultDevice = m_pSettings ? m_pSettings->m_general.DefaultScalePrinter : ScaleOutputDevices::Printer;
        int selected = -1;
        for (int id : ScaleOutputDevices::Offered(m_pSettings))
        {
            output->addItem(Text(id));
            if (id == defaultDevice)
                selected = output->count() - 1;
        }
        // If the default device is not among those offered, the first entry is taken.
        output->setCurrentIndex(selected >= 0 ? selected : 0);
    }
    BuildValueGrid(FALSE);
    if (auto* box = Platform::FindControl<QCheckBox>(this, IDC_AUTO_SUBDIVISIONS))
    {
        const DeviceEntry* device = CurrentDevice(__LINE__);
        // Without a current device the box is unchecked. It has to be set before
        // OnAutoSubdivisions runs, which reads the box and writes its state back to the device.
        box->setChecked(device && device->Scale.AutoSelectSubdivisions != 0);
    }
    OnAutoSubdivisions();
    ShowObjectProperties(-1, -1);
    return true;
}

void CPageScaleScale::hideEvent(QHideEvent* event)
{
    CDialogPage::hideEvent(event);
    // The pointer leads into the document's calculation list, which may change while the page is
    // hidden; setData looks it up again.
    m_currentCalculation = nullptr;
}

int CPageScaleScale::setData()
{
    m_erpLeftOut.clear();
    // Cleared first, so that an index outside the calculation list leaves no pointer from an
    // earlier call behind.
    m_currentCalculation = nullptr;
    if (m_pData && m_pData->m_CurrentCalculation >= 0 &&
        m_pData->m_CurrentCalculation < static_cast<int>(m_pData->m_Calculations.size()))
        m_currentCalculation = &m_pData->m_Calculations[m_pData->m_CurrentCalculation];
    // Write protection is lifted while the page is filled and set again as the last step, after
    // the inputs have been applied and checked.
    SetReadOnly(FALSE);
    // The lists must be filled before LoadFromDocument, which selects the device's entries in
    // them. With -1 and no name, the file selected now is kept if it is still there.
    FillScaleFileCombo(-1, QString());
    FillConversionCombos();
    LoadFromDocument();
    ApplyInputs(TRUE);
    CheckValues(TRUE);
    if (m_pData && m_pData->m_Commission.WriteProtected)
        SetReadOnly(TRUE);
    return TRUE;
}

int CPageScaleScale::getData()
{
    StoreToDocument();
    // Layer states are taken over only if the page holds the current device and a definition is
    // loaded; otherwise the layers on the page are not those of the device.
    if (HoldsCurrentDevice() && IsDefinitionLoaded())
        SyncLayerStates(TRUE);
    return TRUE;
}

void CPageScaleScale::OnPageLeft() { ResetScale(); }

// ---- Scale definition files ----------------------------------------------------------------------

void CPageScaleScale::FillScaleFileCombo(int id, const QString& name)
{
    QComboBox* combo = Combo(IDC_SCALE_FILE);
    if (!combo)
        return;
    // The entry to keep is worked out as an id here, while the old list still exists; after the
    // clear neither the selection nor the name could be looked up in it.
    if (id == -1)
    {
        if (name.isEmpty())
            id = SelectedData(combo, -1);
        else
        {
            const int index = combo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (index >= 0)
                id = combo->itemData(index).toInt();
        }
    }
    combo->clear();
    QStringList files = QDir(GetScaleFolder()).entryList({QStringLiteral("*.ska")}, QDir::Files, QDir::Name);
    QList<QPair<QString, int>> entries;
    for (const QString& file : files)
    {
        // Stays -1 when the database has no row for the file or there is no session. Such a file
        // is still listed and can be selected by its name.
        int fileId = -1;
        if (g_tqsDb && g_tqsDb->GetSession())
        {
            // The file name is a value of the query, never part of its text.
            CDynamicRecordSetOleDb rs;
            if (rs.Open(*g_tqsDb->GetSession(), QStringLiteral("SELECT ID FROM TQS_SDF_Name WHERE SDFName=?"), {file}))
            {
                if (rs.MoveNext())
                    fileId = rs.GetLong(1);
                rs.Close();
            }
        }
        // Drops the four characters of ".ska", so "A100.ska" is shown as "A100"; the extension is
        // added again wherever the file is loaded.
        entries.append({file.left(file.size() - 4), fileId});
    }
    // Sorted by the shown name without regard to case, with each id kept beside its name so that
    // the two cannot get out of step.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
    for (const auto& e : entries)
        combo->addItem(e.first, e.second);
    SelectScaleFile(id, name);
}

BOOL CPageScaleScale::SelectScaleFile(int id, const QString& name)
{
    QComboBox* combo = Combo(IDC_SCALE_FILE);
    if (!combo)
        return FALSE;
    // The selection is dropped first, so after FALSE no file is selected and IsDefinitionLoaded
    // answers false.
    combo->setCurrentIndex(-1);
    // An id other than -1 decides alone and the name is not tried as a fallback. Only with -1 is
    // the entry looked up by its exact, case-sensitive name.
    int index = -1;
    if (id == -1)
        index = combo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    else
        index = FindData(combo, id);
    if (index < 0)
        return FALSE;
    combo->setCurrentIndex(index);
    return TRUE;
}

void CPageScaleScale::OnScaleFileChanged()
{
    QComboBox* combo = Combo(IDC_SCALE_FILE);
    if (!combo || combo->currentIndex() < 0)
        return;
    // The definition has to be loaded first, because the layer states, the value grid and both
    // conversion handlers below work on the scale it yields.
    m_scale.Load(GetScaleFolder() + combo->currentText() + QStringLiteral(".ska"), true, LanguageCode());
    SyncLayerStates(FALSE);
    BuildValueGrid(TRUE);
    OnConversion1Changed();
    OnConversion2Changed();
}

void CPageScaleScale::LoadFromDocument()
{
    // Brings the current device into the page. The definition comes first, then the values missing
    // from the device, then the combo boxes, and last the grids that build on them.
    DeviceEntry* device = CurrentDevice(__LINE__);
    if (!device)
        return;
    // Another device than the one shown (the navigation's arrows and number, a wizard stepping
    // through the devices): its scale is built anew from its own data.
    if (m_bShowsDocument && m_shownDevice != CurrentDeviceIndex())
        ResetScale();
    // Set after the possible ResetScale, which clears the flag. StoreToDocument relies on the page
    // being known to hold this device.
    m_bShowsDocument = true;
    const int index = CurrentDeviceIndex();
    m_shownDevice = index;
    QComboBox* fileCombo = Combo(IDC_SCALE_FILE);
    // Device 0 owns the scale definition. For it the page is emptied, which makes the comparison
    // below load its file again; any other device first gets file and id copied from device 0.
    if (index == 0)
    {
        if (fileCombo)
            fileCombo->setCurrentIndex(-1);
        m_scale.Reset(true);
    }
    else
    {
        device->Scale.ScaleDefinitionFile = m_pData->m_Devices[0].Scale.ScaleDefinitionFile;
        device->Scale.ScaleDefinitionId = m_pData->m_Devices[0].Scale.ScaleDefinitionId;
    }
    const bool selected = fileCombo && fileCombo->currentIndex() >= 0;
    // With no file selected, "-1" stands in as the name and -1 as the id, so a device's definition
    // name differs from it and is loaded.
    const QString text = selected ? fileCombo->currentText() : QStringLiteral("-1");
    const int data = selected ? fileCombo->itemData(fileCombo->currentIndex()).toInt() : -1;
    const ScaleSettings& scale = device->Scale;
    QString missing;
    // Loads only if the device names another file than the one shown, or if the shown entry has a
    // positive id that is not the device's. An id of 0 or below is not compared.
    if ((!scale.ScaleDefinitionFile.isEmpty() && scale.ScaleDefinitionFile != text) ||
        (data > 0 && data != scale.ScaleDefinitionId))
    {
        if (SelectScaleFile(scale.ScaleDefinitionId, scale.ScaleDefinitionFile))
        {
            m_scale.Load(GetScaleFolder() + fileCombo->currentText() + QStringLiteral(".ska"), true, LanguageCode());
            SyncLayerStates(FALSE);
        }
        else
            missing = MissingDefinitionText(scale.ScaleDefinitionFile, scale.ScaleDefinitionId);
        // Runs after a failed selection too, so the grid does not go on showing the rows of the
        // definition shown before.
        BuildValueGrid(FALSE);
        ApplyConversion(TRUE);
    }
    if (index != 0)
    {
        const ScaleSettings& master = m_pData->m_Devices[0].Scale;
        for (int k = 0; k < 2; ++k)
        {
            // Only a negative value counts as not set. If device 0 has calculation 2, a device
            // with -1 gets 2, while a device with 0 keeps 0. The value is written into the device,
            // so it no longer follows later changes of device 0.
            if (device->Scale.ScaleData[k].CalculationIdx < 0)
                device->Scale.ScaleData[k].CalculationIdx = master.ScaleData[k].CalculationIdx;
            if (device->Scale.ScaleData[k].NumSubdivisions < 0)
                device->Scale.ScaleData[k].NumSubdivisions = master.ScaleData[k].NumSubdivisions;
        }
    }
    if (QComboBox* c = Combo(IDC_CONVERSION1))
    {
        // The first conversion falls back to the first entry when the stored one is not listed.
        c->setCurrentIndex(c->count() > 0 ? 0 : -1);
        const int i = FindData(c, device->Scale.ScaleData[0].CalculationIdx);
        if (i >= 0)
            c->setCurrentIndex(i);
    }
    if (QComboBox* c = Combo(IDC_CONVERSION2))
    {
        // Unlike the first conversion, the second may be left out, so an unlisted value leaves
        // nothing selected.
        c->setCurrentIndex(-1);
        const int i = FindData(c, device->Scale.ScaleData[1].CalculationIdx);
        if (i >= 0)
            c->setCurrentIndex(i);
    }
    if (QComboBox* c = Combo(IDC_SUBDIVISION1))
    {
        c->setCurrentIndex(c->count() > 0 ? 0 : -1);
        const int i = FindData(c, device->Scale.ScaleData[0].NumSubdivisions);
        if (i >= 0)
        {
            // Setting the index does not run the change handler, so the number is also written
            // into the scale's data set here; without that the scale would keep its former
            // subdivision.
            c->setCurrentIndex(i);
            m_scale.GetDataSet(0).subdivisions = device->Scale.ScaleData[0].NumSubdivisions;
        }
    }
    if (QComboBox* c = Combo(IDC_SUBDIVISION2))
    {
        // The second subdivision, too, stays unselected when the device's value is not in the
        // list, and data set 1 then keeps its value.
        c->setCurrentIndex(-1);
        const int i = FindData(c, device->Scale.ScaleData[1].NumSubdivisions);
        if (i >= 0)
        {
            c->setCurrentIndex(i);
            m_scale.GetDataSet(1).subdivisions = device->Scale.ScaleData[1].NumSubdivisions;
        }
    }
    // The grids are filled last, because their rows depend on the definition and the selections
    // made above.
    LoadValueGrid();
    LoadDeviceVariables();
    // Said once the page shows what it could load.
    if (!missing.isEmpty())
        Message(missing, kTextWarning, MB_OK | MB_ICONWARNING);
}

QString CPageScaleScale::MissingDefinitionText(const QString& file, int id) const
{
    const QComboBox* combo = Combo(IDC_SCALE_FILE);
    // Two cases are told apart: the file is listed but not under the device's id, or the file
    // itself is not there. With id -1 the search went by name alone, so a failure can only mean
    // the missing file.
    const bool listed = combo && combo->findText(file, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
    if (listed && id != -1)
        return ScaleMessage(QStringLiteral("Die Skalendefinition \"%1\" dieses Geräts ist an diesem Prüfplatz nicht unter "
                                         "der ID %2 eingetragen.\nDie Skalendaten des Geräts bleiben unverändert, bis "
                                         "eine Skalendefinition gewählt wird."))
            .arg(file)
            .arg(id);
    return ScaleMessage(QStringLiteral("Die Skalendefinitionsdatei \"%1\" dieses Geräts gibt es an diesem Prüfplatz nicht "
                                     "(Ordner \"%2\").\nDie Skalendaten des Geräts bleiben unverändert, bis eine "
                                     "Skalendefinition gewählt wird."))
        .arg(file + QStringLiteral(".ska"), QDir::toNativeSeparators(GetScaleFolder()));
}

bool CPageScaleScale::IsDefinitionLoaded() const
{
    // The selection in the file list stands for the loaded definition, so code that empties the
    // scale must drop the selection as well, as ResetScale does.
    const QComboBox* combo = Combo(IDC_SCALE_FILE);
    return combo && combo->currentIndex() >= 0;
}

void CPageScaleScale::StoreToDocument()
{
    DeviceEntry* device = CurrentDevice(__LINE__);
    if (!device)
        return;
    // An emptied page holds nothing of the document: its empty grids are no data; nor does a page
    // that shows another device.
    if (!HoldsCurrentDevice())
        return;
    // Ends an open cell edit; the keyboard stays where the operator has it (in the grid whose cell
    // edit closed).
    QWidget* const focused = QApplication::focusWidget();
    // A guarded pointer, because ending an edit may destroy the cell editor that has the focus; it
    // then turns null and the focus is not set on a dead widget.
    QPointer<QWidget> keepFocus = focused && isAncestorOf(focused) ? focused : nullptr;
    // If the focus is inside a grid, for example in its cell editor, the grid itself is remembered
    // in place of the short-lived editor.
    for (CGridCtrl* grid : {m_gridValues, m_gridFields, m_gridProperties})
        if (grid && keepFocus && (keepFocus == grid || grid->isAncestorOf(keepFocus)))
            keepFocus = grid;
    if (keepFocus)
        focused->clearFocus();
    // Has to come before the grids are read below; otherwise text still in an open editor would be
    // missing from the stored values.
    for (CGridCtrl* grid : {m_gridValues, m_gridFields, m_gridProperties})
        if (grid)
            grid->EndEditing();
    if (keepFocus)
        keepFocus->setFocus();
    // Without a loaded definition the page shows none of the device's fields, layers or second data
    // set: they stay as they are, and so does a definition that this bench lacks.
    const bool loaded = IsDefinitionLoaded();
    // Devices other than 0 take over the definition of device 0, never the selection on the page,
    // so all devices stored here agree with the master.
    if (CurrentDeviceIndex() != 0)
    {
        device->Scale.ScaleDefinitionFile = m_pData->m_Devices[0].Scale.ScaleDefinitionFile;
        device->Scale.ScaleDefinitionId = m_pData->m_Devices[0].Scale.ScaleDefinitionId;
    }
    else if (loaded)
    {
        QComboBox* combo = Combo(IDC_SCALE_FILE);
        device->Scale.ScaleDefinitionFile = combo->currentText();
        device->Scale.ScaleDefinitionId = combo->itemData(combo->currentIndex()).toInt();
    }
    const int c1 = SelectedData(Combo(IDC_CONVERSION1), -1);
    const int c2 = SelectedData(Combo(IDC_CONVERSION2), -1);
    // A choice outside the calculation list is stored as -1. LoadFromDocument takes that as not
    // set and fills it from device 0 for the other devices.
    device->Scale.ScaleData[0].CalculationIdx = IsValidChoice(c1) ? c1 : -1;
    device->Scale.ScaleData[1].CalculationIdx = IsValidChoice(c2) ? c2 : -1;
    // With nothing selected the device's own value is passed as the default, so it is written back
    // unchanged.
    device->Scale.ScaleData[0].NumSubdivisions =
        SelectedData(Combo(IDC_SUBDIVISION1), device->Scale.ScaleData[0].NumSubdivisions);
    device->Scale.ScaleData[1].NumSubdivisions =
        SelectedData(Combo(IDC_SUBDIVISION2), device->Scale.ScaleData[1].NumSubdivisions);
    StoreValueGrid();
    // Without a definition the field grid shows none of the device's fields, and storing it would
    // replace them with nothing.
    if (loaded)
        StoreFieldGrid(*device);
}

void CPageScaleScale::OnLoad()
{
    if (CMirentol32App* app = GetMirentol32App())
        app->OnFileOpenDispatch();
}

void CPageScaleScale::OnSave()
{
    // Inputs go into the document first, including an open cell edit, so that the save at the end
    // covers them.
    StoreToDocument();
    const QString path = GetScaleFolder() + QLatin1String(kSavedScaleFile);
    // A failure here is reported but does not stop the saving of the document below; the two are
    // independent.
    if (!m_scale.Save(path))
    {
        // A scale that could not be written is said, not passed over.
        Message(ScaleMessage(QStringLiteral("Die Skala konnte nicht in \"%1\" gespeichert werden."))
                    .arg(QDir::toNativeSeparators(path)),
                kTextError, MB_OK | MB_ICONERROR);
    }
    if (CMirentol32App* app = GetMirentol32App())
        app->OnFileSaveDispatch();
}

void CPageScaleScale::OnClearInputs()
{
    // Any answer but Yes, including closing the box, leaves the data alone.
    if (Message(Text(77), 76, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    DeviceEntry* device = CurrentDevice(__LINE__);
    if (!device)
        return;
    // Only the inputs go: variables, flow values and scale values. The definition, the conversions
    // and the subdivisions of the device are kept.
    device->Scale.Variables.clear();
    for (ScaleData& data : device->Scale.ScaleData)
    {
        data.FlowValues.clear();
        data.SktValues.clear();
    }
    // The page is filled again from the emptied device. Storing first would bring the old grid
    // contents back into the document.
    LoadFromDocument();
}

void CPageScaleScale::OnAutoSubdivisions()
{
    // Also called from OnInitDialog, so a missing box or a missing device must be tolerated;
    // without the box the manual mode applies.
    auto* box = Platform::FindControl<QCheckBox>(this, IDC_AUTO_SUBDIVISIONS);
    const bool automatic = box && box->isChecked();
    if (DeviceEntry* device = CurrentDevice(__LINE__))
        device->Scale.AutoSelectSubdivisions = automatic ? 1 : 0;
    if (automatic)
    {
        // Both lists are locked in automatic mode, as the operator's choice does not count there;
        // the inputs are then applied again.
        for (int id : {IDC_SUBDIVISION1, IDC_SUBDIVISION2})
            if (QComboBox* c = Combo(id))
                c->setEnabled(false);
        ApplyInputs(TRUE);
    }
    else
    {
        if (QComboBox* c = Combo(IDC_SUBDIVISION1))
            c->setEnabled(true);
        // The second list is opened only if the scale has a second data set; otherwise there is
        // nothing it could act on.
        if (QComboBox* c = Combo(IDC_SUBDIVISION2))
            c->setEnabled(m_scale.HasSecondDataSet());
    }
}

void CPageScaleScale::ClearFields()
{
    DeviceEntry* device = CurrentDevice(__LINE__);
    if (!device)
        return;
    // Goes further than OnClearInputs: both data sets and the definition are reset as well. Only
    // the device's data changes; the page shows it after the next load.
    device->Scale.Variables.clear();
    for (ScaleData& data : device->Scale.ScaleData)
    {
        data.Reset();
        // Since 0 is not negative, LoadFromDocument does not replace it with the number from
        // device 0, and the subdivision lists have no entry for it.
        data.NumSubdivisions = 0;
    }
    device->Scale.ScaleDefinitionFile.clear();
    device->Scale.ScaleDefinitionId = -1;
}

void CPageScaleScale::ResetScale()
{
    // Empties the page without touching the document. The flag goes first, so that from here on
    // the empty combo boxes and grids do not count as the device's data; LoadFromDocument sets it
    // again.
    m_bShowsDocument = false;
    if (QComboBox* combo = Combo(IDC_SCALE_FILE))
        combo->setCurrentIndex(-1);
    m_scale.Reset(true);
    Redraw();
    // The value grid is rebuilt after the reset, so that it follows the empty scale and not the
    // definition shown before.
    BuildValueGrid(FALSE);
    if (m_gridFields)
    {
        m_gridFields->DeleteAllItems();
        m_gridFields->Refresh();
    }
}
