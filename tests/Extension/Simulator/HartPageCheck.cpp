/*
 * Checks a page of bound controls in two ways and returns each finding as a line of text, an empty
 * list meaning that nothing was found. ReadValueProblems rebuilds the request of each read
 * command, obtains the device's answers through the caller's function and compares them with what
 * the bound controls show. BoundControlProblems looks only at the widgets: whether each control
 * that should be in sight is shown, inside the page and clear of the others. Both treat a combo
 * box and its read-only edit, the twin, as one control of which one half is on show.
 */
#include "HartPageCheck.h"

#include "ControlId.h"
#include "HartComboBox.h"
#include "HartCommandHolder.h"
#include "HartControl.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace HartPageCheck
{
namespace
{
// A plug-in's controls are of its own copy of the framework's classes: they are known by class
// name (the layouts of the copies agree).
CHartComboBox* AsHartComboBox(QWidget* widget)
{
    // inherits compares class names along the inheritance chain, while qobject_cast compares
    // meta-objects and would miss a plug-in's own copy.
    return widget && widget->inherits("CHartComboBox") ? static_cast<CHartComboBox*>(widget) : nullptr;
}

// The same value in the form the page shows and the form the device's answer gives: the same
// text (either decimal separator), or the same number in another notation.
bool SameValue(QString shown, QString answered)
{
    shown.replace(QLatin1Char(','), QLatin1Char('.'));
    answered.replace(QLatin1Char(','), QLatin1Char('.'));
    if (shown == answered)
        return true;
    bool shownNumber = false, answeredNumber = false;
    const double a = shown.trimmed().toDouble(&shownNumber);
    const double b = answered.trimmed().toDouble(&answeredNumber);
    // The tolerance is relative above 1 and a fixed 1e-5 below: 1000 and 1000.005 agree, since
    // 0.005 is under 0.01. Text that is no number, empty text included, matches only by equality.
    return shownNumber && answeredNumber && std::fabs(a - b) <= 1e-5 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// A widget's own geometry is relative to its parent. Controls in different containers can be
// compared only in the page's coordinates, so the page must be an ancestor of the widget.
QRect RectOnPage(const QWidget* widget, const QWidget* page)
{
    return QRect(widget->mapTo(page, QPoint(0, 0)), widget->size());
}

QString Name(const QWidget* widget)
{
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        text = label->text();
    else if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        text = edit->text();
    return QStringLiteral("%1 %2 '%3'")
        .arg(QLatin1String(widget->metaObject()->className()))
        .arg(Platform::GetControlId(widget))
        .arg(text);
}

// Hidden on purpose: hidden itself or inside a hidden container of the page.
bool HiddenOnPage(const QWidget* widget, const QWidget* page)
{
    // isHidden tells of an explicit hide only, where isVisible would also fail for a page that is
    // not on screen. The page itself is left out of the walk for the same reason.
    for (const QWidget* w = widget; w && w != page; w = w->parentWidget())
        if (w->isHidden())
            return true;
    return false;
}

// A widget drawn as a whole: its children (a combo box's edit, a table's viewport) are its own.
bool Compound(const QWidget* widget)
{
    return widget->inherits("QComboBox") || widget->inherits("QAbstractScrollArea") || widget->inherits("QAbstractSpinBox");
}

// The controls an operator sees on the page: visible widgets that are neither windows, nor
// containers of other controls, nor parts of a compound control.
QList<QWidget*> VisibleControls(QWidget* page)
{
    QList<QWidget*> controls;
    for (QWidget* widget : page->findChildren<QWidget*>())
    {
        // isVisibleTo asks whether the widget would show if the page did. Group boxes are left out
        // because they surround their controls and would overlap every one of them.
        if (widget->isWindow() || !widget->isVisibleTo(page) || qobject_cast<QGroupBox*>(widget))
            continue;
        bool part = false;
        // The whole chain of parents counts, not just the nearest: a table's cell editor sits in
        // the viewport, which sits in the table.
        for (const QWidget* w = widget->parentWidget(); w && w != page; w = w->parentWidget())
            part = part || Compound(w) || w->isWindow();
        if (part)
            continue;
        // Labels and line edits stay controls even with child widgets inside, such as a button in
        // an edit.
        const bool container = !Compound(widget) && !widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty()
            && !qobject_cast<QLabel*>(widget) && !qobject_cast<QLineEdit*>(widget);
        if (!container)
            controls << widget;
    }
    return controls;
}
} // namespace

QStringList ReadValueProblems(QWidget* page, const DeviceAnswers& answers, const QList<int>& converted)
{
    // A page without commands (the log) shows nothing of the device.
    auto* holder = dynamic_cast<CHartCommandHolder*>(page);
    if (!holder)
        return {};
    QStringList problems;
    for (int i = 0; i < holder->GetReadCount(); ++i)
    {
        CHartCommand* copy = holder->GetReadCommand(i);
        const HartBindingList* bindings = holder->GetReadBindings(i);
        // A command that ended in an error has no values to compare.
        if (!copy || !bindings || copy->HasError())
            continue;
        // The request as it went on the line, without an expanded command's number.
        CHartCommand request(*copy);
        BYTE bytes[CHartCommand::ValueAreaSize];
        // Goes in as the size of the buffer and comes back as the length of the request.
        int length = sizeof bytes;
        if (!request.BuildRequest(bytes, &length))
            length = 0;
        // From 256 on the command's number takes the first two bytes of the data. The max below
        // keeps the length at 0 when building failed, where 0 - 2 would be negative.
        const int skip = copy->number >= 256 ? 2 : 0;
        const QByteArray requestData(reinterpret_cast<const char*>(bytes) + skip, std::max(0, length - skip));
        // There may be several answers to one request; a control is right if it agrees with any of
        // them.
        std::vector<CHartCommand> answered = answers(copy->number, requestData);
        for (const HartControlBinding& binding : *bindings)
        {
            QWidget* widget = binding.control ? binding.control->Widget() : nullptr;
            if (!widget || converted.contains(Platform::GetControlId(widget)))
                continue;
            CHartComboBox* combo = AsHartComboBox(widget);
            QString shown;
            // A disabled combo box with a twin is read through the twin, as that is what the
            // operator sees.
            if (combo)
                shown = combo->HasReadOnlyEdit() && !combo->isEnabled() ? combo->GetReadOnlyEdit()->text()
                                                                        : combo->currentText();
            else
                shown = binding.control->GetGuiValue();
            QStringList given;
            bool matches = false;
            for (CHartCommand& answer : answered)
            {
                HartCommandField field;
                QString text;
                // Answers without the field are passed over. If all are, given stays empty and the
                // problem is reported as a missing field, not as a wrong value.
                if (!answer.GetFieldInfo(binding.fieldName, field) || !answer.GetValueText(binding.fieldName, text))
                    continue;
                if (combo)
                {
                    // A code the list does not hold selects nothing; the combo box keeps it.
                    const QString expected = combo->FormatValue(text);
                    // The code is turned into the list's text before comparing. For a code 250
                    // outside the list the index is -1, and the value kept by the combo box must
                    // then read "250".
                    matches = matches || expected == shown ||
                              (combo->currentIndex() < 0 && combo->GetGuiValue() == QString::number(text.toInt()));
                    given << expected;
                }
                else
                {
                    matches = matches || SameValue(shown, text);
                    given << text;
                }
            }
            if (matches)
                continue;
            const QString where =
                QStringLiteral("%1 '%2' in %3").arg(copy->number).arg(binding.fieldName, Name(widget));
            if (answered.empty())
                problems << where + QStringLiteral(": the device gave no answer to the request");
            else if (given.isEmpty())
                problems << where + QStringLiteral(": the device's answer has no such field");
            else
                problems << where + QStringLiteral(" shows '%1', the device answered '%2'")
                                        .arg(shown, given.join(QStringLiteral("' or '")));
        }
    }
    return problems;
}

QStringList BoundControlProblems(QWidget* page)
{
    QStringList problems;
    if (!page)
        return {QStringLiteral("no page")};
    // The page's present size is the measure, so it must have its final size before the call.
    const QRect area(QPoint(0, 0), page->size());
    const QList<QWidget*> visible = VisibleControls(page);
    // Collected first, because a twin is judged together with its combo box and must not be
    // checked again as a control of its own.
    QList<QWidget*> twins;
    for (QWidget* widget : page->findChildren<QWidget*>())
        if (CHartComboBox* combo = AsHartComboBox(widget))
            twins << combo->GetReadOnlyEdit();
    for (QWidget* widget : page->findChildren<QWidget*>())
    {
        auto* control = dynamic_cast<CHartControl*>(widget);
        if (!control || twins.contains(widget))
            continue;
        CHartComboBox* combo = AsHartComboBox(widget);
        QWidget* partner = nullptr;
        QWidget* shown = widget;
        if (combo)
        {
            // The combo box's own hidden flag proves nothing here, since it is also out of sight
            // while its twin stands in for it. The requested state and the containers around it
            // decide.
            if (combo->GetRequestedShowState() == CHartComboBox::SW_HIDE || HiddenOnPage(combo->parentWidget(), page))
                continue;
            if (combo->HasReadOnlyEdit())
            {
                partner = combo->GetReadOnlyEdit();
                // From here on shown is the half that must be visible and partner the one that
                // must not be.
                if (!combo->isEnabled())
                    std::swap(shown, partner);
            }
        }
        else if (HiddenOnPage(widget, page))
            continue;
        const QString name = Name(widget);
        if (!shown->isVisibleTo(page))
        {
            problems << name + QStringLiteral(" is not shown")
                            + (shown == widget ? QString() : QStringLiteral(" (nor its read-only twin)"));
            // The checks of position and overlap make sense only for a control in sight.
            continue;
        }
        if (partner && partner->isVisibleTo(page))
            problems << name + QStringLiteral(" shows itself and its twin together");
        const QRect rect = RectOnPage(shown, page);
        // An empty rectangle, of no width or height, counts as outside too. Touching the page's
        // edge is allowed.
        if (rect.isEmpty() || !area.contains(rect))
            problems << name + QStringLiteral(" lies outside the page");
        if (combo && shown != widget)
        {
            if (rect != RectOnPage(combo, page))
                problems << name + QStringLiteral(": its twin stands elsewhere than the combo box");
            // A code the list does not hold is shown as it is.
            if (combo->currentIndex() >= 0 && combo->GetReadOnlyEdit()->text() != combo->currentText())
                problems << name + QStringLiteral(": its twin shows '%1', not '%2'")
                                       .arg(combo->GetReadOnlyEdit()->text(), combo->currentText());
        }
        // The other widget need not be bound: a plain label over a value counts. Two bound
        // controls that overlap are reported twice, once from each side. Neighbours that share no
        // pixel do not intersect.
        for (QWidget* other : visible)
            if (other != shown && other != partner && RectOnPage(other, page).intersects(rect))
                problems << name + QStringLiteral(" overlaps ") + Name(other);
    }
    return problems;
}
} // namespace HartPageCheck
