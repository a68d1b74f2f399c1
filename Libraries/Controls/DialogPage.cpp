#include "DialogPage.h"

#include "PageMessages.h"
#include "TraceLog.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <cstring>

namespace
{
// Style of a plain left-aligned text label as dialog editors make it (child, visible, group).
constexpr uint32_t kPlainLabelStyle = 0x50020000;

CTraceLogger PageLogger()
{
    CTraceLog* root = CTraceLog::GetInstance();
    return root ? root->GetLogger("CDialogPage", LOG_PARENT) : CTraceLogger();
}

// Sets an edit control read-only or writable; false when the widget is no edit control. An edit
// that only shows another control's value (property "alwaysReadOnly") stays read-only.
bool SetEditReadOnly(QWidget* widget, bool readOnly)
{
    if (widget->property("alwaysReadOnly").toBool())
        return true;
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        line->setReadOnly(readOnly);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        plain->setReadOnly(readOnly);
    else if (auto* text = qobject_cast<QTextEdit*>(widget))
        text->setReadOnly(readOnly);
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
        spin->setReadOnly(readOnly);
    else
        return false;
    return true;
}

// Widgets without an id that only hold other widgets.
bool IsContainer(const QWidget* widget)
{
    if (Platform::HasControlId(widget))
        return false;
    const char* name = widget->metaObject()->className();
    for (const char* container : {"QWidget", "QFrame", "QGroupBox", "QScrollArea", "QTabWidget", "QStackedWidget",
                                  "QSplitter"})
        if (std::strcmp(name, container) == 0)
            return true;
    return false;
}

// Labels made in code carry no style: like the editor's labels they are left alone.
bool StaysAsItIs(QWidget* widget)
{
    // A tab bar is the page's navigation, not data.
    if (Platform::GetControlId(widget) == -1 || widget->inherits("QTabBar"))
        return true;
    if (widget->property("winStyle").isValid())
        return Controls::ControlStyle(widget) == kPlainLabelStyle;
    return widget->inherits("QLabel");
}
} // namespace

CDialogPage::CDialogPage(int dialogId, QWidget* parent) : CScrollableDialog(dialogId, parent)
{
    // A page lives inside its container.
    SetChildWindow();
    DeclareMessageMap();
}

CDialogPage::~CDialogPage() = default;

void CDialogPage::DeclareMessageMap()
{
    m_messageMap.On(PageMessage::Leave(), [this](WPARAM w, LPARAM l) { return OnLeaveDialog(w, l); });
    m_messageMap.On(PageMessage::Enter(), [this](WPARAM w, LPARAM l) { return OnEnterDialog(w, l); });
    m_messageMap.On(PageMessage::BeforeDataLoaded(), [this](WPARAM w, LPARAM l) { return OnBeforeDataLoaded(w, l); });
    m_messageMap.On(PageMessage::AfterDataLoaded(), [this](WPARAM w, LPARAM l) { return OnAfterDataLoaded(w, l); });
    m_messageMap.On(PageMessage::DataNew(), [this](WPARAM w, LPARAM l) { return OnDataNew(w, l); });
}

bool CDialogPage::event(QEvent* event)
{
    return m_messageMap.Dispatch(event) || CScrollableDialog::event(event);
}

const char* CDialogPage::RuntimeClassName() const { return metaObject()->className(); }

QString CDialogPage::GetPageName(const QString&) { return QStringLiteral("DialogPage"); }

int CDialogPage::setData() { return 1; }

int CDialogPage::getData() { return 1; }

void CDialogPage::OnPageLeft() {}

void CDialogPage::SetReadOnly(int readOnly)
{
    SetControlsReadOnly(this, readOnly != 0);
    m_bReadOnly = readOnly;
}

void CDialogPage::SetControlsReadOnly(QWidget* parent, bool readOnly)
{
    for (QObject* child : parent->children())
    {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isWindow() || IsFrameControl(widget))
            continue;
        // Containers of a page arranged by Qt layouts hold controls that a dialog template would
        // have put on the page itself.
        if (IsContainer(widget))
            SetControlsReadOnly(widget, readOnly);
        else if (!SetEditReadOnly(widget, readOnly) && !StaysAsItIs(widget))
            widget->setEnabled(!readOnly);
    }
}

LRESULT CDialogPage::OnLeaveDialog(WPARAM, LPARAM)
{
    PageLogger().Debug("CDialogPage::OnLeaveDialog '%s'", RuntimeClassName());
    // An edit that has the focus commits its text when it loses it.
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    if (getData() == 0)
        return 1;
    OnPageLeft();
    return 0;
}

LRESULT CDialogPage::OnEnterDialog(WPARAM, LPARAM)
{
    PageLogger().Debug("CDialogPage::OnEnterDialog '%s'", RuntimeClassName());
    return setData() != 0 ? 0 : 1;
}

LRESULT CDialogPage::OnBeforeDataLoaded(WPARAM, LPARAM) { return 0; }

LRESULT CDialogPage::OnAfterDataLoaded(WPARAM, LPARAM) { return 0; }

LRESULT CDialogPage::OnDataNew(WPARAM, LPARAM) { return 0; }
