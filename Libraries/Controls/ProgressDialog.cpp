/*
 * Builds a progress window from a dialog template in memory and keeps it alive by pumping events
 * from its own setters. Create makes the controls, records their places, ties the window to its
 * owner and shows it; after that a setter finds its control by id, changes it and calls
 * PumpMessages, where a temporary filter drops unwanted input. Cancelling only sets a flag that
 * the caller has to poll. Before Create and after Close the control lookup gives null, so the
 * setters change no control.
 */
#include "ProgressDialog.h"

#include "BusyWork.h"

#include "ControlsLanguage.h"
#include "DialogTemplate.h"
#include "DynamicDialog.h"
#include "OwnerWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace
{
constexpr int IDC_TEXT1 = 1000;
constexpr int IDC_TEXT2 = 1001;
constexpr int IDC_PROGRESS = 1002;
constexpr int IDC_CANCEL = 1003;

// While the dialog pumps: input for the dialog passes when its cancel button is shown, all other
// input is discarded.
class CPumpFilter : public QObject
{
public:
    CPumpFilter(QWidget* dialog, bool dialogInput) : m_dialog(dialog), m_dialogInput(dialogInput) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning true swallows the event for good; whatever is not user input goes on to its
        // receiver.
        if (!Platform::BusyWork::IsUserInput(event->type()))
            return false;
        return !(m_dialogInput && BelongsToDialog(watched));
    }

private:
    bool BelongsToDialog(QObject* watched) const
    {
        if (auto* widget = qobject_cast<QWidget*>(watched))
            return widget == m_dialog || m_dialog->isAncestorOf(widget);
        // Qt hands native input to the QWindow first and to the widget afterwards, so without this
        // case a click on the cancel button would be dropped before it reached the button.
        if (auto* window = qobject_cast<QWindow*>(watched))
            return window == m_dialog->windowHandle();
        return false;
    }

    QWidget* m_dialog;
    bool m_dialogInput;
};
} // namespace

svProgressDialog::svProgressDialog() : QDialog(nullptr) {}

svProgressDialog::~svProgressDialog()
{
    Platform::BusyWork::DisallowInput(this);
    delete m_pTemplate;
}

int svProgressDialog::Create(const QString& caption, const QString& text, int upper, int showCancel)
{
    m_bCancelled = 0;
    // A second Create replaces the controls of the first.
    Controls::DeleteDialogControls(this);
    // From here until the new controls exist Control gives null, also when building them fails
    // below.
    m_bWindowCreated = false;
    delete m_pTemplate;
    m_pTemplate = new CDynamicDialog(nullptr);
    CDynamicDialog& t = *m_pTemplate;
    t.m_dwStyle = 0x80C80080;
    t.m_dwExStyle = 0;
    t.m_x = t.m_y = 0;
    t.m_cx = 300;
    t.m_cy = 120;
    t.AddStatic(DialogRect(5, 5, 295, 65), IDC_TEXT1, text);
    t.AddItem(QStringLiteral("msctls_progress32"), DialogRect(5, 70, 295, 85), IDC_PROGRESS, QString(), 0x50800001);
    t.AddStatic(DialogRect(5, 90, 245, 105), IDC_TEXT2, QString());
    t.AddDefButton(DialogRect(245, 101, 295, 115), IDC_CANCEL, QString());
    if (!t.BuildTemplate() || !CDynamicDialog::CreateControlsFromTemplate(this, t.GetTemplate()))
        return 0;
    m_bWindowCreated = true;
    // Recorded before FitFirstLine moves anything, because each fit starts from these places.
    m_templateHeight = height();
    m_templatePlaces.clear();
    for (int id : {IDC_TEXT1, IDC_PROGRESS, IDC_TEXT2, IDC_CANCEL})
        if (QWidget* control = Control(id))
            m_templatePlaces.insert(id, control->geometry());
    FitFirstLine();
    if (auto* cancel = qobject_cast<QAbstractButton*>(Control(IDC_CANCEL)))
        connect(cancel, &QAbstractButton::clicked, this, &svProgressDialog::OnCancel);

    setWindowTitle(caption);
    ShowCancelButton(showCancel);
    SetRange(0, upper);
    SetPos(0);
    SetCancelText(Controls::IsGerman() ? QStringLiteral("&Abbrechen") : QStringLiteral("&Cancel"));
    // Above the window it reports for, centred on it.
    Controls::TieToOwner(this);
    // The owner, if there is one, is now the transient parent. Centring example: an owner centred
    // at (500, 400) and a dialog whose own centre is (150, 60) give the position (350, 340).
    const QWindow* owner = windowHandle() ? windowHandle()->transientParent() : nullptr;
    if (owner && owner->isVisible())
        move(owner->geometry().center() - rect().center());
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    // It paints and its cancel button answers also while slow work (a HART transaction) runs.
    Platform::BusyWork::AllowInput(this);
    return 1;
}

QWidget* svProgressDialog::Control(int id)
{
    return m_bWindowCreated ? Platform::FindControl(this, id) : nullptr;
}

void svProgressDialog::SetText(const QString& text, int line)
{
    if (auto* label = qobject_cast<QLabel*>(Control(line == 0 ? IDC_TEXT1 : IDC_TEXT2)))
    {
        label->setText(text);
        if (line == 0)
            FitFirstLine();
        PumpMessages();
    }
}

void svProgressDialog::FitFirstLine()
{
    auto* first = qobject_cast<QLabel*>(Control(IDC_TEXT1));
    if (!first || !m_templatePlaces.contains(IDC_TEXT1))
        return;
    const QRect place = m_templatePlaces.value(IDC_TEXT1);
    const QFontMetrics metrics(first->font());
    const int needed = first->text().isEmpty() ? metrics.height()
                                                : first->heightForWidth(place.width());
    // At least one line, at most the template's height. With a place 120 high and a text that
    // needs 34, raise is 86: the label loses 86, the controls below move up by 86 and the window
    // shrinks by 86. Starting from the template's places keeps repeated calls from adding up.
    const int height = std::clamp(needed, metrics.height(), place.height());
    const int raise = place.height() - height;
    first->setGeometry(place.adjusted(0, 0, 0, -raise));
    for (int id : {IDC_PROGRESS, IDC_TEXT2, IDC_CANCEL})
        if (QWidget* control = Control(id); control && m_templatePlaces.contains(id))
            control->setGeometry(m_templatePlaces.value(id).translated(0, -raise));
    resize(width(), m_templateHeight - raise);
}

void svProgressDialog::SetCancelText(const QString& text)
{
    if (auto* cancel = qobject_cast<QAbstractButton*>(Control(IDC_CANCEL)))
    {
        cancel->setText(text);
        PumpMessages();
    }
}

void svProgressDialog::SetRange(int lower, int upper)
{
    if (auto* bar = qobject_cast<QProgressBar*>(Control(IDC_PROGRESS)))
    {
        // A range of 0 to 0 makes Qt show a busy bar without a definite progress.
        bar->setRange(lower, upper);
        PumpMessages();
    }
}

void svProgressDialog::SetPos(int position)
{
    if (auto* bar = qobject_cast<QProgressBar*>(Control(IDC_PROGRESS)))
    {
        // Qt ignores a value outside the range, so a wider range has to be set before the
        // position.
        bar->setValue(position);
        PumpMessages();
    }
}

void svProgressDialog::ShowCancelButton(int show)
{
    m_bShowCancel = show;
    if (QWidget* cancel = Control(IDC_CANCEL))
    {
        cancel->setVisible(show != 0);
        ApplyCloseCommand();
        PumpMessages();
    }
}

void svProgressDialog::ApplyCloseCommand()
{
    // Who may not cancel the work gets no close command that would do nothing.
    const bool offered = m_bShowCancel != 0;
    // Nothing to do when the flags already fit. The customize hint is tested too because the
    // dialog's initial flags, set before the first call here, do not count as a choice made here.
    if (windowFlags().testFlag(Qt::CustomizeWindowHint) && windowFlags().testFlag(Qt::WindowCloseButtonHint) == offered)
        return;
    const bool shown = isVisible();
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (offered)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // Changing the flags hides a visible window, hence the show below.
    setWindowFlags(flags);
    if (shown)
        show();
}

void svProgressDialog::Close()
{
    Platform::BusyWork::DisallowInput(this);
    done(1);
    m_bWindowCreated = false;
}

void svProgressDialog::OnCancel() { m_bCancelled = 1; }

void svProgressDialog::reject()
{
    // The base class is not called: QDialog::reject would close the dialog while the caller still
    // works.
    if (m_bShowCancel)
        OnCancel();
}

void svProgressDialog::closeEvent(QCloseEvent* event)
{
    // The window's close command cancels like the button where the button is offered, and
    // otherwise does nothing; the caller closes the dialog.
    event->ignore();
    if (m_bShowCancel)
        OnCancel();
}

void svProgressDialog::PumpMessages()
{
    // The filter sits on the application and so sees the events of all its objects, but only
    // during this one pump. Timers and queued slots run here as well, so a caller must expect
    // other code of the program to run inside any setter that pumps.
    CPumpFilter filter(this, m_bShowCancel != 0);
    qApp->installEventFilter(&filter);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(&filter);
}
