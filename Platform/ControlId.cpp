/*
 * Keeps a numeric id on an object as a dynamic property, finds widgets again by it, and strips
 * mnemonic marks from captions.
 */
#include "ControlId.h"

#include <QVariant>

namespace Platform
{
namespace
{
constexpr char kProperty[] = "ctrlId";

bool IsControl(const QObject* object, int id) { return object->isWidgetType() && GetControlId(object) == id; }
} // namespace

void SetControlId(QObject* object, int id)
{
    if (object)
        object->setProperty(kProperty, id);
}

int GetControlId(const QObject* object) { return object ? object->property(kProperty).toInt() : 0; }

bool HasControlId(const QObject* object) { return object && object->property(kProperty).isValid(); }

QString StripMnemonic(const QString& caption)
{
    QString text;
    text.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i)
    {
        if (caption[i] == QLatin1Char('&'))
        {
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&'))
                text += QLatin1Char('&'), ++i;
            continue;
        }
        text += caption[i];
    }
    return text;
}

QObject* FindControlObject(const QObject* parent, int id)
{
    // An object without an id reads as 0, so a search for 0 would return the first unnumbered
    // widget.
    if (!parent || id == 0)
        return nullptr;
    // Direct children go first: the recursive search below is depth-first and could meet a
    // grandchild before a later direct child.
    for (QObject* child : parent->children())
        if (IsControl(child, id))
            return child;
    for (QObject* child : parent->findChildren<QObject*>())
        if (IsControl(child, id))
            return child;
    return nullptr;
}
} // namespace Platform
