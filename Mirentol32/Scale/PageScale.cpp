/*
 * Hosts two sub-pages beside a vertical tool bar and shows at most one of them at a time. A tool
 * bar click goes through OnCommand to ShowSubPage, which asks the old page to leave and the new
 * one to enter, and swaps them only if neither refuses. m_currentSubPage records what is shown:
 * setData, getData and OnPageLeft act on it, and MarkButton brings the tool bar back in line with
 * it.
 */
#include "PageScale.h"

#include "MainWindowIcons.h"
#include "PageMessages.h"
#include "RegisteredMessages.h"
#include "WinAppEx.h"

#include <QCloseEvent>

#include <algorithm>

namespace
{
const QSize kPageScaleSize(635, 303);
} // namespace

CPageScale::CPageScale(QWidget* parent)
    : CDialogPage(IDD, parent), scaleEditor(this), outputConfig(this),
      m_logger(CTraceLog::GetInstance()->GetLogger("CPageScale")), m_toolbar(this)
{
    Platform::SetControlId(&m_toolbar, ID_SCALE_EDITOR);
    CreateToolBarButtons();
    // The page is as wide as its tool bar and the larger sub-page together.
    const QSize pages = scaleEditor.size().expandedTo(outputConfig.size());
    const QSize minimum = Controls::CDialogUnits(font()).ToPixels(kPageScaleSize);
    resize(std::max(minimum.width(), ToolBarWidth() + pages.width()), std::max(minimum.height(), pages.height()));
    scaleEditor.hide();
    outputConfig.hide();
    connect(&m_toolbar, &CDynamicToolBar::CommandClicked, this, [this](int id) { OnCommand(id); });
}

// The leave message goes out here because the sub-pages are members and are destroyed right after
// this body.
CPageScale::~CPageScale() { ShowSubPage(nullptr); }

void CPageScale::closeEvent(QCloseEvent* event)
{
    ShowSubPage(nullptr);
    CDialogPage::closeEvent(event);
}

bool CPageScale::OnInitDialog()
{
    CDialogPage::OnInitDialog();
    Controls::SetDialogKeys(this, Controls::EnterActsAsTab | Controls::SwallowEscape);
    m_toolbar.show();
    scaleEditor.Create();
    outputConfig.Create();
    Arrange();
    return true;
}

void CPageScale::CreateToolBarButtons()
{
    CWinAppEx* app = GetAppEx();
    auto text = [app](int id) { return app ? app->GetString(id) : QString(); };
    auto button = [&text](int command, int icon, int caption, CDialogPage* page) {
        DynamicToolBarButton b;
        b.nCommandId = command;
        b.hIcon = MainWindowIcons::Icon(icon);
        b.strCaption = text(caption);
        b.bCheckGroup = TRUE;
        b.pData = page;
        return b;
    };
    m_buttons = {button(ID_SCALE_EDITOR, MainWindowIcons::IDI_SCALE, 267, &scaleEditor),
                 button(ID_OUTPUT_CONFIG, MainWindowIcons::IDI_CONFIG, 266, &outputConfig)};
    m_toolbar.CreateButtons(m_buttons, TRUE);
}

int CPageScale::ToolBarWidth() const { return m_toolbar.sizeHint().width() + 2; }

void CPageScale::OnSize(int cx, int cy)
{
    CDialogPage::OnSize(cx, cy);
    Arrange();
}

void CPageScale::Arrange()
{
    // The tool bar takes the left edge at full height; the sub-pages the rest.
    const QSize client = ClientSize();
    const int toolWidth = ToolBarWidth();
    m_toolbar.setGeometry(0, 0, toolWidth, client.height());
    // Clamped at 0, so a page narrower than its tool bar gives the sub-pages an empty width, not a
    // negative one.
    const QRect rest(toolWidth, 0, std::max(0, client.width() - toolWidth), client.height());
    scaleEditor.setGeometry(rest);
    outputConfig.setGeometry(rest);
}

void CPageScale::OnCommand(int commandId)
{
    if (commandId == ID_SCALE_EDITOR)
        ShowSubPage(&scaleEditor);
    else if (commandId == ID_OUTPUT_CONFIG)
        ShowSubPage(&outputConfig);
}

// Makes the checked button match the given page; null releases both buttons, since then no
// sub-page is shown.
void CPageScale::MarkButton(CDialogPage* page)
{
    if (page == &scaleEditor)
        m_toolbar.CheckButton(ID_SCALE_EDITOR, TRUE);
    else if (page == &outputConfig)
        m_toolbar.CheckButton(ID_OUTPUT_CONFIG, TRUE);
    else
    {
        m_toolbar.CheckButton(ID_SCALE_EDITOR, FALSE);
        m_toolbar.CheckButton(ID_OUTPUT_CONFIG, FALSE);
    }
}

void CPageScale::ShowSubPage(CDialogPage* page)
{
    if (page == m_currentSubPage)
        return;
    CDialogPage* old = m_currentSubPage;
    // A non-zero answer means that the page refuses to be left. It stays current, and its button
    // is marked again because the click was for the other one.
    if (old && Platform::SendMessage(old, PageMessage::Leave(), 0, 0) != 0)
    {
        MarkButton(old);
        return;
    }
    if (!page)
    {
        if (old)
            old->hide();
        m_currentSubPage = nullptr;
        return;
    }
    // The new page is asked before anything is hidden, so a refusal leaves the old page visible
    // and current. With no old page, MarkButton gets null and releases both buttons.
    if (Platform::SendMessage(page, PageMessage::Enter(), 0, 0) != 0)
    {
        MarkButton(old);
        return;
    }
    if (old)
        old->hide();
    page->show();
    page->setFocus();
    m_currentSubPage = page;
    MarkButton(page);
}

int CPageScale::setData()
{
    // On the first call no sub-page is open yet: showing the editor sends it the enter message,
    // and its setData is not called directly from here.
    if (!m_currentSubPage)
    {
        ShowSubPage(&scaleEditor);
        return TRUE;
    }
    return m_currentSubPage->setData();
}

int CPageScale::getData()
{
    // FALSE from the sub-page is passed on to the caller, and its button is marked again because
    // that page stays open.
    if (m_currentSubPage && !m_currentSubPage->getData())
    {
        MarkButton(m_currentSubPage);
        return FALSE;
    }
    return TRUE;
}

void CPageScale::OnPageLeft()
{
    if (m_currentSubPage)
        m_currentSubPage->OnPageLeft();
}
