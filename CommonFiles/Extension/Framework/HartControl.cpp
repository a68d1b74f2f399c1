/*
 * Keeps what a control shows in step with what was read from and written to the device.
 * SetReadValue stores and shows a value and compares it with a pending written one; IsModified
 * compares the shown value with the read one. Both report through SetState, whose code
 * ApplyStateColours turns into a background and whose text ShowStateTip shows. The hover methods
 * share one timer and the last cursor position, and need the widget's mouse, timer and leave
 * events passed on to them.
 */
#include "HartControl.h"

#include "FormatText.h"
#include "HartTextIds.h"
#include "WinAppEx.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace
{
struct SystemColours
{
    QColor window;
    QColor buttonFace;
};

// Base serves editable controls and Button read-only ones; both are read once, so a palette
// changed later does not show here.
const SystemColours& ReadSystemColours()
{
    static const SystemColours colours = [] {
        const QPalette palette = QApplication::palette();
        return SystemColours{palette.color(QPalette::Active, QPalette::Base),
                             palette.color(QPalette::Active, QPalette::Button)};
    }();
    return colours;
}
} // namespace

CHartControl::CHartControl() { m_texts.SetAll(QString()); }

CHartControl::~CHartControl() = default;

void CHartControl::SetState(int state, const QString& text)
{
    // An unchanged state skips the redraw, so repeated IsModified(TRUE) calls with the same
    // outcome only replace the text.
    if (state != m_texts.state)
    {
        m_texts.state = state;
        Redraw();
    }
    m_texts.stateText = text;
}

void CHartControl::SetToolTip(CToolTipEx* tip) { m_toolTip = tip; }

void CHartControl::SetToolTipAnchor(QWidget* anchor) { m_tipAnchor = anchor; }

void CHartControl::SetTranslator(CWinAppEx* translator) { m_translator = translator; }

int CHartControl::GetTqsId() { return -1; }

QString CHartControl::GetEmptyValue() { return QString(); }

QString CHartControl::NormalizeValue(const QString& value) { return value; }

QString CHartControl::FormatValue(const QString& value) { return value; }

void CHartControl::SetReadValue(const QString& value)
{
    SetReadValueText(value);
    SetGuiValue(value);
    const QString empty = GetEmptyValue();
    // A written value that is empty or equals the control's empty value means no write is pending.
    // A match leaves the state as it was; only a mismatch sets it. With the base NormalizeValue,
    // "1.5" written and "1.50" read is a mismatch.
    if (!m_texts.writtenValue.isEmpty() && m_texts.writtenValue != empty)
    {
        if (NormalizeValue(m_texts.readValue) != NormalizeValue(m_texts.writtenValue))
            SetState(CHartControlTexts::StateError, QStringLiteral("read!=write"));
        // A value written is compared with the first read after it, once.
        SetWrittenValue(empty);
    }
}

QString CHartControl::GetWriteValue() { return GetGuiValue(); }

BOOL CHartControl::IsModified(BOOL update)
{
    const QString shown = GetGuiValue();
    const BOOL modified = NormalizeValue(shown) != NormalizeValue(m_texts.readValue) ? TRUE : FALSE;
    if (!update)
        return modified;
    // With update an error state is overwritten too: the control ends up either changed or normal.
    if (modified)
    {
        const QString tip = m_translator ? FormatText(m_translator->GetString(GetHartTextIds().tipChanged),
                                                      {FormatValue(m_texts.readValue), FormatValue(shown)})
                                         : QStringLiteral("?");
        SetState(CHartControlTexts::StateChanged, tip);
    }
    else
        SetState(CHartControlTexts::StateNormal, QString());
    return modified;
}

void CHartControl::SetTexts(const CHartControlTexts* texts)
{
    if (texts)
        m_texts = *texts;
}

QString CHartControl::TranslatorText(int id) const
{
    return m_translator ? m_translator->GetString(id) : QStringLiteral("?");
}

bool CHartControl::StateColour(int state, bool editable, QColor& colour)
{
    switch (state)
    {
    case CHartControlTexts::StateNormal:
        colour = editable ? ReadSystemColours().window : ReadSystemColours().buttonFace;
        return true;
    case CHartControlTexts::StateChanged:
        colour = editable ? QColor(255, 255, 200) : QColor(240, 237, 127);
        return true;
    case CHartControlTexts::StateError:
        colour = editable ? QColor(255, 200, 200) : QColor(155, 100, 100);
        return true;
    // The colour stays untouched, so the caller must test the result before using it.
    default:
        return false;
    }
}

QPoint CHartControl::TipPlacement(const QPoint& cursor, const QRect& controlOnScreen, const QRect* anchorOnScreen)
{
    if (anchorOnScreen)
        return QPoint(anchorOnScreen->left(), anchorOnScreen->top() + anchorOnScreen->height());
    // QRect::bottom() would be top + height - 1, hence the sum: top 100 and height 20 give y =
    // 117.
    return QPoint(cursor.x(), controlOnScreen.top() + controlOnScreen.height() - 3);
}

void CHartControl::ApplyStateColours(QWidget* widget, bool editable, bool blackText)
{
    QColor colour;
    if (!StateColour(m_texts.state, editable, colour))
    {
        // Outside the known states the control draws with the colours it inherits.
        widget->setPalette(QPalette());
        // Lets the parent's background show again after an earlier state had filled it.
        widget->setAutoFillBackground(false);
        return;
    }
    QPalette palette = widget->palette();
    // Set for all three groups, or the mark would vanish when the window loses focus or the
    // control is disabled.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    {
        palette.setColor(group, QPalette::Base, colour);
        palette.setColor(group, QPalette::Button, colour);
        palette.setColor(group, QPalette::Window, colour);
        // On the dark mark of a read-only control that failed, the text is light, to be read.
        const bool dark = qGray(colour.rgb()) < 128;
        // The read-only error colour (155, 100, 100) has a grey value of 118, below 128, and takes
        // white text; the read-only changed colour (240, 237, 127) has 220 and does not.
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
            palette.setColor(group, role, dark ? QColor(Qt::white) : blackText ? QColor(Qt::black) : QPalette().color(group, role));
    }
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void CHartControl::ShowStateTip(QWidget* widget, const QPoint& cursor, bool useAnchor)
{
    if (!m_toolTip || m_texts.stateText.isEmpty())
        return;
    const QRect own(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    QRect anchor;
    const bool anchored = useAnchor && m_tipAnchor;
    if (anchored)
        anchor = QRect(m_tipAnchor->mapToGlobal(QPoint(0, 0)), m_tipAnchor->size());
    const QPoint at = TipPlacement(cursor, own, anchored ? &anchor : nullptr);
    m_toolTip->Show(cursor.x(), cursor.y(), at.x(), at.y(), m_texts.stateText);
}

void CHartControl::HideStateTip()
{
    if (m_toolTip)
        m_toolTip->Hide();
}

void CHartControl::OnHoverMouseMove(QWidget* widget, const QPoint& cursor)
{
    if (!m_toolTip)
        return;
    m_hoverCursor = cursor;
    // Restarting on each move makes the time count from the last one; the timer event goes to the
    // widget, which has to hand it to OnHoverTimer.
    m_hoverTimer.start(HoverTimeMs, widget);
}

bool CHartControl::OnHoverTimer(QWidget* widget, int timerId, bool useAnchor)
{
    if (timerId != m_hoverTimer.timerId())
        return false;
    // QBasicTimer repeats until stopped; without this the tip would be shown again every 500 ms.
    m_hoverTimer.stop();
    ShowStateTip(widget, m_hoverCursor, useAnchor);
    return true;
}

void CHartControl::OnHoverLeave()
{
    m_hoverTimer.stop();
    HideStateTip();
}
