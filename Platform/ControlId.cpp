#include "ControlId.h"

#include <QList>
#include <QObject>
#include <QVariant>

namespace Platform
{
namespace
{
const char* const kControlIdProperty = "ctrlId";
}

void SetControlId(QObject* control, int id)
{
    if (control)
        control->setProperty(kControlIdProperty, id);
}

int GetControlId(const QObject* control)
{
    if (!control)
        return 0;
    const QVariant v = control->property(kControlIdProperty);
    return v.isValid() ? v.toInt() : 0;
}

QObject* FindControlObject(const QObject* parent, int id)
{
    if (!parent)
        return nullptr;
    // Breadth first: a direct child wins over a control of the same id deeper down.
    QList<const QObject*> level{parent};
    while (!level.isEmpty())
    {
        QList<const QObject*> next;
        for (const QObject* object : level)
            for (QObject* child : object->children())
            {
                if (GetControlId(child) == id && child->property(kControlIdProperty).isValid())
                    return child;
                next.append(child);
            }
        level = std::move(next);
    }
    return nullptr;
}
} // namespace Platform
