/*
 * Hosts the pages of a transmitter module beside a vertical tool bar and carries data between the
 * transmitter, those pages and the document. The protocol page reports the loading and unloading
 * of a module by messages; each time the bar is rebuilt, and its button list m_buttons then serves
 * as the register of pages for layout, broadcasts and commands. Clicks and posted page commands
 * meet in OnCommand, which either runs a transfer or changes the page through ShowPage. A page
 * change is a Leave message that the old page can refuse, followed by an Enter message to the new
 * one. After a transfer the open thread dialogs are told of it.
 */
#include "PageTransmitter.h"

#include "DoubleFormat.h"
#include "MainWindowMessages.h"
#include "MainWindowPages.h"
#include "MessageBeep.h"
#include "MessageVocabulary.h"
#include "Mirentol32App.h"
#include "Mirentol32Dlg.h"
#include "PageMessages.h"
#include "PartnerEdition.h"
#include "ProgramSettings.h"
#include "SubstanceDb.h"
#include "Resource.h"
#include "Tqs32Db.h"
#include "ProcessObjects.h"
#include "ProgramEnvironment.h"
#include "ThreadDialog.h"
#include "TqsData.h"
#include "TqsProductionDb.h"
#include "TransmitterHartModule.h"
#include "TransmitterPageIcons.h"
#include "TransmitterTransfer.h"
#include "TransmitterValueConversion.h"
#include "WinAppEx.h"
#include "XMessageBox.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QToolButton>

#include <algorithm>

namespace
{
// Ids handed to ProgramText. Several of the texts carry placeholders (%d, %s or words such as
// CURRENT_MODULE) that the callers below replace, so a changed text must keep them and, where one
// kind occurs twice, their order.
enum PageTransmitterText
{
    IDS_PT_PROGRAM_NAME = 63,
    IDS_PT_ERROR = 92,
    IDS_PT_INFORMATION = 141,
    IDS_PT_CONFIRMATION = 76,
    IDS_PT_POLLED_VALUE = 140,
    IDS_PT_NO_DEVICE = 162,
    IDS_PT_INIT = 257,
    IDS_PT_READ = 258,
    IDS_PT_WRITE = 259,
    IDS_PT_PROTOCOL = 270,
    IDS_PT_TO_TRANSMITTER = 305,
    IDS_PT_TO_DOCUMENT = 306,
    IDS_PT_NOT_SUPPORTED = 309,
    IDS_PT_TRANSFER_CAPTION = 250,
    IDS_PT_OFFER_WRITE = 251,
    IDS_PT_OFFER_READ_BACK = 252,
    IDS_PT_NEXT_DEVICE = 238,
    IDS_PT_EXCHANGE_ERROR = 307,
    IDS_PT_NOT_CALCULATED = 316,
    IDS_PT_COPIED = 332,
    IDS_PT_SEND_CAPTION = 333,
    IDS_PT_NO_TRANSMITTER_DATA = 308,
    IDS_PT_CONVERT_NOTHING = 418,
    IDS_PT_CONVERT_CAPTION = 419,
    IDS_PT_CONVERT_CHOOSE = 420,
    IDS_PT_CONVERT_ONE = 421,
    IDS_PT_NO_TABLE = 4820,
    IDS_PT_TABLE_NOT_FITTING = 4823
};
// In dialog units, not pixels; the constructor converts it with the template font.
const QSize kPageTransmitterSize(635, 303);
// ShowPage's leave when the window goes with the program: the module's page is left with flag 2
// and 4 ("the program is leaving": nobody can answer a question of the page any more).
constexpr int kLeaveForGood = 2;
constexpr LPARAM kLeaveForGoodFlags = 2 | 4;
} // namespace

CPageTransmitter::CPageTransmitter(QWidget* parent)
    : CDialogPage(IDD, parent), m_logger(CTraceLog::GetInstance()->GetLogger("CPageTransmitter")), m_pData(g_data),
      m_protocolPage(this), m_toolbar(this)
{
    // This font only serves to measure the dialog units; it is not set on the page itself.
    QFont templateFont = font();
    templateFont.setFamilies({QStringLiteral("MS Shell Dlg"), templateFont.family()});
    templateFont.setPointSize(8);
    resize(Controls::CDialogUnits(templateFont).ToPixels(kPageTransmitterSize));
    m_protocolPage.SetChildWindow();
    m_protocolPage.hide();
    Platform::SetControlId(&m_toolbar, IDC_TRANSMITTER_TOOLBAR);
    DeclareMessageMap();
}

CPageTransmitter::~CPageTransmitter()
{
    // The module's pages are left for good (the program is leaving: a page asks for nothing any
    // more), then the protocol page unloads the module while this page and its tool bar still exist.
    ShowPage(nullptr, kLeaveForGood);
    m_protocolPage.Shutdown();
}

void CPageTransmitter::SetDocument(CTqsData* data)
{
    // The protocol page keeps a document pointer of its own, so both must change together; setting
    // m_pData alone would leave it on the previous document.
    m_pData = data;
    m_protocolPage.SetDocument(data);
}

void CPageTransmitter::DeclareMessageMap()
{
    // Tool bar clicks arrive here as a signal, while commands posted by the page itself arrive as
    // PageCommand messages further down; both end in OnCommand.
    connect(&m_toolbar, &CDynamicToolBar::CommandClicked, this, [this](int id) { OnCommand(static_cast<UINT>(id)); });
    m_messageMap.On(CPageTransmitterProtocol::WM_MODULE_LOADED, [this](WPARAM w, LPARAM l) {
        BuildToolBar(reinterpret_cast<CTransmitterHartModule*>(l), static_cast<int>(w));
        return LRESULT(0);
    });
    m_messageMap.On(CPageTransmitterProtocol::WM_MODULE_UNLOADING, [this](WPARAM, LPARAM) {
        // The module's pages are about to be destroyed.
        if (m_pCurrentPage != &m_protocolPage)
            m_pCurrentPage = nullptr;
        // What was read belonged to the module that is going, so the mark of a successful read
        // ends with it.
        m_readSinceLoad = FALSE;
        // Rebuilding without a module drops the buttons that point to its pages. LayoutPages and
        // SendToAllPages take their pages from those buttons and so can no longer reach a
        // destroyed one.
        BuildToolBar(nullptr, m_protocol);
        return LRESULT(0);
    });
    m_messageMap.On(MessageId(MirentolMessage::HartDeviceLost), [this](WPARAM, LPARAM) {
        SendStatus(Text(IDS_PT_NO_DEVICE).replace(QStringLiteral("%d"),
                                                  QString::number(m_protocolPage.m_hartComm.m_portNumber)),
                   false);
        EnableReadWrite(FALSE);
        Controls::MessageBeep(MB_ICONHAND); // "DeviceDisconnect"
        return LRESULT(0);
    });
    m_messageMap.On(MessageId(MirentolMessage::HartDeviceReconnect), [this](WPARAM w, LPARAM) {
        // The link starts again at the address the polling thread found, without waiting and reading.
        Platform::SendMessage(&m_protocolPage, MessageId(MirentolMessage::InitHartComm), w, 0x10000);
        return LRESULT(0);
    });
    m_messageMap.On(MessageId(MirentolMessage::HartTimerDataAvailable), [this](WPARAM w, LPARAM l) {
        // The two values travel as signed 32-bit numbers inside wider message parameters.
        // Narrowing to int32_t first brings a negative one back: 0xFFFFFC18 becomes -1000 again
        // instead of 4294966296.
        SendStatus(PolledValueText(static_cast<int>(static_cast<int32_t>(w)), static_cast<int>(static_cast<int32_t>(l))),
                   true);
        return LRESULT(0);
    });
    m_messageMap.On(MessageId(MirentolMessage::HartDeviceWrongModule), [this](WPARAM w, LPARAM) {
        // Both placeholders are %d, so order matters: the first alone takes the number from the
        // message, then what is left takes the port number.
        QString text = Text(IDS_PT_NOT_SUPPORTED);
        text.replace(text.indexOf(QStringLiteral("%d")), 2, QString::number(static_cast<int>(w)));
        text.replace(QStringLiteral("%d"), QString::number(m_protocolPage.m_hartComm.m_portNumber));
        SendStatus(text, false);
        return LRESULT(0);
    });
    m_messageMap.On(MessageId(MirentolMessage::HartCommandHolderSetElement),
                    [this](WPARAM w, LPARAM l) { return OnSetElement(w, l); });
    m_messageMap.On(MainWindowMessage::PageCommand(), [this](WPARAM w, LPARAM) {
        OnCommand(static_cast<UINT>(w));
        return LRESULT(TRUE);
    });
}

bool CPageTransmitter::OnInitDialog()
{
    CDialogPage::OnInitDialog();
    // The protocol page is created before the first BuildToolBar, which already gives it its place
    // through LayoutPages.
    m_protocolPage.Create();
    m_toolbar.SetBitmapSize(QSize(32, 16));
    m_toolbar.SetExtendedStyle(CDynamicToolBar::TBSTYLE_EX_DRAWDDARROWS);
    m_toolbar.show();
    // Without a module the bar holds the protocol button alone.
    BuildToolBar(nullptr, 0);
    return true;
}

void CPageTransmitter::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter move the focus to the next field, and Escape is swallowed; neither reaches
    // the base class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
    {
        focusNextChild();
        return;
    }
    if (event->key() == Qt::Key_Escape)
        return;
    CDialogPage::keyPressEvent(event);
}

void CPageTransmitter::resizeEvent(QResizeEvent* event)
{
    CDialogPage::resizeEvent(event);
    LayoutPages();
}

QString CPageTransmitter::Text(int id) const { return ProgramText(id); }

bool CPageTransmitter::IsEnding() { return g_bSystemShutdown != 0; }

QString CPageTransmitter::Caption(int kindId) const
{
    return Text(IDS_PT_PROGRAM_NAME) + QStringLiteral(": ") + Text(kindId);
}

void CPageTransmitter::SendStatus(const QString& text, bool append)
{
    m_protocolPage.SendStatusText(text, append);
}

// Builds the status text from a value and a current given in thousandths: 12345 and 4000 give
// "12.345" and "4.000". Values strictly between -1 and 1 go through FormatSignificantPoint instead
// of fixed decimals. Two zeros give an empty text.
QString CPageTransmitter::PolledValueText(int value, int current)
{
    if (value == 0 && current == 0)
        return QString();
    const double v = value / 1000.0;
    const double i = current / 1000.0;
    const QString valueText = v > -1.0 && v < 1.0 ? FormatSignificantPoint(v, 3, false) : QString::asprintf("%.3f", v);
    QString text = ProgramText(IDS_PT_POLLED_VALUE);
    // Only the first %s is replaced here, so that the second is still there for the current.
    if (const int first = text.indexOf(QStringLiteral("%s")); first >= 0)
        text.replace(first, 2, valueText);
    return text.replace(QStringLiteral("%s"), QString::asprintf("%.3f", i));
}

// Cuts the model name out of a device type: "TRANSMITTER-HART-TavorDX 2" gives "TavorDX", the part
// between the prefix and the first blank. A type without the prefix gives an empty string, which
// matches no model in OfferConversion.
QString CPageTransmitter::ReadModel(const QString& deviceType)
{
    const QString prefix = QStringLiteral("TRANSMITTER-HART-");
    if (!deviceType.startsWith(prefix))
        return QString();
    return deviceType.mid(prefix.size()).section(QLatin1Char(' '), 0, 0);
}

// ---- Tool bar and pages -----------------------------------------------------------------------------

void CPageTransmitter::BuildToolBar(CTransmitterHartModule* module, int protocol)
{
    // The list is filled anew from the protocol button on, so nothing of a previous module stays
    // in it.
    m_buttons.clear();
    m_protocol = protocol;
    // Command buttons get a null page. DistinctPages skips them, and OnCommand handles their ids
    // in its switch before it searches the list for a page.
    auto add = [this](CDialogPage* page, int id, int icon, const QString& caption, bool group, bool separator) {
        DynamicToolBarButton b;
        b.pData = page;
        b.nCommandId = id;
        b.strText = caption;
        b.hIcon = TransmitterPageIcons::Icon(icon);
        b.strCaption = caption;
        b.bCheckGroup = group;
        b.bSeparatorBefore = separator;
        m_buttons.append(b);
    };
    add(&m_protocolPage, IDC_TRANSMITTER_TOOLBAR_BUTTON, TransmitterPageIcons::IDI_PROTOCOL, Text(IDS_PT_PROTOCOL), true,
        false);
    if (module)
    {
        add(nullptr, ID_TO_TRANSMITTER, TransmitterPageIcons::IDI_TO_TRANSMITTER, Text(IDS_PT_TO_TRANSMITTER), false,
            true);
        add(nullptr, ID_TO_DOCUMENT, TransmitterPageIcons::IDI_TO_DOCUMENT, Text(IDS_PT_TO_DOCUMENT), false, true);
        // Starting the link, reading and writing are offered under the HART protocol only; the two
        // document transfers appear with any module.
        if (protocol == CPageTransmitterProtocol::ProtocolHart)
        {
            add(nullptr, ID_HART_INIT, TransmitterPageIcons::IDI_HART_INIT, Text(IDS_PT_INIT), false, true);
            add(nullptr, ID_READ, TransmitterPageIcons::IDI_READ, Text(IDS_PT_READ), false, false);
            add(nullptr, ID_WRITE, TransmitterPageIcons::IDI_WRITE, Text(IDS_PT_WRITE), false, false);
        }
        const QString language = GetAppEx() ? GetAppEx()->GetLanguage() : QString();
        for (int i = 0; i < module->GetPageCount(); ++i)
        {
            CDialogPage* page = module->GetPage(i);
            // The module may return no page for an index; such an index gets no button.
            if (!page)
                continue;
            const CDialogPage::PageInfo info = page->GetPageInfo();
            DynamicToolBarButton b;
            b.pData = page;
            b.nCommandId = info.nCommandId;
            b.strText = info.strText;
            b.hIcon = info.hIcon;
            b.strCaption = page->GetPageName(language);
            b.bCheckGroup = info.bCheckGroup;
            b.bDropDown = info.bDropDown;
            b.bSeparatorBefore = info.bSeparator;
            m_buttons.append(b);
        }
    }
    m_toolbar.CreateButtons(m_buttons, TRUE);
    // The layout follows CreateButtons because the width of the bar, and with it the place of the
    // pages, depends on the new buttons.
    LayoutPages();
    // The page shown outlives the rebuild of the bar, so its button has to be pressed again among
    // the new ones.
    if (m_pCurrentPage)
        PressButtonOf(m_pCurrentPage);
    if (CMirentol32App* app = GetMirentol32App())
    {
        app->TestProductionDb(0);
        if (app->m_pMainDlg)
            app->m_pMainDlg->RelayoutClient(0, 0);
    }
}

void CPageTransmitter::LayoutPages()
{
    // The tool bar runs along the left edge over the whole height; the pages fill the rest.
    const bool dropDown = std::any_of(m_buttons.begin(), m_buttons.end(),
                                      [](const DynamicToolBarButton& b) { return b.bDropDown != 0; });
    m_toolbar.adjustSize();
    // Room beyond the size hint: 16 pixels if a button has a drop-down arrow, otherwise 2. With a
    // hint of 60 and no arrow the bar is 62 wide, and a page area of 600 leaves 538 for the pages.
    const int barWidth = m_toolbar.sizeHint().width() + (dropDown ? 16 : 2);
    // One pixel above and one below the page, so the bar's upper and lower edges lie outside the
    // visible area.
    m_toolbar.setGeometry(0, -1, barWidth, height() + 2);
    const QRect pageRect(barWidth, 0, std::max(0, width() - barWidth), height());
    for (CDialogPage* page : DistinctPages())
        page->setGeometry(pageRect);
}

// The pages behind the buttons in bar order, each once even if several buttons lead to it;
// otherwise a broadcast would reach such a page twice.
QList<CDialogPage*> CPageTransmitter::DistinctPages() const
{
    QList<CDialogPage*> pages;
    for (const DynamicToolBarButton& b : m_buttons)
        if (auto* page = static_cast<CDialogPage*>(b.pData); page && !pages.contains(page))
            pages.append(page);
    return pages;
}

void CPageTransmitter::SendToAllPages(UINT message)
{
    for (CDialogPage* page : DistinctPages())
        Platform::SendMessage(page, message, 0, 0);
}

// Presses the first button that leads to the page. It is also called when a change was refused,
// because the click may already have moved the pressed state to another button.
void CPageTransmitter::PressButtonOf(CDialogPage* page)
{
    for (const DynamicToolBarButton& b : std::as_const(m_buttons))
        if (b.pData == page)
        {
            m_toolbar.CheckButton(b.nCommandId, TRUE);
            return;
        }
}

// Changes to a page, or to none if page is null. The old page gets Leave first, and a nonzero
// answer keeps it current with its button pressed. Asking for the page already shown does nothing,
// so it gets neither Leave nor Enter.
void CPageTransmitter::ShowPage(CDialogPage* page, int leave)
{
    if (page == m_pCurrentPage)
        return;
    CDialogPage* old = m_pCurrentPage;
    // Leave 0 sends no flags, 1 sends 2, and kLeaveForGood sends 2 | 4 = 6.
    const LPARAM flags = leave == kLeaveForGood ? kLeaveForGoodFlags : leave ? 2 : 0;
    if (old && Platform::SendMessage(old, PageMessage::Leave(), 0, flags) != 0)
    {
        PressButtonOf(old);
        return;
    }
    m_pCurrentPage = page;
    if (!page)
    {
        if (old)
            old->hide();
        return;
    }
    // Enter is sent before the page becomes visible and before the old one is hidden, so the new
    // page can fill its controls first.
    if (Platform::SendMessage(page, PageMessage::Enter(), 0, 0) != 0)
    {
        PressButtonOf(old);
        return;
    }
    if (old)
        old->hide();
    page->show();
    page->setFocus();
    PressButtonOf(page);
}

// Looks the two buttons up by command id. On a bar without them, as when no module is loaded or
// the protocol is not HART, nothing happens.
void CPageTransmitter::EnableReadWrite(BOOL enable)
{
    for (int id : {int(ID_READ), int(ID_WRITE)})
        for (int i = 0; i < m_toolbar.GetButtonCount(); ++i)
        {
            TBBUTTON button;
            if (m_toolbar.GetButton(i, &button) && button.idCommand == id)
                if (QToolButton* widget = m_toolbar.GetButtonWidget(i))
                    widget->setEnabled(enable != 0);
        }
}

void CPageTransmitter::ResetForNewDocument()
{
    // The module goes before the port is cleaned up, and the choice in the list is cleared last;
    // index -1 means that no entry is selected.
    m_protocolPage.UnloadModule();
    m_protocolPage.m_hartComm.CleanUpPort();
    if (QComboBox* modules = Platform::FindControl<QComboBox>(&m_protocolPage, CPageTransmitterProtocol::IDC_MODULE))
        modules->setCurrentIndex(-1);
}

// ---- Page protocol -----------------------------------------------------------------------------------

int CPageTransmitter::setData()
{
    // With a page already current the call goes straight to it. The first time there is none, and
    // the protocol page is shown, which gets its Enter message from ShowPage.
    if (m_pCurrentPage)
        return m_pCurrentPage->setData();
    ShowPage(&m_protocolPage, 0);
    return TRUE;
}

int CPageTransmitter::getData()
{
    // A page that does not accept its input returns FALSE, which is passed on so that the caller
    // can stay here. With no current page there is nothing to check.
    if (m_pCurrentPage && !m_pCurrentPage->getData())
    {
        PressButtonOf(m_pCurrentPage);
        return FALSE;
    }
    return TRUE;
}

// Nonzero keeps the main window on this page. The loss of the module has to be agreed to first;
// then the protocol page, if it is the one shown, may still refuse before the base class takes
// over.
LRESULT CPageTransmitter::OnLeaveDialog(WPARAM wParam, LPARAM lParam)
{
    if (!m_protocolPage.AgreeToModuleGoing())
        return 1;
    if (m_pCurrentPage == &m_protocolPage && Platform::SendMessage(&m_protocolPage, PageMessage::Leave(), wParam, lParam) != 0)
        return 1;
    return CDialogPage::OnLeaveDialog(wParam, lParam);
}

LRESULT CPageTransmitter::OnBeforeDataLoaded(WPARAM, LPARAM)
{
    // The page is left while the old document is still in place. With no page current, the
    // ShowPage after loading has none to leave, so controls filled from the old document are not
    // written into the new one.
    ShowPage(nullptr, 1);
    SendToAllPages(PageMessage::BeforeDataLoaded());
    return 0;
}

LRESULT CPageTransmitter::OnAfterDataLoaded(WPARAM, LPARAM)
{
    SendToAllPages(PageMessage::AfterDataLoaded());
    // Shown only after the pages have heard of the new data, so the protocol page is entered when
    // that is done.
    ShowPage(&m_protocolPage, 1);
    return 0;
}

LRESULT CPageTransmitter::OnDataNew(WPARAM wParam, LPARAM)
{
    SendToAllPages(PageMessage::DataNew());
    // A nonzero wParam leaves the current page where it is.
    if (wParam == 0)
        ShowPage(&m_protocolPage, 1);
    return 0;
}

// ---- Commands ----------------------------------------------------------------------------------------

void CPageTransmitter::AutoSave()
{
    if (m_pData)
        m_pData->AutoSave(ProgramFolder(), QString(), false);
}

void CPageTransmitter::ErrorBox(const QString& errorText)
{
    XMessageBox(this, Text(IDS_PT_EXCHANGE_ERROR) + QStringLiteral("\n\n") + errorText, Caption(IDS_PT_ERROR),
                MB_OK | MB_ICONERROR);
}

BOOL CPageTransmitter::OnCommand(UINT id)
{
    switch (id)
    {
    case ID_HART_INIT:
        m_logger.Debug("%s[%d] Received ID_HART_INIT", TRACE_FILE, __LINE__);
        // Only a visible protocol page is asked to leave, so that its input is taken over before
        // the link starts. If it refuses, the link is not started and nothing is saved.
        if (m_pCurrentPage == &m_protocolPage && Platform::SendMessage(&m_protocolPage, PageMessage::Leave(), 1, 2) != 0)
            return TRUE;
        AutoSave();
        Platform::SendMessage(&m_protocolPage, MessageId(MirentolMessage::InitHartComm), 0, 0);
        return TRUE;
    case ID_READ:
        OnRead();
        return TRUE;
    case ID_WRITE:
        OnWrite();
        return TRUE;
    case ID_TO_TRANSMITTER:
        OnToTransmitter();
        return TRUE;
    case ID_TO_DOCUMENT:
    case ID_TO_DOCUMENT_FULL:
        OnToDocument(id == ID_TO_DOCUMENT_FULL);
        return TRUE;
    default:
        break;
    }
    // What is left are page buttons, whose command ids come from the module's page info. An id
    // found in no button is ignored.
    for (const DynamicToolBarButton& b : std::as_const(m_buttons))
        if (static_cast<UINT>(b.nCommandId) == id)
        {
            ShowPage(static_cast<CDialogPage*>(b.pData), 0);
            break;
        }
    return TRUE;
}

bool CPageTransmitter::IsModulePage(CTransmitterHartModule* module, const CDialogPage* page)
{
    // The null test in the loop condition makes a missing page belong to no module.
    for (int i = 0; page && i < module->GetPageCount(); ++i)
        if (module->GetPage(i) == page)
            return true;
    return false;
}

void CPageTransmitter::OnRead()
{
    CTransmitterHartModule* module = GetModule();
    if (!module)
        return;
    // The read fills every page of the module, whichever of them was shown. The protocol page, shown
    // after a document was loaded or made new, holds nothing the module reads into: the read goes
    // from the module's device page, which then shows what the device gave.
    CDialogPage* from = m_pCurrentPage;
    if (!IsModulePage(module, from))
    {
        from = module->GetDevicePage();
        ShowPage(from, 0);
    }
    const BOOL result = module->ReadAll(from);
    // Set on success only; a later read that fails does not take it back.
    if (result)
        m_readSinceLoad = TRUE;
    const bool converted = OfferConversion(module);
    // The offer to write the document's data into the transmitter.
    LPARAM follows = 0;
    // The offer is made only if nothing was converted, the read succeeded, the module allows it,
    // no thread dialog is open and the program is not ending. The tests stand before the box in
    // the condition, so it does not even appear otherwise. The button is in the low word of the
    // answer.
    if (!converted && result && module->IsReadOfferEnabled() && CThreadDialog::ThreadDialogCount() == 0 && !IsEnding() &&
        (XMessageBox(this, Text(IDS_PT_OFFER_WRITE), Text(IDS_PT_TRANSFER_CAPTION), MB_YESNO | MB_ICONQUESTION) &
         0xFFFF) == IDYES)
        follows = 1;
    // The dialogs learn the result and, in the second value, whether a transfer to the transmitter
    // follows. That transfer is posted rather than called, so this command is finished before it
    // begins.
    CThreadDialog::PostToAllThreadDialogs(MessageId(MirentolMessage::ReadTransmitter), result ? 1 : 0, follows);
    if (follows)
        Platform::PostMessage(this, MainWindowMessage::PageCommand(), ID_TO_TRANSMITTER, 0);
}

void CPageTransmitter::OnWrite()
{
    // The page hands over its input before the write; a refusal cancels the write before anything
    // is saved or sent.
    if (m_pCurrentPage && Platform::SendMessage(m_pCurrentPage, PageMessage::Leave(), 0, 2) != 0)
        return;
    AutoSave();
    CTransmitterHartModule* module = GetModule();
    const BOOL result = module ? module->WriteAll(m_pCurrentPage) : FALSE;
    // The counterpart of the Leave above, sent after a failed write too. ShowPage would not do
    // here, because it returns at once for the page that is already current.
    if (m_pCurrentPage)
        Platform::SendMessage(m_pCurrentPage, PageMessage::Enter(), 0, 0);
    const bool automation = CPageTransmitterProtocol::Unattended();
    // The hint about the next device comes only while one follows: with three devices at index 0
    // and 1, not at 2. Unattended runs get no box, since nobody would close it.
    if (m_pData && m_pData->m_Devices.size() > 1 && m_pData->m_CurrentDevice < m_pData->m_Devices.size() - 1 &&
        !automation)
        XMessageBox(this, Text(IDS_PT_NEXT_DEVICE), Caption(IDS_PT_INFORMATION), MB_OK | MB_ICONINFORMATION);
    // Reading back is offered only after a successful write and if the module can proceed; it is
    // posted, so it runs after this command has ended.
    if (result && module && module->CanProceed() && !automation &&
        (XMessageBox(this, Text(IDS_PT_OFFER_READ_BACK), Text(IDS_PT_TRANSFER_CAPTION), MB_YESNO | MB_ICONQUESTION) &
         0xFFFF) == IDYES)
        Platform::PostMessage(this, MainWindowMessage::PageCommand(), ID_TO_DOCUMENT, 0);
    CThreadDialog::PostToAllThreadDialogs(MessageId(MirentolMessage::WrittenTransmitter), result ? 1 : 0, 0);
}

void CPageTransmitter::OnToTransmitter()
{
    CTransmitterHartModule* module = GetModule();
    if (!module || !m_pData)
        return;
    const int calculation = m_pData->m_CurrentCalculation;
    if (IsEnding())
        return;
    // The index is checked before it is used, as there may be no current calculation. If the
    // calculation is out of date the operator has to confirm, and any answer but Yes ends the
    // transfer before the save.
    if (calculation >= 0 && calculation < m_pData->m_Calculations.size() &&
        m_pData->m_Calculations[calculation].NeedsRecalculation &&
        (XMessageBox(this, Text(IDS_PT_NOT_CALCULATED), Caption(IDS_PT_CONFIRMATION), MB_YESNO | MB_ICONINFORMATION) &
         0xFFFF) != IDYES)
        return;
    AutoSave();
    // The order system's tags of the device are read on the worker; the module fills its pages here
    // from them (without a production database when none can be read).
    CTqsProductionDb tags;
    CTqsProductionDb* production = nullptr;
    const TqsOrderKey key = CTqsProductionDb::MakeOrderKey(*m_pData);
    const int device = m_pData->m_CurrentDevice;
    QString tagNumber;
    QString pdTag;
    QString longTag;
    // A tag table the order system does not have is no tag; a server that does not answer in time
    // or stops answering is said, and the record's tags go to the transmitter.
    if (CMirentol32App* app = GetMirentol32App();
        app && app->ReadOrderSystemData(QStringLiteral("the order system's tags of ") + CTqsProductionDb::DescribeKey(key, 0),
                                        app->GetString(IDS_ERP_TAGS_LEFT_OUT), [&](CTqsProductionDb& db) {
                                            // Asked after every query, so that a lost connection
                                            // ends the reading at once instead of trying the next
                                            // tag on it. Other kinds of failure count as an answer
                                            // and leave the reading going.
                                            const auto answered = [&db] {
                                                return db.GetFailure().kind != ProductionDbFailure::ConnectionLost;
                                            };
                                            tagNumber = db.GetTagNumber(key, device);
                                            if (!answered())
                                                return false;
                                            pdTag = db.GetPdTag(key, device);
                                            if (!answered())
                                                return false;
                                            longTag = db.GetLongTag(key, device);
                                            return answered();
                                        }) == 1)
    {
        // The strings are copied into a local object, because the database handed to the function
        // above is used only inside it. The pointer stays null unless the reading returned 1.
        tags.KeepDeviceTags(key, device, tagNumber, pdTag, longTag);
        production = &tags;
    }
    QString error;
    // Only a successful load lets the record take the table; otherwise the error is shown. The
    // thread dialogs are told in either case.
    if (!module->LoadProductionDefaults(calculation, error, production))
        ErrorBox(error);
    else
        // The pages hold the record's own table again, as the calculation and the record's
        // currents give it.
        RecordTakesDeviceTable("the record's data went to the pages");
    CThreadDialog::PostToAllThreadDialogs(MessageId(MirentolMessage::TransferredTransmitterData), 0, 0);
}

void CPageTransmitter::OnToDocument(bool full)
{
    CTransmitterHartModule* module = GetModule();
    if (!module || !m_pData)
        return;
    // Input still standing in the current page is taken over first, so that the save and the
    // transfer include it.
    if (m_pCurrentPage)
        m_pCurrentPage->getData();
    AutoSave();
    QString error;
    bool heldTable = true;
    bool fitsRecord = true;
    // No module reads the production database for this (none is opened on the windows' thread).
    const bool transferred = TransferToDocument(error, full ? TRUE : FALSE, &heldTable, &fitsRecord) != FALSE;
    // The record takes the device's table where it holds one that fits the record's flows; else the
    // record keeps its own table with its measured currents, as it keeps its marks.
    if (transferred && heldTable && fitsRecord)
        RecordTakesDeviceTable("Transmitter -> TQS");
    // PrepareProductionData runs only after a successful transfer, and both fill the same error
    // text. The branches exclude each other, so at most one box appears; a table that does not fit
    // is tested before a missing one.
    if (!transferred || !module->PrepareProductionData(m_pData->m_CurrentCalculation, error, nullptr))
        ErrorBox(error);
    else if (!fitsRecord)
    {
        // The device's marks belong to other flows than the record's: the scale stays as it was.
        m_logger.Warn("%s[%d] the device's linearisation table does not fit the record's flows: the scale's marks stay as "
                      "they were",
                      TRACE_FILE, __LINE__);
        if (!CPageTransmitterProtocol::Unattended())
            XMessageBox(this, Text(IDS_PT_TABLE_NOT_FITTING), Caption(IDS_PT_SEND_CAPTION), MB_OK | MB_ICONWARNING);
    }
    else if (!heldTable)
    {
        // Said until the operator has read it: the scale is not the device's.
        m_logger.Warn("%s[%d] the device holds no linearisation table: the scale's marks stay as they were", TRACE_FILE,
                      __LINE__);
        // Only the scale positions asked for: nothing was copied.
        if (!CPageTransmitterProtocol::Unattended())
            XMessageBox(this, full ? Text(IDS_PT_COPIED) + QLatin1Char('\n') + Text(IDS_PT_NO_TABLE) : Text(IDS_PT_NO_TABLE),
                        Caption(IDS_PT_SEND_CAPTION), MB_OK | MB_ICONINFORMATION);
    }
    else if (!CPageTransmitterProtocol::Unattended())
    {
        XMessageBoxParams params;
        // The plain success message closes by itself after two seconds; the warnings above wait
        // for the operator.
        params.timeoutSeconds = 2;
        XMessageBox(this, Text(IDS_PT_COPIED), Caption(IDS_PT_SEND_CAPTION), MB_OK | MB_ICONINFORMATION, &params);
    }
    CThreadDialog::PostToAllThreadDialogs(MessageId(MirentolMessage::TransferredTransmitterDataToTqs), 0, 0);
}

// Gathers the databases and settings and leaves the copying to TransmitterTransfer, which also
// reports whether the device held a table and whether it fits. A missing document or a failed copy
// gives FALSE and the same error text.
BOOL CPageTransmitter::TransferToDocument(QString& error, BOOL full, bool* heldTable, bool* fitsRecord)
{
    TransmitterTransfer::Options options;
    options.model = TransmitterTransfer::DocumentModel(m_protocolPage.GetDeviceType(), IsPartnerEdition());
    options.full = full != 0;
    options.programDb = g_tqsDb ? g_tqsDb->GetSession() : nullptr;
    options.units = g_substanceDb;
    options.plainUnitDigits = g_settings && g_settings->m_general.ConvertUnitLabels;
    if (!m_pData || !TransmitterTransfer::ToDocument(*m_pData, options, heldTable, fitsRecord))
    {
        error = Text(IDS_PT_NO_TRANSMITTER_DATA);
        return FALSE;
    }
    // The substance page shows the operating substance as transferred and takes it over.
    CMirentol32App* app = GetMirentol32App();
    // The substance page holds its own copy of the values in its controls. Requesting record 0 and
    // calling setData loads the transferred substance; only then may getData write back, or it
    // would store the older contents over the transfer.
    if (full && app && app->m_pMainDlg)
    {
        CMainSubstancePage& substance = app->m_pMainDlg->m_pageSubstance;
        MainWindowPages::SetRequestedSubstance(substance, 0);
        substance.setData();
        substance.getData();
    }
    return TRUE;
}

bool CPageTransmitter::OfferConversion(CTransmitterHartModule* module)
{
    // Only a module with host defaults of the model "TavorDX" takes over values of other modules.
    const QString model = ReadModel(m_protocolPage.GetDeviceType());
    if (!m_pData || !module->HasHostDefaults() || model != QLatin1String("TavorDX"))
        return false;
    // Without values of other modules there is nothing to offer, and an unattended run has nobody
    // to choose.
    const QStringList others = TransmitterValueConversion::OtherModules(m_protocolPage.CollectDataModules(), model);
    if (others.isEmpty() || CPageTransmitterProtocol::Unattended())
        return false;
    QString chosen;
    if (others.size() == 1)
    {
        const QString text = Text(IDS_PT_CONVERT_ONE)
                                 .replace(QStringLiteral("CURRENT_MODULE"), model)
                                 .replace(QStringLiteral("LOADED_MODULE"), others.first());
        if ((XMessageBox(this, text, Text(IDS_PT_CONVERT_CAPTION), MB_YESNO | MB_ICONQUESTION) & 0xFFFF) == IDYES)
            chosen = others.first();
    }
    else
    {
        XMessageBoxParams params;
        // The first button means "convert nothing"; the next three at most name modules, so a
        // fourth module would not be offered.
        params.customButtons = (QStringList{Text(IDS_PT_CONVERT_NOTHING)} + others.mid(0, 3)).join(QLatin1Char('\n'));
        const int answer = static_cast<int>(
            XMessageBox(this, Text(IDS_PT_CONVERT_CHOOSE).replace(QStringLiteral("MODULE"), model),
                        Text(IDS_PT_CONVERT_CAPTION), MB_ICONQUESTION, &params) &
            0xFFFF);
        // IDCUSTOM2 stands for the first module. With two modules, IDCUSTOM3 picks index 1, while
        // IDCUSTOM4 would be index 2 and is rejected by the size test. Any other answer leaves the
        // choice empty.
        if (answer >= IDCUSTOM2 && answer <= IDCUSTOM4 && answer - IDCUSTOM2 < others.size())
            chosen = others.at(answer - IDCUSTOM2);
    }
    const int device = m_pData->m_CurrentDevice;
    // Returning false here leaves OnRead free to make its own offer to write.
    if (chosen.isEmpty() || device < 0 || device >= m_pData->m_Devices.size())
        return false;
    TransmitterValueConversion::Convert(m_pData->m_Devices[device].Transmitter, chosen, model);
    // The host defaults come from the document and the program database alone.
    QString error;
    // Loaded after the conversion, so that the defaults meet the converted values. An error is
    // shown but does not undo the conversion, and the result stays true.
    if (!module->LoadHostDefaults(m_pData->m_CurrentCalculation, error, nullptr))
        ErrorBox(error);
    // Lets the current page show the converted values.
    setData();
    return true;
}
