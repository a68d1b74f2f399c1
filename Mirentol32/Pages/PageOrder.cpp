/*
 * Carries the order data of the document to the page's edits and back. setData copies the
 * commission record into the members and DoDataExchange(true) puts them into the controls; getData
 * goes the other way and writes the record once the fields have passed their check. A text change
 * in one of the four key edits runs getData at once, so the page's own filling has to hold
 * m_bNotifyChanges at 0. setData also works out the created and changed lines, which are shown but
 * not read back.
 */
#include "PageOrder.h"

#include "Mirentol32App.h"
#include "Mirentol32Dlg.h"
#include "NumericEdit.h"
#include "ProcessObjects.h"
#include "TqsData.h"
#include "WinAppEx.h"
#include "WinStyles.h"
#include "XMessageBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRegularExpression>

using namespace Controls;
using namespace WinStyle;

namespace
{
constexpr uint32_t kPageOrderEdit = WS_TABSTOP | WS_BORDER;
constexpr uint32_t kPageOrderLabel = WS_GROUP;
// The framework's message for a field that does not hold a whole number.
constexpr int kPageOrderParseIntText = 61712;
// clang-format off
const DialogItem kPageOrderTemplate[] = {
    {"BUTTON", -1, "Auftrag", 7, 4, 301, 92, BS_GROUPBOX, TOP_LEFT, TOP_RIGHT},
    {"STATIC", -1, "Produktionsauftrag / PA Nr.:", 14, 20, 120, 8, kPageOrderLabel},
    {"CNumericEdit", 403, nullptr, 140, 18, 70, 12, kPageOrderEdit},
    {"STATIC", -1, "Projekt / VK Nr.:", 14, 36, 120, 8, kPageOrderLabel},
    {"CNumericEdit", 491, nullptr, 140, 34, 70, 12, kPageOrderEdit},
    {"STATIC", -1, "Position / Pos.Nr.:", 14, 52, 120, 8, kPageOrderLabel},
    {"CNumericEdit", 408, nullptr, 140, 50, 40, 12, kPageOrderEdit},
    {"STATIC", -1, "Jahreskennzahl / Unterpos.Nr.:", 14, 68, 120, 8, kPageOrderLabel},
    {"CNumericEdit", 494, nullptr, 140, 66, 40, 12, kPageOrderEdit},
    {"STATIC", 437, "Änderungsindex:", 188, 68, 60, 8, kPageOrderLabel},
    {"CNumericEdit", 436, nullptr, 250, 66, 40, 12, kPageOrderEdit},
    {"STATIC", -1, "Stückzahl:", 14, 84, 120, 8, kPageOrderLabel},
    {"CNumericEdit", 395, nullptr, 140, 82, 40, 12, kPageOrderEdit | ES_READONLY},
    {"BUTTON", -1, "Besondere Hinweise", 7, 102, 301, 98, BS_GROUPBOX, TOP_LEFT, BOTTOM_RIGHT},
    {"EDIT", 435, nullptr, 14, 116, 287, 78, kPageOrderEdit | ES_MULTILINE | WS_VSCROLL, TOP_LEFT, BOTTOM_RIGHT},
    {"STATIC", 520, "Daten erstellt von:", 7, 210, 80, 8, kPageOrderLabel, BOTTOM_LEFT},
    {"STATIC", 522, nullptr, 90, 210, 218, 8, kPageOrderLabel, BOTTOM_LEFT},
    {"STATIC", 521, "Letzte Änderung von:", 7, 224, 80, 8, kPageOrderLabel, BOTTOM_LEFT},
    {"STATIC", 523, nullptr, 90, 224, 218, 8, kPageOrderLabel, BOTTOM_LEFT},
};
// clang-format on
const QSize kPageOrderSize(315, 241);

// C atoi: leading blanks, a sign and the digits that follow; 0 when no digit comes.
int PageOrderToInt(const QString& text)
{
    static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch match = leading.match(text);
    if (!match.hasMatch())
        return 0;
    // A digit run too long for 64 bits fails the conversion and counts as 0, like text without
    // digits. Text behind the digits is dropped by the match: "12a" gives 12.
    bool ok = false;
    const long long value = match.captured(1).toLongLong(&ok);
    return ok ? static_cast<int>(value) : 0;
}

// The framework's number exchange: the whole text must be a whole number.
bool PageOrderIsWholeNumber(const QString& text)
{
    // Stricter than PageOrderToInt: blanks around the number pass, but text behind the digits or
    // an empty field does not. " 5 " is taken, "5a" and "" are refused.
    static const QRegularExpression whole(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
    return whole.match(text).hasMatch();
}
} // namespace

// The controls have to exist before DeclareMessageMap, which finds the edits by their ids and
// connects them. g_data is the starting document until SetDocument puts another in its place.
CPageOrder::CPageOrder(QWidget* parent)
    : CDialogPage(IDD, parent), m_logger(CTraceLog::GetInstance()->GetLogger("CPageOrder")), m_pData(g_data)
{
    resize(CDialogUnits(font()).ToPixels(kPageOrderSize));
    CreateControls(kPageOrderTemplate);
    // The change index and its label are hidden in the resource.
    for (int id : {437, static_cast<int>(IDC_CHANGE_INDEX)})
        if (QWidget* control = Platform::FindControl(this, id))
            control->hide();
    DeclareMessageMap();
}

CPageOrder::~CPageOrder() = default;

void CPageOrder::DeclareMessageMap()
{
    // textChanged is emitted for setText as well as for typing, so OnOrderKeyChanged depends on
    // m_bNotifyChanges to tell the two apart.
    for (int id : {IDC_PA_NO, IDC_VK_NO, IDC_POSITION, IDC_YEAR})
        if (auto* edit = Platform::FindControl<QLineEdit>(this, id))
            connect(edit, &QLineEdit::textChanged, this, [this] { OnOrderKeyChanged(); });
}

bool CPageOrder::OnInitDialog()
{
    CDialogPage::OnInitDialog();
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(IDD, this);
    // Typing rules by control: numeric switches the edit to numbers, allowed gives its permitted
    // characters, and a null there sets no such list.
    const struct
    {
        int id;
        int maxLength;
        bool numeric;
        const char* allowed;
    } rules[] = {{IDC_PA_NO, 9, false, nullptr},     {IDC_VK_NO, 9, false, VkNoCharacters},
                 {IDC_POSITION, 4, true, nullptr},   {IDC_YEAR, 1, true, nullptr},
                 {IDC_CHANGE_INDEX, 1, true, nullptr}, {IDC_DEVICE_COUNT, 0, true, nullptr}};
    for (const auto& rule : rules)
        if (auto* edit = Platform::FindControl<CNumericEdit>(this, rule.id))
        {
            if (rule.numeric)
                edit->SetNumeric(true);
            if (rule.allowed)
                edit->SetAllowedChars(QString::fromLatin1(rule.allowed));
            // The limit holds for typing only: a longer value of the document is shown whole.
            edit->SetTypingLimit({rule.maxLength, {}});
        }
    // Tab moves on to the next control instead of typing a tab into the remarks.
    if (auto* remarks = Platform::FindControl<QPlainTextEdit>(this, IDC_REMARKS))
        remarks->setTabChangesFocus(true);
    SetDialogKeys(this, EnterActsAsTab | SwallowEscape);
    return true;
}

QString CPageOrder::RevisionLine(const QString& user, const QDateTime& date)
{
    QString line = user;
    // Midnight of 30.12.1899 is the zero of the OLE date count. The time is compared too, so
    // another time on that day would still be shown.
    const bool zeroDate = date.isValid() && date.date() == QDate(1899, 12, 30) && date.time() == QTime(0, 0);
    if (date.isValid() && !date.isNull() && !zeroDate)
    {
        // The revision dates are wall-clock times: shown as they were read off the clock.
        line += QStringLiteral(" / ") +
                QLocale::system().toString(QDateTime(date.date(), date.time()), QLocale::ShortFormat);
    }
    return line;
}

int CPageOrder::setData()
{
    // Unlocks the page first, because a write-protected document shown before may have left it
    // locked; the lock is set again below when this document needs it.
    SetReadOnly(0);
    if (!m_pData)
        return 0;
    const CommissionData& order = m_pData->m_Commission;
    m_strPaNo = order.PaNo;
    m_strVkNo = order.VkNo;
    m_nPosition = order.PositionNo;
    m_nYearIdx = order.YearIdx;
    m_nChangeIndex = order.RevisionIndex;
    // Counted from the device list, not from a stored number, so it follows the document's
    // devices.
    m_nDeviceCount = static_cast<int>(m_pData->m_Devices.size());
    m_strRemarks = order.Remarks;

    const RevisionEntry first = m_pData->GetFirstRevision();
    SetDlgItemText(this, IDC_CREATED, RevisionLine(first.User, first.Date));
    QString lastUser = m_pData->GetLastRevisionUser();
    QDateTime lastDate = m_pData->GetLastRevision().Date;
    bool recalculation = false;
    for (const CalculationData& calculation : std::as_const(m_pData->m_Calculations))
        recalculation = recalculation || calculation.NeedsRecalculation;
    // While a calculation is still to be redone, the changed line shows the present user and time
    // in place of the last revision. This is display only: no revision is added to the document
    // here.
    if (recalculation)
    {
        lastUser = m_pData->m_UserName;
        const QDateTime now = QDateTime::currentDateTime();
        lastDate = RevisionDate(now.date(), now.time());
    }
    SetDlgItemText(this, IDC_CHANGED, RevisionLine(lastUser, lastDate));

    if (order.WriteProtected)
        SetReadOnly(1);
    // The number of devices is only shown: the device series dialog changes it.
    if (auto* count = Platform::FindControl<QLineEdit>(this, IDC_DEVICE_COUNT))
        count->setReadOnly(true);
    return DoDataExchange(true) ? 1 : 0;
}

int CPageOrder::getData()
{
    // When the check of a field fails, the document keeps its former order data, since nothing has
    // been written yet.
    if (!m_pData || !DoDataExchange(false))
        return 0;
    // The device count is left out, because setData takes it from the device list.
    CommissionData& order = m_pData->m_Commission;
    order.PaNo = m_strPaNo;
    order.VkNo = m_strVkNo;
    // Typed values fit these types: four digits reach at most 9999 in 16 bits, one digit at most 9
    // in 8 bits.
    order.PositionNo = static_cast<uint16_t>(m_nPosition);
    order.YearIdx = static_cast<uint8_t>(m_nYearIdx);
    order.RevisionIndex = static_cast<uint16_t>(m_nChangeIndex);
    order.Remarks = m_strRemarks;
    return 1;
}

bool CPageOrder::DoDataExchange(bool toControls)
{
    // With the notification on, the first changed edit would run getData by way of textChanged,
    // and the members not yet shown would be overwritten with the old texts of their edits.
    m_bNotifyChanges = 0;
    bool ok = true;
    auto* remarks = Platform::FindControl<QPlainTextEdit>(this, IDC_REMARKS);
    if (toControls)
    {
        SetDlgItemText(this, IDC_PA_NO, m_strPaNo);
        SetDlgItemText(this, IDC_VK_NO, m_strVkNo);
        // Filled up to four places: 7 is shown as 0007, and reading it back gives 7 because the
        // digits are taken as decimal.
        SetDlgItemText(this, IDC_POSITION, QString::asprintf("%04d", m_nPosition));
        SetDlgItemText(this, IDC_YEAR, QString::asprintf("%01d", m_nYearIdx & 0xFF));
        SetDlgItemText(this, IDC_CHANGE_INDEX, QString::number(m_nChangeIndex));
        SetDlgItemText(this, IDC_DEVICE_COUNT, QString::number(m_nDeviceCount));
        if (remarks)
            remarks->setPlainText(m_strRemarks);
    }
    else
    {
        // The numbers are checked first, in the order of the controls, so that nothing is taken
        // from a page that cannot be left.
        for (int id : {IDC_CHANGE_INDEX, IDC_DEVICE_COUNT})
            if (ok && !PageOrderIsWholeNumber(GetDlgItemText(this, id)))
            {
                // Also ends the checking, so a page with two bad fields brings one message and the
                // focus goes to the first of them.
                ok = false;
                if (QWidget* edit = Platform::FindControl(this, id))
                    edit->setFocus();
                const QString text = GetAppEx() ? GetAppEx()->GetString(kPageOrderParseIntText) : QString();
                XMessageBox(this, text.isEmpty() ? QStringLiteral("Bitte geben Sie eine ganze Zahl ein.") : text,
                            QString(), MB_OK | MB_ICONEXCLAMATION);
            }
        if (ok)
        {
            m_strPaNo = GetDlgItemText(this, IDC_PA_NO);
            m_strVkNo = GetDlgItemText(this, IDC_VK_NO);
            // Position and year are not part of the check above: an empty edit is read as 0,
            // without a message.
            m_nPosition = PageOrderToInt(GetDlgItemText(this, IDC_POSITION));
            m_nYearIdx = PageOrderToInt(GetDlgItemText(this, IDC_YEAR));
            m_nChangeIndex = static_cast<uint32_t>(PageOrderToInt(GetDlgItemText(this, IDC_CHANGE_INDEX)));
            m_nDeviceCount = PageOrderToInt(GetDlgItemText(this, IDC_DEVICE_COUNT));
            if (remarks)
                m_strRemarks = remarks->toPlainText();
        }
    }
    // Reached on success and on failure alike; a return placed before it would leave later typing
    // without effect.
    m_bNotifyChanges = 1;
    return ok;
}

void CPageOrder::OnOrderKeyChanged()
{
    if (!m_bNotifyChanges)
        return;
    // Takes the whole page over, not just the changed edit, and does so before the display update
    // is posted, which is to show the new key.
    getData();
    if (CMirentol32App* app = GetMirentol32App(); app && app->m_pMainDlg)
        app->m_pMainDlg->PostDeviceDisplayUpdate();
}
