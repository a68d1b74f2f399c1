// Lists of numbers compared element by element.
//
// Qt compares two lists of numbers (or pointers, or enumerations) with memcmp over their storage,
// and an empty list may have none: comparing it with an empty list that has some passes a null
// pointer to memcmp, which is undefined even for no bytes. Wherever such lists are compared, they
// are compared here, which gives the same answer and is defined for empty lists.
#pragma once

#include <QList>

template <typename T>
bool SameValues(const QList<T>& a, const QList<T>& b)
{
    return a.size() == b.size() && (a.isEmpty() || a == b);
}
