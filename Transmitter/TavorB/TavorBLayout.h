// Where the TavorB pages place their own controls in the framework pages' layouts.
#pragma once

#include <QGridLayout>
#include <QLayout>
#include <QWidget>

// The grid of the layout tree that holds the widget; null when none does.
inline QGridLayout* TavorBGridOf(QLayout* layout, QWidget* widget)
{
    if (!layout)
        return nullptr;
    if (auto* grid = qobject_cast<QGridLayout*>(layout); grid && grid->indexOf(widget) >= 0)
        return grid;
    for (int i = 0; i < layout->count(); ++i)
        if (QGridLayout* found = TavorBGridOf(layout->itemAt(i)->layout(), widget))
            return found;
    return nullptr;
}
