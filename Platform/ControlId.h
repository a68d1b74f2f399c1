// Numeric control ids: every control of a dialog carries the id its dialog template gives it, so
// that the dialog, the translator and the tests find it by number. The id is kept in the dynamic
// property "ctrlId" of the control.
#pragma once

#include "PlatformExport.h"

class QObject;
class QWidget;

namespace Platform
{
// Gives the object its control id.
PLATFORM_EXPORT void SetControlId(QObject* control, int id);
// Control id of the object; 0 when it has none (or for null).
PLATFORM_EXPORT int GetControlId(const QObject* control);
// First descendant of the parent (nearest level first, then creation order) whose id is the given
// one; null when there is none.
PLATFORM_EXPORT QObject* FindControlObject(const QObject* parent, int id);
} // namespace Platform

#ifdef QT_WIDGETS_LIB
#include <QWidget>

namespace Platform
{
// The widget of that id below the parent; null when there is none.
inline QWidget* FindControl(QWidget* parent, int id)
{
    return qobject_cast<QWidget*>(FindControlObject(parent, id));
}
} // namespace Platform
#endif
