// Control ids: the numeric id a dialog control or a menu command carries, by which translations,
// message handlers and tests find it. Widgets and actions carry it as the dynamic property "ctrlId";
// 0 means none.
#pragma once

#include "PlatformExport.h"

#include <QObject>
#include <QString>

class QWidget;

namespace Platform
{
PLATFORM_EXPORT void SetControlId(QObject* object, int id);
// The id an object carries; 0 for none (or no object).
PLATFORM_EXPORT int GetControlId(const QObject* object);
// True when the object was given an id, also the id 0 (a control as opposed to a container).
PLATFORM_EXPORT bool HasControlId(const QObject* object);

// The first widget below parent (children before grandchildren) that carries the id; none for id 0.
PLATFORM_EXPORT QObject* FindControlObject(const QObject* parent, int id);

// Text of a caption without its mnemonic marks: each single '&' goes, "&&" stays one '&'.
PLATFORM_EXPORT QString StripMnemonic(const QString& caption);

// FindControl(dialog, IDC_X) gives the control as a QWidget; FindControl<QLineEdit>(dialog, IDC_X)
// as that class (none when it is another one).
template <typename Widget = QWidget>
Widget* FindControl(const QObject* parent, int id)
{
    return qobject_cast<Widget*>(FindControlObject(parent, id));
}
} // namespace Platform
