/*
 * Hands the list's own storage to the shared quick sort with inclusive bounds, 0 to size - 1.
 */
#include "SortDoubleArray.h"

#include "ScaleQuickSort.h"

void SortDoubleArray(QList<double>& values, BOOL ascending)
{
    if (values.size() < 2)
        return;
    ScaleSort::QuickSort(values.data(), 0, static_cast<int>(values.size()) - 1, [](double v) { return v; },
                         ascending != FALSE);
}
