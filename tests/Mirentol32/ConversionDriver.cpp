/*
 * Plays the operator's side of a conversion test from inside the event loop. An event filter
 * notices matching dialogs as they show and queues their answers, while a self-requeueing timer
 * works through the test's steps as the caller pumps events. Since it all hangs on timers, a modal
 * dialog's own loop keeps it going.
 */
#include "ConversionDriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <memory>

ConversionMessageRecorder::ConversionMessageRecorder() : CThreadDialog(nullptr, false)
{
    // The lambdas may keep the bare pointer because string literals outlive the loop.
    for (const char* name : {"IDC_CONVERSION_WIZARD_CONVERSION_COMPLETE", "MESSAGE_DESTROY_WIZARD"})
        m_messageMap.On(QLatin1String(name), [this, name](WPARAM, LPARAM) {
            messages << QLatin1String(name);
            return 0;
        });
}

ConversionMessageRecorder::~ConversionMessageRecorder() = default;

bool ConversionMessageRecorder::CreateDialogWindow()
{
    m_cx = 50;
    m_cy = 20;
    return CreateFromTemplate(false);
}

// Returns false on every path, so the dialog still handles its own show event.
bool ConversionDialogDriver::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() != QEvent::Show || !object->isWidgetType())
        return false;
    auto* dialog = qobject_cast<QDialog*>(object);
    if (!dialog)
        return false;
    const QString name = QLatin1String(object->metaObject()->className());
    if (!name.startsWith(QLatin1String("CDlg")) && !name.startsWith(QLatin1String("CChoose")))
        return false;
    shown << name;
    QPointer<QDialog> guard(dialog);
    // An unknown name yields an empty function, which the test below skips, leaving only the
    // reject.
    const Step step = steps.value(name);
    // Waits for the next turn of an event loop, so a dialog run by exec() is already in its modal
    // loop and can be ended.
    QTimer::singleShot(0, this, [guard, step] {
        if (guard && step)
            step(guard);
        if (guard && guard->isVisible())
            guard->reject();
    });
    return false;
}

void RunConversionSteps(QList<std::function<void()>> steps, const std::function<void()>& finish,
                        const std::function<bool()>& ended)
{
    auto queue = std::make_shared<QList<std::function<void()>>>(std::move(steps));
    // The function holds a pointer to itself in order to requeue; clearing it at the end breaks
    // that cycle and frees the queue.
    auto runNext = std::make_shared<std::function<void()>>();
    *runNext = [queue, runNext, finish] {
        if (queue->isEmpty())
        {
            finish();
            return;
        }
        // Three steps take four turns: the last finds the queue empty and calls finish.
        queue->takeFirst()();
        QCoreApplication::processEvents();
        // The run may have ended meanwhile.
        if (*runNext)
            QTimer::singleShot(0, *runNext);
    };
    QTimer::singleShot(0, *runNext);
    QElapsedTimer clock;
    clock.start();
    // A timeout returns without any sign, so callers must check the outcome themselves.
    while (!ended() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    *runNext = nullptr;
}

QByteArray ConversionScaleDefinition(double sktMin, double sktMax)
{
    // Limits keep one decimal: 200 becomes "200.0", but 0.04 would become "0.0".
    return
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
            "<scale width=\"9000\" height=\"8000\" offsetx=\"0\" offsety=\"0\" language=\"german\">\n"
            "<layer id=\"5\" name_de=\"_DYNAMIC1_\" name_en=\"_DYNAMIC1_\" sortorder=\"5\" visible=\"TRUE\" "
            "printable=\"TRUE\" isscaleborder=\"FALSE\" />\n"
            "<dynamicdata><scaledata1 type=\"CIRCLE\" linealign=\"OUT\" textposx=\"CENTER\" textposy=\"TOP\" "
            "textcorrectionscheme=\"SPREAD_Y\">"
            "<circlebase x=\"4500\" y=\"1500\" radius=\"4200\" alphamin=\"145.0\" alphamax=\"35.0\" sktmin=\"%1\" "
            "sktmax=\"%2\" />"
            "<rp type=\"VARIABLE\" skt=\"0.0\" isvisible=\"TRUE\" linelength=\"400\" lineoffset=\"0\" linewidth=\"30\" "
            "linecangrow=\"FALSE\" />"
            "<bigline length=\"500\" offset=\"0\" width=\"30\" cangrow=\"FALSE\" />"
            "<mediumline length=\"350\" offset=\"0\" width=\"20\" />"
            "<smallline length=\"250\" offset=\"0\" width=\"15\" />"
            "<qtext offsetx=\"0\" offsety=\"80\" offsetline=\"0\" textsize=\"220\" fontname=\"Arial\" align=\"CENTER\" "
            "orientation=\"0\" />"
            "</scaledata1></dynamicdata></scale>\n")
            .arg(sktMin, 0, 'f', 1)
            .arg(sktMax, 0, 'f', 1)
            .toUtf8();
}
