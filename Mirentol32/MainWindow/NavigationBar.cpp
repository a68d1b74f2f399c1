/*
 * Changes the document's current device or loads a neighbouring order, then redraws the bar from
 * the document. The arrow buttons, the typed number and the series dialog meet in SelectDevice,
 * which has the main window store the open page, sets g_data->m_CurrentDevice and has the page
 * filled again. It does not write the display itself: it posts UpdateDeviceDisplay, and
 * OnUpdateDeviceDisplay reads g_data anew when that message arrives. A record step searches the
 * production database from the document's own key and passes the key it finds to the application
 * for loading.
 */
#include "NavigationBar.h"

#include "MessageVocabulary.h"
#include "Mirentol32App.h"
#include "Mirentol32Dlg.h"
#include "ProcessObjects.h"
#include "Resource.h"

#include "DialogTemplate.h"
#include "EditDeviceSeriesDlg.h"
#include "PageMessages.h"
#include "ProgramSettings.h"
#include "TqsData.h"
#include "TqsProductionDb.h"
#include "WinStyles.h"
#include "XMessageBox.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace
{
using namespace WinStyle;
using Controls::BOTTOM_LEFT;
using Controls::BOTTOM_RIGHT;
using Controls::TOP_LEFT;
using Controls::TOP_RIGHT;

constexpr int IDS_NAVIGATION_NO_SERIES = 53;       // no device series yet: how to make one
constexpr int IDS_NAVIGATION_NO_SCALE_FILE = 220;  // choose a scale definition file first
constexpr uint32_t kNavigationEtchedLine = 0x10;   // SS_ETCHEDHORZ

// Dialog 303: 394 x 22 dialog units, "MS Shell Dlg" 8.
constexpr int kNavigationBarWidthDu = 394;
constexpr int kNavigationBarHeightDu = 22;
// Each row gives x, y, width and height in dialog units. The last button ends at 374 + 18 = 392,
// inside the bar's 394. The etched lines have a left and a right anchor, so they stretch with the
// bar. The slash has the id -1 because nothing looks it up.
const Controls::DialogItem kNavigationBarControls[] = {
    {"STATIC", CNavigationBar::IDC_TOP_LINE, nullptr, 1, 1, 392, 1, kNavigationEtchedLine, TOP_LEFT, TOP_RIGHT},
    {"BUTTON", CNavigationBar::IDC_PREVIOUS_DEVICE, "<", 1, 3, 18, 14, WS_TABSTOP},
    {"EDIT", CNavigationBar::IDC_DEVICE_NUMBER, nullptr, 21, 4, 24, 12, WS_TABSTOP | WS_BORDER | ES_RIGHT | ES_NUMBER},
    {"STATIC", -1, "/", 47, 4, 4, 12, 0},
    {"BUTTON", CNavigationBar::IDC_DEVICE_COUNT, "1", 51, 3, 21, 14, WS_TABSTOP},
    {"BUTTON", CNavigationBar::IDC_NEXT_DEVICE, ">", 81, 3, 18, 14, WS_TABSTOP},
    {"STATIC", CNavigationBar::IDC_RECORD_TEXT, nullptr, 105, 4, 240, 12, SS_RIGHT},
    {"BUTTON", CNavigationBar::IDC_PREVIOUS_RECORD, "<", 349, 3, 18, 14, WS_TABSTOP},
    {"BUTTON", CNavigationBar::IDC_NEXT_RECORD, ">", 374, 3, 18, 14, WS_TABSTOP},
    {"STATIC", CNavigationBar::IDC_BOTTOM_LINE, nullptr, 1, 19, 392, 1, kNavigationEtchedLine, BOTTOM_LEFT,
     BOTTOM_RIGHT},
};

QString NavigationText(int id) { return GetAppEx() ? GetAppEx()->GetString(id) : QString(); }

// Without an application object the box still appears, with no parent and no title, and
// NavigationText gives an empty text when GetAppEx() is null too.
uint32_t NavigationMessageBox(int textId, uint32_t style)
{
    if (CMirentol32App* app = GetMirentol32App())
        return app->AppMessageBox(textId, style);
    return XMessageBox(nullptr, NavigationText(textId), QString(), style);
}

// Compares with '0' to '9' instead of asking QChar::isDigit, so digits of other scripts are
// refused. An empty text passes, since no character breaks the rule.
bool IsDigitsOnly(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}
} // namespace

CNavigationBar::CNavigationBar(CMirentol32Dlg* mainDlg, QWidget* parent)
    : CDialogPage(IDD, parent),
      m_logger(CTraceLog::GetInstance()->GetLogger("CNavigationBar", LOG_PARENT)),
      m_pMainDlg(mainDlg)
{
    // The font has to be settled before the resize: dialog units are measured in the font's
    // character size, so another font gives the bar another pixel size.
    QFont templateFont = font();
    templateFont.setFamilies({QStringLiteral("MS Shell Dlg"), templateFont.family()});
    templateFont.setPointSize(8);
    setFont(templateFont);
    resize(Controls::CDialogUnits(templateFont).ToPixels(QSize(kNavigationBarWidthDu, kNavigationBarHeightDu)));
    CreateControls(kNavigationBarControls);
    // The pattern also accepts an empty field. QLineEdit sends editingFinished only for acceptable
    // text, so clearing the number and leaving the field still reaches OnDeviceNumberKillFocus.
    if (auto* number = Controls::GetDlgItem<QLineEdit>(this, IDC_DEVICE_NUMBER))
        number->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), number));
    m_btnNextDevice = Controls::GetDlgItem<QPushButton>(this, IDC_NEXT_DEVICE);
    Controls::SetDialogKeys(this, Controls::EnterActsAsTab | Controls::SwallowEscape);
    // Must come after CreateControls: the connections look the controls up by id, and a control
    // that does not exist yet would be passed over without a message.
    DeclareNavigationMessageMap();
}

CNavigationBar::~CNavigationBar() = default;

void CNavigationBar::DeclareNavigationMessageMap()
{
    const struct
    {
        int id;
        void (CNavigationBar::*handler)();
    } buttons[] = {{IDC_PREVIOUS_DEVICE, &CNavigationBar::OnPreviousDevice},
                   {IDC_NEXT_DEVICE, &CNavigationBar::OnNextDevice},
                   {IDC_DEVICE_COUNT, &CNavigationBar::OnEditDeviceSeries},
                   {IDC_PREVIOUS_RECORD, &CNavigationBar::OnPreviousRecord},
                   {IDC_NEXT_RECORD, &CNavigationBar::OnNextRecord}};
    // The handler pointer is copied into the lambda because the table is local to this method and
    // gone when a button is clicked.
    for (const auto& b : buttons)
        if (auto* button = Controls::GetDlgItem<QPushButton>(this, b.id))
            connect(button, &QPushButton::clicked, this, [this, handler = b.handler] { (this->*handler)(); });
    if (auto* number = Controls::GetDlgItem<QLineEdit>(this, IDC_DEVICE_NUMBER))
        connect(number, &QLineEdit::editingFinished, this, [this] { OnDeviceNumberKillFocus(); });
    m_messageMap.On(MessageId(MirentolMessage::UpdateDeviceDisplay),
                    [this](WPARAM w, LPARAM l) { return OnUpdateDeviceDisplay(w, l); });
}

bool CNavigationBar::OnInitDialog()
{
    // The etched lines follow the bar's width (anchored in the control table); the other controls
    // keep their places.
    OnUpdateDeviceDisplay(0, 0);
    return true;
}

// An index equal to the current one is accepted: it returns 1, stores and refills the page and
// refreshes the bar, but sends no DataNew. OnEditDeviceSeries relies on this after the series has
// changed.
int CNavigationBar::SelectDevice(int index, int showMessages)
{
    if (!g_data)
        return 0;
    const int current = g_data->m_CurrentDevice;
    if (index < 0 || index >= g_data->m_Devices.size())
    {
        // The hint belongs to a series of one device. With three devices, ">" on the last one asks
        // for index 3 and returns 0 without a box.
        if (g_data->m_Devices.size() == 1 && showMessages)
            NavigationMessageBox(IDS_NAVIGATION_NO_SERIES, MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    if (m_bSelectingDevice)
        return 0;
    // No return may be placed between here and the reset at the end, or the bar would ignore
    // device changes from then on.
    m_bSelectingDevice = 1;

    // The page shown keeps what was entered for the device that was current.
    if (m_pMainDlg)
        m_pMainDlg->UpdatePageData(0, nullptr);
    int result = 1;
    // Checked after the page has been stored, so a scale file entered a moment ago already counts.
    // The rule holds for leaving the first device while the scale page is open; on other pages the
    // change goes through.
    if (current == 0 && index != 0 && g_data->m_Devices[0].Scale.ScaleDefinitionFile.isEmpty() && m_pMainDlg &&
        m_pMainDlg->GetActivePage() == &m_pMainDlg->m_pageScale)
    {
        if (showMessages)
            NavigationMessageBox(IDS_NAVIGATION_NO_SCALE_FILE, MB_OK | MB_ICONINFORMATION);
        result = 0;
    }
    else
    {
        g_data->m_CurrentDevice = index;
    }
    // Compares with the device noted at the start, so a refused change or a repeated choice does
    // not announce new data.
    if (m_pMainDlg && g_data->m_CurrentDevice != current)
        Platform::PostMessage(&m_pMainDlg->m_pageTransmitter, PageMessage::DataNew(), 1, 0);
    // Also runs after a refusal, so the page again shows what the document holds.
    if (m_pMainDlg)
        m_pMainDlg->UpdatePageData(1, nullptr);
    // Posted after a refusal as well: a typed number that was not accepted is replaced by that of
    // the device still current.
    Platform::PostMessage(this, MessageId(MirentolMessage::UpdateDeviceDisplay), 0, 0);
    m_bSelectingDevice = 0;
    return result;
}

void CNavigationBar::OnPreviousDevice()
{
    if (g_data)
        SelectDevice(g_data->m_CurrentDevice - 1, 1);
}

void CNavigationBar::OnNextDevice()
{
    if (g_data)
        SelectDevice(g_data->m_CurrentDevice + 1, 1);
}

void CNavigationBar::OnDeviceNumberKillFocus()
{
    if (!g_data || g_data->m_Devices.isEmpty())
        return;
    // Text that is no number reads as 0.
    const int typed = Controls::GetDlgItemText(this, IDC_DEVICE_NUMBER).trimmed().toInt();
    // Turns the one-based number into an index inside the series. With three devices, 7 becomes
    // index 2, while 0 or an empty field gives -1 and so index 0. The empty series was ruled out
    // above, because std::clamp needs an upper bound not below the lower one.
    const int index = std::clamp(typed - 1, 0, static_cast<int>(g_data->m_Devices.size()) - 1);
    if (index != g_data->m_CurrentDevice)
        SelectDevice(index, 1);
}

void CNavigationBar::OnEditDeviceSeries()
{
    if (!g_data || !RunDeviceSeriesDialog())
        return;
    int index = g_data->m_CurrentDevice;
    // The dialog may have shortened the series below the current index; the first device is then
    // taken.
    if (index < 0 || index >= g_data->m_Devices.size())
        index = 0;
    SelectDevice(index, 1);
}

int CNavigationBar::RunDeviceSeriesDialog()
{
    CEditDeviceSeriesDlg dialog(this);
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

LRESULT CNavigationBar::OnUpdateDeviceDisplay(WPARAM, LPARAM)
{
    if (!g_data)
        return 0;
    const int current = g_data->m_CurrentDevice;
    Controls::SetDlgItemText(this, IDC_DEVICE_COUNT, QString::number(g_data->m_Devices.size()));
    Controls::SetDlgItemText(this, IDC_DEVICE_NUMBER, QString::number(current + 1));
    const QString serial =
        current >= 0 && current < g_data->m_Devices.size() ? g_data->m_Devices[current].LifetimeSerialNo : QString();
    // The position is padded to four places with zeros, so 10 appears as 0010. The serial number
    // stays empty when the current index lies outside the series.
    const QString record = QStringLiteral("%1 (Rev. %2)    %3/%4    %5")
                               .arg(g_data->GetDeviceCommissionNo(current + 1))
                               .arg(g_data->m_Commission.Revision)
                               .arg(g_data->m_Commission.VkNo)
                               .arg(g_data->m_Commission.PositionNo, 4, 10, QLatin1Char('0'))
                               .arg(serial);
    Controls::SetDlgItemText(this, IDC_RECORD_TEXT, record);
    return 0;
}

void CNavigationBar::EnableRecordNavigation(int mayRead)
{
    // Visibility follows the setting and enabling follows the read right, so a user without the
    // right sees grey buttons. The setting is read at each call; a change to it shows after the
    // next one.
    const bool shown = g_settings && g_settings->m_general.EnableDatabaseNavigation;
    for (int id : {IDC_PREVIOUS_RECORD, IDC_NEXT_RECORD})
        if (QWidget* button = Platform::FindControl(this, id))
        {
            button->setVisible(shown);
            button->setEnabled(mayRead != 0);
        }
}

int CNavigationBar::FindLoadableOrder(CTqsProductionDb& db, TqsOrderKey& key, int direction, const QString& userName)
{
    // FindAdjacentOrder moves the key itself, so each pass goes on from the revision just looked
    // at. A skipped one needs no extra step, and the loop ends when there is no further neighbour.
    while (db.FindAdjacentOrder(key, direction))
    {
        if (!IsDigitsOnly(key.KOMN))
            continue;
        // Set afresh for each revision, so a holder reported for one is not taken for the user at
        // the next.
        QString holder = userName;
        QString computer;
        QDateTime since;
        if (db.GetRecordLock(key, holder, computer, since) == 1)
            continue;
        return 1;
    }
    return 0;
}

int CNavigationBar::NavigateRecord(int direction)
{
    if (!g_data)
        return 0;
    CMirentol32App* app = GetMirentol32App();
    if (!app)
        return 0;
    // Looked up on the worker: rights read, tables checked, a failure told by the box of the
    // production database.
    TqsOrderKey key = CTqsProductionDb::MakeOrderKey(*g_data);
    // Copied here so that the search works on its own key and user name and does not touch the
    // document.
    const QString user = g_data->m_UserName;
    int found = 0;
    CMirentol32App::DatabaseWorkNote note =
        CMirentol32App::ReadNote(IDS_DB_READING, QStringLiteral("the record step from ") + CTqsProductionDb::DescribeKey(key, 1));
    note.notDone = IDS_RECORD_NOT_STEPPED;
    // The lambda writes key and found by reference and both are read right after the call, so the
    // work has to be finished when OpenProductionDb returns. found stays 0 when the database
    // opened but no order qualified.
    if (!app->OpenProductionDb(note, 1, 1, 1, [&](CTqsProductionDb& db) { found = FindLoadableOrder(db, key, direction, user); }) ||
        !found)
        return 0;
    return LoadRecord(key);
}

int CNavigationBar::LoadRecord(const TqsOrderKey& key)
{
    // Under its lock; the main window follows the loaded record.
    CMirentol32App* app = GetMirentol32App();
    return app && app->LoadRecord(key, 1) ? 1 : 0;
}
