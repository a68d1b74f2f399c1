/*
 * Helps tests look at dialogs: OnceModalShown waits for a modal dialog and hands it to a callback,
 * where DialogLayoutProblems can judge its geometry and SaveScreenshot can keep a picture. The
 * layout checks cover only the dialog's direct children and return one sentence per problem, so an
 * empty list means none was found.
 */
#include "DialogLayoutCheck.h"

#include "BusyWork.h"

#include "ControlId.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace TestSupport
{
// False for a null widget, an empty picture or a failed write; a folder that could not be created
// shows up as the last of these.
bool SaveScreenshot(QWidget* widget, const QString& name)
{
    if (!widget)
        return false;
    const QString folder = QStringLiteral(MIRENTOL_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const QPixmap picture = widget->grab();
    return !picture.isNull() && picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"), "PNG");
}

QStringList DialogLayoutProblems(QWidget* dialog)
{
    QStringList problems;
    if (!dialog)
        return {QStringLiteral("no dialog")};
    const QRect area(QPoint(0, 0), dialog->size());
    QList<QWidget*> controls;
    QList<QWidget*> groups;
    const auto name = [](const QWidget* w) {
        const QString text = qobject_cast<const QLabel*>(w) ? qobject_cast<const QLabel*>(w)->text() : QString();
        return QStringLiteral("%1 %2 '%3'").arg(QLatin1String(w->metaObject()->className()))
            .arg(Platform::GetControlId(w)).arg(text);
    };
    for (QWidget* child : dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    {
        // isHidden, unlike !isVisible, keeps children whose parent is merely not shown yet.
        if (child->isHidden() || child->isWindow() || (!Platform::HasControlId(child) && !qobject_cast<QLabel*>(child)))
            continue;
        if (!area.contains(child->geometry()))
            problems << name(child) + QStringLiteral(" lies outside the dialog");
        // Group boxes are kept apart because the controls they frame are their siblings and would
        // otherwise count as overlaps.
        if (qobject_cast<QGroupBox*>(child))
        {
            groups << child;
            continue;
        }
        controls << child;
        if (const auto* label = qobject_cast<const QLabel*>(child); label && !label->text().isEmpty())
        {
            const QFontMetrics metrics(label->font());
            // Wrapped text is laid out at the label's own width with ample height, so only its
            // height is compared below.
            const QRect needed = label->wordWrap()
                                     ? metrics.boundingRect(QRect(0, 0, label->width(), 10000), Qt::TextWordWrap, label->text())
                                     : metrics.boundingRect(label->text());
            if (needed.height() > label->height() || (!label->wordWrap() && needed.width() > label->width()))
                problems << name(child) + QStringLiteral(" does not show its whole text");
        }
    }
    for (int i = 0; i < controls.size(); ++i)
        for (int j = i + 1; j < controls.size(); ++j)
            if (controls[i]->geometry().intersects(controls[j]->geometry()))
                problems << name(controls[i]) + QStringLiteral(" overlaps ") + name(controls[j]);
    // A control wholly inside or wholly outside a group passes.
    for (QWidget* control : controls)
        for (QWidget* group : groups)
            if (group->geometry().intersects(control->geometry()) && !group->geometry().contains(control->geometry()))
                problems << name(control) + QStringLiteral(" crosses the border of ") + name(group);
    return problems;
}

// Returns at once; the action runs later from an event loop, usually the modal dialog's own, so
// call this before the dialog's exec blocks.
void OnceModalShown(std::function<void(QDialog*)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A dialog that starts line work as it opens is looked at once that work has ended.
        if (!dialog || !dialog->isVisible() || Platform::BusyWork::IsBusy())
            return;
        // Stopping first keeps another tick from repeating the action if it runs an event loop;
        // deleteLater is needed because the timer is still emitting.
        timer->stop();
        timer->deleteLater();
        action(dialog);
    });
    timer->start();
}
} // namespace TestSupport
