/*
 * Runs the page on which the operator picks a device type and narrows it down through six
 * dependent lists to one device data record. Each choice is written straight into the shared
 * DeviceData of the program data, and the next list is then queried from what that record holds,
 * so choices are made from the top down. A new choice resets what stands below it and marks the
 * calculations for recalculation. setData brings a stored record into the controls without
 * resetting its choices, while getData stores the damping and the float values. The check boxes
 * are mirrored in members, and the two sides must be brought into step before either is used.
 */
#include "PageDevice.h"

#include "BmpReader.h"
#include "ControlsLanguage.h"
#include "EditSpecialNamesDlg.h"
#include "EraseStatic.h"
#include "FillText.h"
#include "FlowRangeHelperDlg.h"
#include "NumericEdit.h"
#include "PartnerEdition.h"
#include "ProcessObjects.h"
#include "SubstanceControls.h"
#include "Tqs32Db.h"
#include "TqsData.h"
#include "WinAppEx.h"
#include "WinStyles.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QScopedValueRollback>

#include <cmath>

using namespace Controls;
using namespace WinStyle;
using namespace DeviceCatalogue;
using SubstanceUi::Caption;
using SubstanceUi::SelectData;
using SubstanceUi::SelectedData;
using SubstanceUi::ShowMessage;
using SubstanceUi::Text;

namespace
{
// Keys handed to Text and Caption for the messages, the damping entries and the quantity names.
// The numbers select the texts, so changing one shows another text.
enum PageDeviceString
{
    IDS_PAGE_DEVICE_ERROR = 92,
    IDS_PAGE_DEVICE_NO_DATA = 101,
    IDS_PAGE_DEVICE_SEVERAL_DEVICES = 117,
    IDS_PAGE_DEVICE_TABLE_NOT_OPENED = 124,
    IDS_PAGE_DEVICE_FLOW = 131,
    IDS_PAGE_DEVICE_DENSITY = 274,
    IDS_PAGE_DEVICE_PRESSURE = 276,
    IDS_PAGE_DEVICE_TEMPERATURE = 277,
    IDS_PAGE_DEVICE_VISCOSITY = 278,
    IDS_PAGE_DEVICE_WARNING = 290,
    IDS_PAGE_DEVICE_REFERENCE_UNIT = 296,
    IDS_PAGE_DEVICE_OPERATING_UNIT = 297,
    IDS_PAGE_DEVICE_EXTENDED_ONLY = 355,
    IDS_PAGE_DEVICE_SPECIAL = 379,
    IDS_PAGE_DEVICE_DAMPING_AUTO = 383,
    IDS_PAGE_DEVICE_DAMPING_WITH = 384,
    IDS_PAGE_DEVICE_DAMPING_WITHOUT = 385,
    IDS_PAGE_DEVICE_NOT_IN_CATALOGUE = 4870
};
constexpr uint32_t kPageDeviceList = CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL;
constexpr uint32_t kPageDeviceCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr uint32_t kPageDeviceEdit = WS_TABSTOP | WS_BORDER;
// clang-format off
// The type list on the left grows with the page; the cascade, the damping and the user-defined
// data stand in the right column.
const DialogItem kPageDeviceTemplate[] = {
    {"STATIC", 472, "Gerätetyp", 7, 4, 120, 8, 0},
    {"LISTBOX", CPageDevice::IDC_DEVICE_TYPES, nullptr, 7, 14, 248, 282, WS_TABSTOP | WS_BORDER},
    {"STATIC", 471, "Konusgröße", 264, 4, 155, 8, 0},
    {"COMBOBOX", CPageDevice::IDC_CONE_SIZE, nullptr, 264, 13, 155, 120, kPageDeviceList},
    {"STATIC", 475, "Konus", 264, 28, 155, 8, 0},
    {"COMBOBOX", CPageDevice::IDC_CONE, nullptr, 264, 37, 155, 120, kPageDeviceList},
    {"STATIC", 478, "Schwebekörperform", 264, 52, 155, 8, 0},
    {"COMBOBOX", CPageDevice::IDC_FLOAT_SHAPE, nullptr, 264, 61, 155, 120, kPageDeviceList},
    {"STATIC", -1, "Dämpfung", 264, 76, 110, 8, 0},
    {"COMBOBOX", CPageDevice::IDC_DAMPING, nullptr, 264, 85, 110, 80, kPageDeviceList},
    {"BUTTON", CPageDevice::IDC_AUTO_DAMPING, "auto", 380, 86, 39, 10, kPageDeviceCheck},
    {"STATIC", 474, "Schwebekörperwerkstoff", 264, 100, 155, 8, 0},
    {"COMBOBOX", CPageDevice::IDC_FLOAT_MATERIAL, nullptr, 264, 109, 155, 120, kPageDeviceList},
    {"STATIC", 473, "Anzeigetyp", 264, 124, 155, 8, 0},
    {"COMBOBOX", CPageDevice::IDC_INDICATOR, nullptr, 264, 133, 155, 120, kPageDeviceList},
    {"STATIC", 476, "Transmitter", 264, 148, 155, 8, 0},
    {"COMBOBOX", CPageDevice::IDC_OUTPUT_SIGNAL, nullptr, 264, 157, 155, 120, kPageDeviceList},
    {"BUTTON", CPageDevice::IDC_SPECIAL_TEXTS, "'Spezial' Texte bearbeiten", 264, 174, 155, 14, WS_TABSTOP},
    {"CEraseStatic", CPageDevice::IDC_USER_DATA_GROUP, "Benutzerdefinierte Daten zur Umrechnung", 262, 192, 159, 106, BS_GROUPBOX},
    {"BUTTON", CPageDevice::IDC_STANDARD_DATA, "Standard-Daten verwenden", 268, 203, 148, 10, kPageDeviceCheck},
    {"STATIC", 308, "Alpha-Ru-Tabelle", 268, 218, 78, 8, 0},
    {"COMBOBOX", CPageDevice::IDC_ALPHA_RU_TABLE, nullptr, 348, 216, 68, 100, kPageDeviceList},
    {"STATIC", 356, "SK-Durchmesser [mm]", 268, 232, 78, 8, 0},
    {"CNumericEdit", CPageDevice::IDC_FLOAT_DIAMETER, nullptr, 348, 230, 68, 12, kPageDeviceEdit},
    {"STATIC", 360, "SK-Masse [g]", 268, 246, 78, 8, 0},
    {"CNumericEdit", CPageDevice::IDC_FLOAT_MASS, nullptr, 348, 244, 68, 12, kPageDeviceEdit},
    {"STATIC", 354, "SK-Dichte [g/cm³]", 268, 260, 78, 8, 0},
    {"CNumericEdit", CPageDevice::IDC_FLOAT_DENSITY, nullptr, 348, 258, 68, 12, kPageDeviceEdit},
    {"BUTTON", CPageDevice::IDC_HORIZONTAL_FLOAT, "Horizontal Schwebekörper", 268, 273, 148, 10, kPageDeviceCheck},
    {"BUTTON", CPageDevice::IDC_TEMPERATURE_CORRECTION, "Temperaturkorrektur anwenden", 268, 285, 148, 10, kPageDeviceCheck},
};
// clang-format on
const QSize kPageDeviceSize(426, 303);

// Indexed by Level: the order here has to follow the enumeration, because CascadeList looks up a
// list's control id by its level.
const int kPageDeviceLevelIds[LevelCount] = {CPageDevice::IDC_CONE_SIZE,      CPageDevice::IDC_CONE,
                                             CPageDevice::IDC_FLOAT_SHAPE,    CPageDevice::IDC_FLOAT_MATERIAL,
                                             CPageDevice::IDC_INDICATOR,      CPageDevice::IDC_OUTPUT_SIGNAL};
// What ShowUserDefinedData shows or hides as one block. The bare numbers are the ids of the labels
// in the template, listed so that a label disappears together with its field.
const int kPageDeviceUserDefined[] = {CPageDevice::IDC_USER_DATA_GROUP, CPageDevice::IDC_STANDARD_DATA, 308,
                                      CPageDevice::IDC_ALPHA_RU_TABLE,  356, CPageDevice::IDC_FLOAT_DIAMETER,
                                      360, CPageDevice::IDC_FLOAT_MASS, 354, CPageDevice::IDC_FLOAT_DENSITY,
                                      CPageDevice::IDC_HORIZONTAL_FLOAT, CPageDevice::IDC_TEMPERATURE_CORRECTION};

// The type list activates an item with one click, as the catalogue's list always did.
class CPageDeviceListStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // Other styles may ask for a double click here. The page starts a choice from
        // itemActivated, so the answer decides how a type is picked; other hints go on to the
        // underlying style.
        if (hint == QStyle::SH_ItemView_ActivateItemOnSingleClick)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QCheckBox* PageDeviceCheck(const QWidget* page, int id) { return Platform::FindControl<QCheckBox>(page, id); }

// Writes a number into an edit field as formatted text. PageDeviceEditNumber is the way back, so a
// value that goes through both comes out as the field shows it, not necessarily with all its
// original digits.
void PageDeviceSetEditNumber(QWidget* page, int id, double value)
{
    SetDlgItemText(page, id, SubstanceUi::FormatNumber(value));
}

double PageDeviceEditNumber(const QWidget* page, int id)
{
    return SubstanceUi::ReadNumber(Platform::FindControl(page, id));
}
} // namespace

CPageDevice::CPageDevice(QWidget* parent)
    : CDialogPage(IDD, parent), m_logger(CTraceLog::GetInstance()->GetLogger("CPageDevice")), m_pData(g_data),
      m_pDb(g_tqsDb)
{
    // The font comes first because the dialog units of the template are converted to pixels from
    // it; setting it after the resize would leave page and controls measured by different fonts.
    // The former family stays as the fallback.
    QFont templateFont = font();
    templateFont.setFamilies({QStringLiteral("MS Shell Dlg"), templateFont.family()});
    templateFont.setPointSize(8);
    setFont(templateFont);
    // The template names CEraseStatic as a control class, so the class is registered before
    // CreateControls runs through the rows.
    CEraseStatic::Register();
    resize(CDialogUnits(font()).ToPixels(kPageDeviceSize));
    CreateControls(kPageDeviceTemplate);
    // The list box of the template becomes the icon list of the types.
    if (QWidget* placeholder = Platform::FindControl(this, IDC_DEVICE_TYPES))
    {
        m_pTypeList = new QListWidget(this);
        m_pTypeList->setGeometry(placeholder->geometry());
        // The layout has to forget the placeholder before it is deleted, or it would keep a
        // pointer to a dead widget. The tab order is also taken over while the placeholder still
        // exists.
        m_layout.RemoveAnchor(placeholder);
        QWidget::setTabOrder(placeholder, m_pTypeList);
        delete placeholder;
        // Given after the placeholder is gone, so that two controls don't carry the same id at
        // once and a lookup by id finds the icon list.
        Platform::SetControlId(m_pTypeList, IDC_DEVICE_TYPES);
        m_pTypeList->setViewMode(QListView::IconMode);
        m_pTypeList->setIconSize(QSize(kPictureWidth, kPictureHeight));
        m_pTypeList->setGridSize(QSize(143, 252));
        m_pTypeList->setResizeMode(QListView::Adjust);
        m_pTypeList->setMovement(QListView::Static);
        m_pTypeList->setWrapping(true);
        m_pTypeList->setWordWrap(true);
        m_pTypeList->setSelectionMode(QAbstractItemView::SingleSelection);
        m_pTypeList->setContextMenuPolicy(Qt::CustomContextMenu);
        auto* style = new CPageDeviceListStyle;
        // QWidget::setStyle does not take ownership. With the list as its parent, the style is
        // deleted along with the list.
        style->setParent(m_pTypeList);
        m_pTypeList->setStyle(style);
    }
    DeclareMessageMap();
}

CPageDevice::~CPageDevice() = default;

// Connects the controls to their handlers and runs last in the constructor, since it needs the
// finished type list. The signals used for the combo boxes and check boxes, activated and clicked,
// come from the operator and not from setCurrentIndex or setChecked. Code that changes a control
// itself therefore has to call the handler too, or leaves it out on purpose, as setData does.
void CPageDevice::DeclareMessageMap()
{
    if (m_pTypeList)
    {
        connect(m_pTypeList, &QListWidget::itemActivated, this, [this] { OnDeviceTypeActivated(); });
        connect(m_pTypeList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            if (QListWidgetItem* item = m_pTypeList->itemAt(at))
                OnDeviceListRightClick(m_pTypeList->row(item));
        });
    }
    for (int level = 0; level < LevelCount; ++level)
        if (QComboBox* list = CascadeList(static_cast<Level>(level)))
            connect(list, &QComboBox::activated, this, [this, level] { OnLevelSelected(static_cast<Level>(level)); });
    if (QCheckBox* check = PageDeviceCheck(this, IDC_STANDARD_DATA))
        connect(check, &QCheckBox::clicked, this, [this] { OnStandardData(); });
    if (QCheckBox* check = PageDeviceCheck(this, IDC_AUTO_DAMPING))
        connect(check, &QCheckBox::clicked, this, [this] { OnAutoDamping(); });
    if (auto* button = Platform::FindControl<QPushButton>(this, IDC_SPECIAL_TEXTS))
        connect(button, &QPushButton::clicked, this, [this] { OnEditSpecialTexts(); });
    // The page sees the keys of its direct children that have a positive id, which leaves out
    // labels created with -1. eventFilter then handles Escape and Enter for them.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (Platform::GetControlId(child) > 0)
            child->installEventFilter(this);
}

QComboBox* CPageDevice::CascadeList(Level level) const
{
    return Platform::FindControl<QComboBox>(this, kPageDeviceLevelIds[level]);
}

// The program database's session; none while the database is not open (then the lists stay empty).
CSession* CPageDevice::Session() const
{
    return m_pDb && m_pDb->GetSession()->IsOpen() ? m_pDb->GetSession() : nullptr;
}

// Returns null without program data or when the current index lies outside the list; with 3
// calculations, indices 0 to 2 are accepted. The result points into the list itself, so don't hold
// it across a change of that list.
CalculationData* CPageDevice::CurrentCalculation() const
{
    if (!m_pData || m_pData->m_CurrentCalculation < 0 || m_pData->m_CurrentCalculation >= m_pData->m_Calculations.size())
        return nullptr;
    return &m_pData->m_Calculations[m_pData->m_CurrentCalculation];
}

// Tests one bit of the aggregate of substance 0 and feeds the catalogue queries. Without a current
// calculation the answer is false, so the queries then run as for a medium that is not liquid.
bool CPageDevice::Liquid() const
{
    const CalculationData* c = CurrentCalculation();
    return c && (c->Substance[0].Aggregate & AGGREGATE_LIQUID);
}

// Access level 1 opens the special device type, the user-defined data and the button for special
// texts, and it switches off the unit check of the transmitter.
bool CPageDevice::Extended() const { return m_pData && m_pData->HasAccessLevel(1); }

QString CPageDevice::Language() const { return Controls::GetLanguage().toUpper(); }

// Flags the whole series, not just the current calculation, because the device choice is common to
// it. Callers must have checked m_pData first.
void CPageDevice::MarkCalculations()
{
    for (CalculationData& c : m_pData->m_Calculations)
    {
        c.NeedsRecalculation = 1;
        c.IsModified = 1;
    }
}

void CPageDevice::ShowOpenError(const QString& table)
{
    ShowMessage(this, FillText(Text(IDS_PAGE_DEVICE_TABLE_NOT_OPENED), {table}), Caption(IDS_PAGE_DEVICE_ERROR), SubstanceUi::kErrorStyle);
}

// Copies the check boxes into the members. Whoever sets a member in code must call ShowChecks
// before anything that runs this, such as OnStandardData, or the old state of the box overwrites
// the new value. A missing box leaves its member as it is.
void CPageDevice::TakeChecks()
{
    if (QCheckBox* c = PageDeviceCheck(this, IDC_STANDARD_DATA))
        m_bStandardData = c->isChecked();
    if (QCheckBox* c = PageDeviceCheck(this, IDC_HORIZONTAL_FLOAT))
        m_bHorizontalFloat = c->isChecked();
    if (QCheckBox* c = PageDeviceCheck(this, IDC_TEMPERATURE_CORRECTION))
        m_bTemperatureCorrection = c->isChecked();
}

void CPageDevice::ShowChecks()
{
    if (QCheckBox* c = PageDeviceCheck(this, IDC_STANDARD_DATA))
        c->setChecked(m_bStandardData);
    if (QCheckBox* c = PageDeviceCheck(this, IDC_HORIZONTAL_FLOAT))
        c->setChecked(m_bHorizontalFloat);
    if (QCheckBox* c = PageDeviceCheck(this, IDC_TEMPERATURE_CORRECTION))
        c->setChecked(m_bTemperatureCorrection);
}

// Fills the lists and puts the page into standard-data mode. RefillLevel writes to the record as
// well: the six choices become -1, except where a list with a single entry chooses itself.
bool CPageDevice::OnInitDialog()
{
    CDialogPage::OnInitDialog();
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(IDD, this);
    // These three fields are read back as numbers by LoadStandardFloatData and getData, so they
    // are switched to numeric decimal input before the first value is written.
    for (int id : {IDC_FLOAT_DENSITY, IDC_FLOAT_DIAMETER, IDC_FLOAT_MASS})
        if (auto* edit = Platform::FindControl<CNumericEdit>(this, id))
            edit->SetNumericDecimal(true, true);
    // Comes before the other lists because refilling a level runs OnStandardData, which looks up
    // the standard table among the entries of this list.
    FillAlphaRuTables();
    FillDeviceTypeList();
    RefillLevel(ConeSizeLevel);
    m_bStandardData = TRUE;
    // Puts the new member value into the box first, since OnStandardData starts by reading the
    // boxes back.
    ShowChecks();
    OnStandardData();
    ShowUserDefinedData(Extended());
    // The type list grows with the page; the right column keeps its size at the right edge.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    {
        const int id = Platform::GetControlId(child);
        // 472 is the heading of the type list and stays at the top left with it. Frame controls
        // and children without an id are not anchored here.
        if (IsFrameControl(child) || id == 472 || id == 0)
            continue;
        if (child == m_pTypeList)
            AddAnchor(child, TOP_LEFT, BOTTOM_RIGHT);
        else
            AddAnchor(child, TOP_RIGHT, SAME_AS_TOP_LEFT);
    }
    if (QWidget* button = Platform::FindControl(this, IDC_SPECIAL_TEXTS))
        button->setVisible(Extended());
    return true;
}

void CPageDevice::OnSize(int cx, int cy)
{
    CDialogPage::OnSize(cx, cy);
    if (m_pTypeList)
        m_pTypeList->doItemsLayout();
}

// Swallows Escape, so that it can't reach a dialog around the page, and turns Enter into a step to
// the next control.
bool CPageDevice::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress)
    {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape)
            return true;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        {
            auto* combo = qobject_cast<QComboBox*>(watched);
            // With its drop-down open, the combo box needs Enter itself to accept the highlighted
            // entry; moving the focus here would take the key away from it.
            if (combo && combo->view() && combo->view()->isVisible())
                return false;
            focusNextChild();
            return true;
        }
    }
    return CDialogPage::eventFilter(watched, event);
}

// Changes the shown name of one type in the partner edition, whatever its upper or lower case. The
// list item still carries the catalogue id, so choice and queries are not affected.
QString CPageDevice::GetDeviceTypeDisplayName(const QString& description)
{
    if (IsPartnerEdition() && description.compare(QLatin1String("VX70"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("BR3100");
    return description;
}

// Reads the device types twice: a first pass counts the rows, so that an empty table is reported
// before the list is touched further, and a second pass builds the items. The record's
// DeviceDataId is cleared even when the method then fails, and the list stays empty in that case.
BOOL CPageDevice::FillDeviceTypeList()
{
    if (!m_pTypeList)
        return FALSE;
    m_pTypeList->clear();
    if (m_pData)
        m_pData->m_DeviceData.DeviceDataId = 0;
    CSession* session = Session();
    if (!session)
        return FALSE;
    CDeviceTypeListAccessor accessor;
    const QString noData = FillText(Text(IDS_PAGE_DEVICE_NO_DATA), {QStringLiteral("DeviceFamilies")});
    if (FAILED(accessor.Open(*session, Language())))
    {
        m_logger.Error("open failed: %s", qPrintable(accessor.GetErrorText()));
        ShowOpenError(QStringLiteral(" DeviceFamilies"));
        return FALSE;
    }
    int rows = 0;
    while (accessor.MoveNext() == S_OK)
        ++rows;
    accessor.Close();
    if (rows == 0)
    {
        ShowMessage(this, noData, Caption(IDS_PAGE_DEVICE_ERROR), SubstanceUi::kErrorStyle);
        return FALSE;
    }
    // Painting is held back while the items are added. Every way out from here has to switch it on
    // again, or the list would stay frozen on the screen.
    m_pTypeList->setUpdatesEnabled(false);
    if (FAILED(accessor.Open(*session, Language())))
    {
        m_pTypeList->setUpdatesEnabled(true);
        ShowOpenError(QStringLiteral("DeviceFamilies"));
        return FALSE;
    }
    for (int i = 0; accessor.MoveNext() == S_OK; ++i)
    {
        QByteArray blob;
        if (accessor.m_pPicture)
        {
            QByteArray block(kPictureBlock, Qt::Uninitialized);
            ULONG read = 0;
            // The stream is read block by block until a read fails or delivers nothing. Just the
            // bytes reported in read are appended, so a short last block adds no leftover bytes
            // from the buffer.
            while (SUCCEEDED(accessor.m_pPicture->Read(block.data(), kPictureBlock, &read)) && read > 0)
                blob.append(block.constData(), read);
        }
        QString why;
        const QImage picture = ReadBmpInBlob(blob, &why);
        QPixmap image(kPictureWidth, kPictureHeight);
        image.fill(Qt::transparent);
        // A type without a readable picture still gets its item, with a transparent image of the
        // same size, so it can be chosen and the grid stays even.
        if (picture.isNull())
            m_logger.Error("%s[%d] keine BMP-Daten", "PageDevice.cpp", __LINE__);
        else
            image = QPixmap::fromImage(picture.scaled(kPictureWidth, kPictureHeight, Qt::IgnoreAspectRatio,
                                                      Qt::SmoothTransformation));
        auto* item = new QListWidgetItem(QIcon(image), GetDeviceTypeDisplayName(accessor.m_Description));
        // This id, not the text or the row, is what the page compares with DeviceTypeId and stores
        // when the type is activated.
        item->setData(Qt::UserRole, accessor.m_Id);
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_pTypeList->addItem(item);
    }
    accessor.Close();
    m_pTypeList->setUpdatesEnabled(true);
    m_pTypeList->update();
    return TRUE;
}

// Fills the table list and leaves nothing selected. It returns early without a session, in which
// case the list keeps its entries.
void CPageDevice::FillAlphaRuTables()
{
    QComboBox* list = Platform::FindControl<QComboBox>(this, IDC_ALPHA_RU_TABLE);
    CSession* session = Session();
    if (!list || !session)
        return;
    list->clear();
    QStringList tables;
    if (!ReadAlphaRuTables(*session, tables))
    {
        ShowOpenError(QStringLiteral("TQS_DEVICE_DATA"));
        return;
    }
    // MatchFixedString ignores case, so of two names such as "T1" and "t1" just the first is
    // listed. The later lookups use the same flag and therefore find the entry in either spelling.
    for (const QString& table : tables)
        if (list->findText(table, Qt::MatchFixedString) < 0)
            list->addItem(table);
    list->setCurrentIndex(-1);
}

// Restarts the cascade at a level: forgets the choices from there down, fills the list of that
// level and lets it choose for itself where there is nothing to decide. Restarting at the float
// material, for example, keeps cone size, cone and float shape but sets material, indicator and
// transmitter to -1. TRUE also comes back when the list could not be filled; FALSE means there is
// no program data.
BOOL CPageDevice::RefillLevel(Level level)
{
    if (!m_pData)
        return FALSE;
    DeviceData& d = m_pData->m_DeviceData;
    for (int l = level; l < LevelCount; ++l)
    {
        ChoiceId(d, static_cast<Level>(l)) = -1;
        ChoiceName(d, static_cast<Level>(l)).clear();
    }
    d.DeviceDataId = 0;
    const BOOL filled = FillLevel(level);
    // FillLevel has emptied the shown float data. This brings back what still belongs to the
    // choices above, such as diameter and mass when just the indicator was reset.
    OnStandardData();
    QComboBox* list = CascadeList(level);
    if (!filled || !list)
        return TRUE;
    // A single entry chooses itself, and so on down the chain; so does the one entry that leads to
    // the device data record the choice is made for.
    if (list->count() == 1)
    {
        list->setCurrentIndex(0);
        // setCurrentIndex does not trigger the handler, so it is called directly. It refills the
        // next level, which may again choose itself; the recursion ends at the transmitter or at
        // the first list that leaves a real choice.
        OnLevelSelected(level);
    }
    else if (const int key = NamedDeviceKey(level); key >= 0 && SelectData(list, key) >= 0)
        OnLevelSelected(level);
    return TRUE;
}

// Finds the entry of a level that leads to the record in m_namedDevice, or returns -1. It answers
// just when the choice is clear: the keys {4} give 4 if the list offers it, while {4, 9} give -1
// and the operator has to decide.
int CPageDevice::NamedDeviceKey(Level level)
{
    QComboBox* list = CascadeList(level);
    if (m_namedDevice <= 0 || !m_pData || !Session() || !list)
        return -1;
    QList<int> keys;
    const QueryResult result =
        ReadChoicesOfDeviceData(*Session(), level, m_pData->m_DeviceData, Liquid(), m_namedDevice, keys);
    if (!result)
    {
        m_logger.Error("open failed: %s (%s)", qPrintable(result.sql), qPrintable(result.error));
        return -1;
    }
    return keys.size() == 1 && list->findData(keys.first()) >= 0 ? keys.first() : -1;
}

// Takes up a record that arrived with its upper choices made but no transmitter, and continues the
// cascade at the first open level. Returns FALSE when there is nothing to continue or the choice
// may not be changed here; setData may already have filled the page by then.
BOOL CPageDevice::ContinueArrivedChoice()
{
    // A cone size chosen without a transmitter.
    if (!m_pData || !Session() || m_pData->m_DeviceData.ConeSize <= 0 || m_pData->m_DeviceData.OutputSignalId > 0)
        return FALSE;
    // Selects the stored choices in the lists and sets the read-only state, both of which are
    // tested below. Since the choice is incomplete, no variant is searched and DeviceDataId
    // normally survives for use further down.
    setData();
    DeviceData& d = m_pData->m_DeviceData;
    // Only a choice that can still be made: the series' first device, not write-protected, its type
    // listed.
    if (IsReadOnly() || !m_pTypeList || !m_pTypeList->currentItem() ||
        m_pTypeList->currentItem()->data(Qt::UserRole).toInt() != d.DeviceTypeId)
        return FALSE;
    // Counts the levels that have a selection. With cone size and cone selected and no float
    // shape, open ends at 2 and the cascade goes on with the float shape.
    int open = ConeSizeLevel;
    while (open < LevelCount && CascadeList(static_cast<Level>(open))->currentIndex() >= 0)
        ++open;
    // A chosen id the lists do not offer (a catalogue without it) stays as it is, and so does
    // everything below it.
    for (int l = open; l < LevelCount; ++l)
        if (ChoiceId(d, static_cast<Level>(l)) > 0)
            return FALSE;
    if (open == LevelCount)
        return FALSE;
    const Level level = static_cast<Level>(open);
    // Kept in a local because RefillLevel sets DeviceDataId to 0 before it asks for the entries
    // leading to this record.
    const int named = d.DeviceDataId;
    if (named > 0)
    {
        QList<int> keys;
        const QueryResult result = ReadChoicesOfDeviceData(*Session(), level, d, Liquid(), named, keys);
        // A query that succeeds without a key means that the catalogue has no way from the choices
        // made to this record. The operator is told, and the cascade still goes on, now without a
        // record to guide it.
        if (result && keys.isEmpty())
        {
            m_logger.Warn("device data %d has no variant below the choice of the document", named);
            ShowMessage(this, FillText(Text(IDS_PAGE_DEVICE_NOT_IN_CATALOGUE), {QString::number(named)}),
                        Caption(IDS_PAGE_DEVICE_WARNING), SubstanceUi::kWarningStyle);
        }
    }
    // Every RefillLevel down the chain sees the record through this member. The former value
    // returns when the method ends, so later choices by hand are not steered by it.
    const QScopedValueRollback<int> chosenFor(m_namedDevice, named);
    RefillLevel(level);
    return TRUE;
}

// Follows a change of the float shape: material, indicator and transmitter are chosen anew.
BOOL CPageDevice::ResetSelection() { return RefillLevel(FloatMaterialLevel); }

BOOL CPageDevice::ResetIndicatorSelection() { return RefillLevel(IndicatorLevel); }

// Empties the lists from a level downwards and fills the first of them from the choices above it
// in the record. It changes no choice id and calls no handler, which lets setData use it to show a
// stored record. TRUE means the query worked, even if it returned no entries; nothing is selected
// afterwards.
BOOL CPageDevice::FillLevel(Level level)
{
    for (int l = level; l < LevelCount; ++l)
        if (QComboBox* list = CascadeList(static_cast<Level>(l)))
            list->clear();
    // Without force this does nothing while the operator's own float data are in use, so those
    // survive a refill.
    ClearUserDefinedData(FALSE);
    CSession* session = Session();
    QComboBox* list = CascadeList(level);
    if (!m_pData || !session || !list)
        return FALSE;
    const DeviceData& d = m_pData->m_DeviceData;
    // One special entry above is enough: the variants can't narrow the list from there on, so the
    // whole catalogue of the level is offered. A special type, for instance, makes this true for
    // all six levels.
    bool special = d.DeviceTypeId == kSpecialKey;
    for (int l = 0; l < level; ++l)
        special = special || ChoiceId(d, static_cast<Level>(l)) == SpecialKey(static_cast<Level>(l));
    if (special)
        return FillFromCatalogue(level);
    QList<Entry> entries;
    const QueryResult result = level == ConeLevel ? ReadCones(*session, d, Liquid(), Language(), entries)
                                                  : ReadVariantChoices(*session, level, d, Liquid(), Language(), entries);
    if (!result)
    {
        m_logger.Error("open failed: %s (%s)", qPrintable(result.sql), qPrintable(result.error));
        ShowOpenError(CatalogueTable(level));
        return FALSE;
    }
    for (const Entry& e : entries)
        SubstanceUi::AddItem(list, e.specialCone ? e.text + QLatin1String(" - ") + Text(IDS_PAGE_DEVICE_SPECIAL) : e.text,
                             e.key);
    list->setCurrentIndex(-1);
    return TRUE;
}

// Lists the entries of a level without regard to the choices above. FillLevel has already checked
// the session and the list, and this method relies on it.
BOOL CPageDevice::FillFromCatalogue(Level level)
{
    QComboBox* list = CascadeList(level);
    list->clear();
    QList<Entry> entries;
    const QueryResult result = ReadWholeCatalogue(*Session(), level, Language(), entries);
    if (!result)
    {
        m_logger.Error("open failed: %s (%s)", qPrintable(result.sql), qPrintable(result.error));
        ShowOpenError(CatalogueTable(level));
        return FALSE;
    }
    for (const Entry& e : entries)
        SubstanceUi::AddItem(list, e.text, e.key);
    list->setCurrentIndex(-1);
    return TRUE;
}

// Stores the selected entry of a level and starts the refill of the next one. It also runs for
// entries that choose themselves, so one click may pass through here several times, each time one
// level lower.
void CPageDevice::OnLevelSelected(Level level)
{
    QComboBox* list = CascadeList(level);
    if (!m_pData || !list || list->currentIndex() < 0)
        return;
    DeviceData& d = m_pData->m_DeviceData;
    const int key = SelectedData(list);
    // Compared before the id is overwritten. Picking the same entry again marks nothing by itself,
    // but the levels below are reset to -1, so a choice made there afterwards does mark the
    // calculations.
    if (key != ChoiceId(d, level))
        MarkCalculations();
    // Only a special entry keeps the name the operator typed for it.
    if (key != SpecialKey(level))
        ChoiceName(d, level).clear();
    ChoiceId(d, level) = key;
    switch (level)
    {
    case ConeSizeLevel:
        RefillLevel(ConeLevel);
        break;
    case ConeLevel:
        RefillLevel(FloatShapeLevel);
        break;
    case FloatShapeLevel:
        // The box depends on the selected shape, and no other step of this branch is sure to bring
        // it up to date before the lower lists are refilled.
        UpdateTemperatureCorrectionCheck();
        ResetSelection();
        break;
    case FloatMaterialLevel:
        ResetIndicatorSelection();
        break;
    case IndicatorLevel:
        m_pData->ApplyDefaultScaleDefinition(Session());
        RefillLevel(OutputSignalLevel);
        break;
    default:
        // With the transmitter the choice is complete, so the record can be looked up. The unit
        // check follows as a warning and does not undo the choice.
        FindDeviceVariant();
        CheckOutputSignalUnits();
        break;
    }
}

// Takes over the current type and puts the page back to standard data and automatic damping before
// the cascade starts again at the cone size. An empty current item counts as type -1.
void CPageDevice::OnDeviceTypeActivated()
{
    if (!m_pData || !m_pTypeList)
        return;
    QListWidgetItem* item = m_pTypeList->currentItem();
    const int type = item ? item->data(Qt::UserRole).toInt() : -1;
    DeviceData& d = m_pData->m_DeviceData;
    if (type != d.DeviceTypeId)
        MarkCalculations();
    d.DeviceTypeId = type;
    d.DeviceTypeName.clear();
    d.UseStandardData = 1;
    m_bStandardData = TRUE;
    // Needed between the assignment and OnStandardData, which would otherwise read the old box and
    // keep the operator's own data in force.
    ShowChecks();
    OnStandardData();
    d.DampingManually = 0;
    if (QCheckBox* check = PageDeviceCheck(this, IDC_AUTO_DAMPING))
        check->setChecked(true);
    OnAutoDamping();
    // The special type opens the complete catalogue and is reserved for extended access. Others
    // get emptied lists and a message instead of the cascade.
    if (type != kSpecialKey || Extended())
    {
        RefillLevel(ConeSizeLevel);
        return;
    }
    for (int l = 0; l < LevelCount; ++l)
        CascadeList(static_cast<Level>(l))->clear();
    ClearUserDefinedData(FALSE);
    ShowMessage(this, Text(IDS_PAGE_DEVICE_EXTENDED_ONLY), Caption(IDS_PAGE_DEVICE_WARNING), SubstanceUi::kWarningStyle);
}

// Looks up the device data record for the choices now in DeviceData. The id is cleared first, so a
// failed or empty search leaves 0 and not the record of an earlier choice. If several variants
// fit, the first is taken and the operator is warned.
BOOL CPageDevice::FindDeviceVariant()
{
    if (!m_pData || !Session())
        return FALSE;
    DeviceData& d = m_pData->m_DeviceData;
    d.DeviceDataId = 0;
    QList<QPair<int, int>> variants;
    const QueryResult result = FindVariants(*Session(), d, Liquid(), variants);
    m_logger.Trace("%s", qPrintable(result.sql));
    if (!result)
    {
        ShowOpenError(QStringLiteral("TQS_DEVICE_VARIANTS"));
        return FALSE;
    }
    d.DeviceDataId = variants.isEmpty() ? 0 : variants.first().first;
    d.TenPercentScale = variants.isEmpty() ? 0 : variants.first().second;
    if (variants.size() > 1)
        ShowMessage(this, Text(IDS_PAGE_DEVICE_SEVERAL_DEVICES), Caption(IDS_PAGE_DEVICE_WARNING),
                    SubstanceUi::kWarningStyle);
    // The standard Alpha-Ru table is looked up by DeviceDataId, so it can be shown only after the
    // id has been set.
    OnStandardData();
    return TRUE;
}

// Warns when the chosen transmitter does not support units used in the current calculation. The
// operating state is index 0 and the reference state index 1; each gets its own paragraph in a
// single message.
void CPageDevice::CheckOutputSignalUnits()
{
    const CalculationData* c = CurrentCalculation();
    if (!c || !m_pDb || Extended())
        return;
    const int signal = m_pData->m_DeviceData.OutputSignalId;
    auto unsupported = [&](int index) {
        const SubstanceData& s = c->Substance[index];
        const struct
        {
            int kind;
            int unit;
            int name;
        } checks[] = {{UNIT_GROUP_TEMPERATURE, s.Temperature.UnitIndex, IDS_PAGE_DEVICE_TEMPERATURE},
                      {UNIT_GROUP_PRESSURE, s.Pressure.UnitIndex, IDS_PAGE_DEVICE_PRESSURE},
                      {UNIT_GROUP_DENSITY, s.Density.UnitIndex, IDS_PAGE_DEVICE_DENSITY},
                      {UNIT_GROUP_VISCOSITY, s.Viscosity.UnitIndex, IDS_PAGE_DEVICE_VISCOSITY},
                      {1, c->Flow[index].MaxFlow.UnitIndex, IDS_PAGE_DEVICE_FLOW}};
        QString names;
        for (const auto& check : checks)
            if (!m_pDb->GetOutputSignalUnits(signal, check.kind, check.unit, 0))
                names += Text(check.name) + QLatin1String(", ");
        // Each name was added with ", " behind it, so "A, B, " becomes "A, B". An empty string is
        // left alone and tells the caller that all units are supported.
        names.chop(names.isEmpty() ? 0 : 2);
        return names;
    };
    QStringList parts;
    const QString operating = unsupported(0);
    if (!operating.isEmpty())
        parts << FillText(Text(IDS_PAGE_DEVICE_OPERATING_UNIT), {operating});
    // A reference state flagged as standard is not checked, so its units can't cause a warning.
    if (!(c->Substance[1].Aggregate & AGGREGATE_STANDARD))
    {
        const QString reference = unsupported(1);
        if (!reference.isEmpty())
            parts << FillText(Text(IDS_PAGE_DEVICE_REFERENCE_UNIT), {reference});
    }
    if (!parts.isEmpty())
        ShowMessage(this, parts.join(QLatin1String("\n\n")), Text(IDS_PAGE_DEVICE_WARNING), SubstanceUi::kWarningStyle);
}

// Applies the state of the standard-data box: enables or locks the float fields and, in standard
// mode, overwrites fields and record with the catalogue values for the present choices. With the
// box off, the values stay as they are. Much of the page calls this after a change, so it has to
// give the same result when repeated.
void CPageDevice::OnStandardData()
{
    TakeChecks();
    const bool editable = !m_bStandardData && !IsReadOnly();
    for (int id : {IDC_ALPHA_RU_TABLE, IDC_FLOAT_DIAMETER, IDC_FLOAT_MASS, IDC_FLOAT_DENSITY, IDC_HORIZONTAL_FLOAT})
        if (QWidget* control = Platform::FindControl(this, id))
            control->setEnabled(editable);
    UpdateTemperatureCorrectionCheck();
    if (!m_pData)
        return;
    DeviceData& d = m_pData->m_DeviceData;
    if (m_bStandardData)
    {
        // Float values depend on shape and material, the table on the device data record. Either
        // can be missing while the choice is still incomplete; the fields then show zero or no
        // table.
        LoadStandardFloatData(d.FloatId, d.FloatMaterialId);
        SelectStandardAlphaRuTable(d.DeviceDataId);
    }
    d.UseStandardData = m_bStandardData;
}

// Shows the catalogue data of a float and copies them into the record. The fields are zeroed
// first, so an unknown float leaves no values of the previous one. A failed query returns before
// the record is written; a float that is merely not found stores the zeros and returns FALSE.
BOOL CPageDevice::LoadStandardFloatData(int floatShape, int floatMaterial)
{
    // Has to come before the boxes are cleared below: it keeps their state in the members, which
    // serve as the values to fall back on.
    TakeChecks();
    for (int id : {IDC_FLOAT_DIAMETER, IDC_FLOAT_MASS, IDC_FLOAT_DENSITY})
        PageDeviceSetEditNumber(this, id, 0);
    for (int id : {IDC_HORIZONTAL_FLOAT, IDC_TEMPERATURE_CORRECTION})
        if (QCheckBox* c = PageDeviceCheck(this, id))
            c->setChecked(false);
    CSession* session = Session();
    if (!session || !m_pData)
        return FALSE;
    FloatData data;
    bool found = false;
    const QueryResult floatResult = ReadFloatData(*session, floatShape, floatMaterial, data, found);
    if (!floatResult)
    {
        m_logger.Error("SQL-Error: %s", qPrintable(floatResult.sql));
        return FALSE;
    }
    if (found)
    {
        PageDeviceSetEditNumber(this, IDC_FLOAT_DIAMETER, data.diameter);
        PageDeviceSetEditNumber(this, IDC_FLOAT_MASS, data.mass);
        PageDeviceSetEditNumber(this, IDC_FLOAT_DENSITY, data.density);
        m_bHorizontalFloat = data.horizontal;
    }
    else
        m_logger.Error("no data found for '%s'", qPrintable(floatResult.sql));
    // Starts from the present setting, which is replaced only if the catalogue has an entry for
    // this shape.
    bool correction = m_bTemperatureCorrection;
    bool extraFound = false;
    const QueryResult extraResult = ReadFloatTemperatureCorrection(*session, floatShape, correction, extraFound);
    if (!extraResult)
    {
        m_logger.Error("SQL-Error: %s", qPrintable(extraResult.sql));
        return FALSE;
    }
    if (extraFound)
        m_bTemperatureCorrection = correction;
    else
        m_logger.Warn("no data found for '%s'", qPrintable(extraResult.sql));
    DeviceData& d = m_pData->m_DeviceData;
    // Read back from the fields, so the record holds the numbers as displayed. getData later
    // compares the same fields with the record and finds no difference caused by formatting.
    d.FloatDensity = PageDeviceEditNumber(this, IDC_FLOAT_DENSITY);
    d.FloatDiameter = PageDeviceEditNumber(this, IDC_FLOAT_DIAMETER);
    d.FloatMass = PageDeviceEditNumber(this, IDC_FLOAT_MASS);
    d.IsFloatHorizontal = m_bHorizontalFloat;
    d.DoTemperatureCorrection = m_bTemperatureCorrection;
    // The boxes were cleared at the start and the members may have changed since; without this,
    // the next TakeChecks would read the cleared boxes.
    ShowChecks();
    return found ? TRUE : FALSE;
}

// Selects the standard table of a device data record and stores its name. If the record has none,
// or the list does not offer it, nothing is selected and the stored name becomes empty. On a
// failed query the record keeps its former name although the selection is gone.
BOOL CPageDevice::SelectStandardAlphaRuTable(int deviceDataId)
{
    TakeChecks();
    QComboBox* list = Platform::FindControl<QComboBox>(this, IDC_ALPHA_RU_TABLE);
    CSession* session = Session();
    if (!list || !session || !m_pData)
        return FALSE;
    list->setCurrentIndex(-1);
    QString table;
    bool found = false;
    if (!ReadAlphaRuTableOf(*session, deviceDataId, table, found))
        return FALSE;
    if (found)
        list->setCurrentIndex(list->findText(table, Qt::MatchFixedString));
    m_pData->m_DeviceData.AlphaRuTable = list->currentIndex() >= 0 ? list->currentText() : QString();
    ShowChecks();
    return found ? TRUE : FALSE;
}

// Empties the shown float data; the record itself is not touched. Unless forced, it leaves data
// entered by the operator alone, so it is effective just in standard mode, where OnStandardData
// can load the values again.
void CPageDevice::ClearUserDefinedData(BOOL force)
{
    if (!m_bStandardData && !force)
        return;
    if (QComboBox* list = Platform::FindControl<QComboBox>(this, IDC_ALPHA_RU_TABLE))
        list->setCurrentIndex(-1);
    for (int id : {IDC_FLOAT_DENSITY, IDC_FLOAT_DIAMETER, IDC_FLOAT_MASS})
        PageDeviceSetEditNumber(this, id, 0);
    m_bHorizontalFloat = FALSE;
    m_bTemperatureCorrection = FALSE;
    for (int id : {IDC_HORIZONTAL_FLOAT, IDC_TEMPERATURE_CORRECTION})
        if (QCheckBox* c = PageDeviceCheck(this, id))
            c->setChecked(false);
}

// The temperature correction is offered for the special float shape alone, and once there is
// program data it also needs extended access. It can be changed only when standard data are off
// and the page is not read-only.
void CPageDevice::UpdateTemperatureCorrectionCheck()
{
    QCheckBox* check = PageDeviceCheck(this, IDC_TEMPERATURE_CORRECTION);
    if (!check)
        return;
    const bool visible = SelectedData(CascadeList(FloatShapeLevel), 0) == kSpecialShapeKey;
    check->setVisible(visible && (!m_pData || Extended()));
    check->setEnabled(visible && !m_bStandardData && !IsReadOnly());
}

void CPageDevice::ShowUserDefinedData(BOOL show)
{
    for (int id : kPageDeviceUserDefined)
        if (QWidget* control = Platform::FindControl(this, id))
            control->setVisible(show);
    // The temperature correction shows only with the special float shape.
    if (show)
        UpdateTemperatureCorrectionCheck();
}

// Rebuilds the damping entries with nothing selected. The automatic entry, key 0, is present just
// in automatic mode, so it can't be picked by hand; 1 stands for with and 2 for without damping.
void CPageDevice::FillDampingList(BOOL automatic)
{
    QComboBox* list = Platform::FindControl<QComboBox>(this, IDC_DAMPING);
    if (!list)
        return;
    list->clear();
    if (automatic)
        SubstanceUi::AddItem(list, Text(IDS_PAGE_DEVICE_DAMPING_AUTO), 0);
    SubstanceUi::AddItem(list, Text(IDS_PAGE_DEVICE_DAMPING_WITH), 1);
    SubstanceUi::AddItem(list, Text(IDS_PAGE_DEVICE_DAMPING_WITHOUT), 2);
    list->setCurrentIndex(-1);
}

// Rebuilding the list drops its selection. Automatic mode selects entry 0 at once, while manual
// mode leaves the list empty until the operator or setData picks 1 or 2.
void CPageDevice::OnAutoDamping()
{
    QCheckBox* check = PageDeviceCheck(this, IDC_AUTO_DAMPING);
    QComboBox* list = Platform::FindControl<QComboBox>(this, IDC_DAMPING);
    if (!check || !list)
        return;
    const bool automatic = check->isChecked();
    list->setEnabled(!automatic);
    FillDampingList(automatic);
    if (automatic)
        SelectData(list, 0);
}

// Shows the stored record. The order matters: values and boxes first, then the read-only state,
// then OnStandardData, which depends on both, and finally the lists from top to bottom. Returns 0
// without program data, otherwise 1, even if some stored choices are not in the lists.
int CPageDevice::setData()
{
    if (!m_pData)
        return 0;
    // Lifted on each call and set again below if it applies, so a lock from a device shown earlier
    // does not stick.
    SetReadOnly(0);
    DeviceData& d = m_pData->m_DeviceData;
    if (QComboBox* list = Platform::FindControl<QComboBox>(this, IDC_ALPHA_RU_TABLE))
        list->setCurrentIndex(list->findText(d.AlphaRuTable, Qt::MatchFixedString));
    m_bStandardData = d.UseStandardData ? TRUE : FALSE;
    m_bHorizontalFloat = d.IsFloatHorizontal ? TRUE : FALSE;
    m_bTemperatureCorrection = d.DoTemperatureCorrection ? TRUE : FALSE;
    PageDeviceSetEditNumber(this, IDC_FLOAT_DENSITY, d.FloatDensity);
    PageDeviceSetEditNumber(this, IDC_FLOAT_DIAMETER, d.FloatDiameter);
    PageDeviceSetEditNumber(this, IDC_FLOAT_MASS, d.FloatMass);
    ShowChecks();
    // The device choice belongs to the whole series: it is edited on the first device and the
    // first calculation only.
    if (m_pData->m_Commission.WriteProtected || m_pData->m_CurrentDevice > 0 || m_pData->m_CurrentCalculation > 0)
        SetReadOnly(1);
    OnStandardData();
    if (QCheckBox* check = PageDeviceCheck(this, IDC_AUTO_DAMPING))
        check->setChecked(!d.DampingManually);
    OnAutoDamping();
    // Comes after OnAutoDamping, which rebuilds the list and would drop a selection made before
    // it.
    SelectData(Platform::FindControl<QComboBox>(this, IDC_DAMPING), d.DampingType);

    // Filling without the handlers: no id is reset and no calculation marked.
    bool complete = SelectStoredType();
    // Runs even when the stored type is not listed, because it also clears the entries left in the
    // six lists from the record shown before.
    FillLevel(ConeSizeLevel);
    for (int l = 0; complete && l < LevelCount; ++l)
    {
        const Level level = static_cast<Level>(l);
        // Stops at the first stored id its list does not offer. If that is the cone, the cone size
        // stays selected, the cone list is filled without a selection and the lists below are
        // empty, while the record keeps its ids.
        complete = SelectData(CascadeList(level), ChoiceId(d, level)) >= 0;
        if (!complete)
            break;
        if (level == FloatShapeLevel)
            UpdateTemperatureCorrectionCheck();
        // The next list is queried from the ids in the record, not from the selection, and must be
        // filled before the following round can select in it.
        if (level + 1 < LevelCount)
            FillLevel(static_cast<Level>(level + 1));
    }
    if (complete)
        FindDeviceVariant();
    else
        // Filling the lists emptied the float's standard data: they show again for the choice made.
        OnStandardData();
    return 1;
}

// Stores float data and damping. The device choice is not collected here, as the handlers wrote it
// into the record when it was made. Returns 0 without program data, otherwise 1.
int CPageDevice::getData()
{
    if (!m_pData)
        return 0;
    TakeChecks();
    DeviceData& d = m_pData->m_DeviceData;
    QComboBox* alphaRu = Platform::FindControl<QComboBox>(this, IDC_ALPHA_RU_TABLE);
    const QString table = alphaRu && alphaRu->currentIndex() >= 0 ? alphaRu->currentText() : QString();
    const double density = PageDeviceEditNumber(this, IDC_FLOAT_DENSITY);
    const double diameter = PageDeviceEditNumber(this, IDC_FLOAT_DIAMETER);
    const double mass = PageDeviceEditNumber(this, IDC_FLOAT_MASS);
    // A change counts from 0.001 upwards. The small allowance catches steps that binary arithmetic
    // puts just below the limit: 7.850 to 7.851 counts, 7.850 to 7.8504 does not.
    auto differs = [](double a, double b) { return std::fabs(a - b) >= 0.001 - 1e-12; };
    // The comparison needs the old values, so it stands before the assignments that overwrite
    // them.
    if (table != d.AlphaRuTable || (m_bHorizontalFloat ? 1 : 0) != (d.IsFloatHorizontal ? 1 : 0) ||
        differs(density, d.FloatDensity) || differs(diameter, d.FloatDiameter) || differs(mass, d.FloatMass))
        m_pData->SetCalculationFlags(1);
    d.AlphaRuTable = table;
    d.UseStandardData = m_bStandardData;
    d.FloatDensity = density;
    d.FloatDiameter = diameter;
    d.FloatMass = mass;
    d.IsFloatHorizontal = m_bHorizontalFloat;
    d.DoTemperatureCorrection = m_bTemperatureCorrection;
    m_pData->ResetFlaggedResults(false);
    QCheckBox* automatic = PageDeviceCheck(this, IDC_AUTO_DAMPING);
    d.DampingManually = automatic && automatic->isChecked() ? 0 : 1;
    QComboBox* damping = Platform::FindControl<QComboBox>(this, IDC_DAMPING);
    if (damping && damping->currentIndex() >= 0)
    {
        d.DampingType = SelectedData(damping);
        d.DampingTypeName = damping->currentText();
    }
    else
    {
        d.DampingType = 0;
        d.DampingTypeName = Text(IDS_PAGE_DEVICE_DAMPING_AUTO);
    }
    return 1;
}

// Marks the stored type in the icon list and tells whether it is there. It does not go through the
// activation handler, so showing a type resets nothing. If several items carry the same id, the
// first becomes the current one.
bool CPageDevice::SelectStoredType()
{
    bool listed = false;
    if (!m_pTypeList || !m_pData)
        return false;
    for (int i = 0; i < m_pTypeList->count(); ++i)
    {
        QListWidgetItem* item = m_pTypeList->item(i);
        const bool selected = item->data(Qt::UserRole).toInt() == m_pData->m_DeviceData.DeviceTypeId;
        item->setSelected(selected);
        if (selected && !listed)
        {
            listed = true;
            m_pTypeList->setCurrentItem(item, QItemSelectionModel::SelectCurrent);
        }
    }
    return listed;
}

// Checks the stored type and the six choices against the entries the lists hold at this moment, so
// the page must be filled for this record first. A choice still at -1 is not found either and
// makes the result FALSE. With reset, entries not found become -1, the record id becomes 0 and the
// calculations are marked; the return value still reports the state found before.
BOOL CPageDevice::ValidateSelection(BOOL reset)
{
    if (!m_pData)
        return FALSE;
    DeviceData& d = m_pData->m_DeviceData;
    BOOL valid = TRUE;
    bool typeListed = false;
    if (m_pTypeList)
        for (int i = 0; i < m_pTypeList->count(); ++i)
            typeListed = typeListed || m_pTypeList->item(i)->data(Qt::UserRole).toInt() == d.DeviceTypeId;
    if (!typeListed)
    {
        valid = FALSE;
        if (reset)
            d.DeviceTypeId = -1;
    }
    for (int l = 0; l < LevelCount; ++l)
    {
        const Level level = static_cast<Level>(l);
        QComboBox* list = CascadeList(level);
        if (list && list->findData(ChoiceId(d, level)) < 0)
        {
            valid = FALSE;
            if (reset)
                ChoiceId(d, level) = -1;
        }
    }
    if (reset && !valid)
    {
        MarkCalculations();
        d.DeviceDataId = 0;
    }
    return valid;
}

// Lets the operator choose a device from the flow ranges of the clicked type and then carries out
// the whole selection for it. Without a current calculation there is no medium to search for, so
// nothing opens.
void CPageDevice::OnDeviceListRightClick(int item)
{
    if (!m_pData || !m_pTypeList || !Session() || item < 0 || item >= m_pTypeList->count() || !CurrentCalculation())
        return;
    const int type = m_pTypeList->item(item)->data(Qt::UserRole).toInt();
    if (type < 1)
    {
        m_logger.Error("wrong deviceTypeId=%d", type);
        return;
    }
    if (type == kSpecialKey)
    {
        m_logger.Debug("not showing flowranges for deviceTypeId=%d", type);
        return;
    }
    CFlowRangeHelperDlg dialog(this);
    dialog.SetProgramDb(m_pDb);
    const int chosen = dialog.ChooseDevice(type, Liquid() ? 1 : 0);
    if (chosen < 1)
    {
        // The click marked the item; without a choice the stored type stays the marked one.
        SelectStoredType();
        return;
    }
    // Indicator and transmitter of the chosen record choose themselves where it decides them.
    const QScopedValueRollback<int> chosenFor(m_namedDevice, chosen);
    // OnDeviceTypeActivated takes the type from the current item, so the clicked row has to become
    // current first. It resets the six choices, which are then filled from the chosen record.
    m_pTypeList->setCurrentRow(item);
    OnDeviceTypeActivated();
    int ids[4];
    bool found = false;
    const QueryResult result = ReadVariantOfDeviceData(*Session(), chosen, ids, found);
    if (!result)
    {
        m_logger.Error("open failed: %s", qPrintable(result.sql));
        return;
    }
    if (!found)
        m_logger.Error("no record: %s", qPrintable(result.sql));
    // ids holds cone size, cone, float shape and material in the order of the levels. Each handler
    // call fills the next list, so the steps can't be swapped; the loop ends at the first level
    // left without a selection, as the lists below it are empty.
    for (int l = ConeSizeLevel; l <= FloatMaterialLevel; ++l)
    {
        QComboBox* list = CascadeList(static_cast<Level>(l));
        if (SelectData(list, ids[l]) >= 0)
            OnLevelSelected(static_cast<Level>(l));
        if (list->currentIndex() < 0)
            break;
    }
}

void CPageDevice::OnEditSpecialTexts()
{
    if (!m_pData)
        return;
    CEditSpecialNamesDlg dialog(this);
    // The dialog gets a pointer to the live record, not a copy, and nothing is copied back here.
    // exec blocks until it closes, so the pointer is used while the page's data are in place.
    dialog.m_pDeviceData = &m_pData->m_DeviceData;
    dialog.exec();
}
