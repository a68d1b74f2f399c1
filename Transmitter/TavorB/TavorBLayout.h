// Where the TavorB pages place their own controls in the framework pages' layouts.
#pragma once

#include <QBoxLayout>
#include <QGridLayout>
#include <QLayout>
#include <QWidget>

// The layout of that kind in the layout tree that holds the widget; null when none does.
template <typename LayoutKind> LayoutKind* TavorBLayoutOf(QLayout* layout, QWidget* widget)
{
    if (!layout)
        return nullptr;
    if (auto* found = qobject_cast<LayoutKind*>(layout); found && found->indexOf(widget) >= 0)
        return found;
    for (int i = 0; i < layout->count(); ++i)
        if (LayoutKind* found = TavorBLayoutOf<LayoutKind>(layout->itemAt(i)->layout(), widget))
            return found;
    return nullptr;
}

// The grid of the layout tree that holds the widget; null when none does.
inline QGridLayout* TavorBGridOf(QLayout* layout, QWidget* widget) { return TavorBLayoutOf<QGridLayout>(layout, widget); }
