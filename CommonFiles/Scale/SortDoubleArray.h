// In-place sort of an array of doubles, shared by the results page (its manual series) and the
// scale selection list (its 1:10 series).
#pragma once

#include "WinTypes.h"

#include <QList>

// Sorts the values ascending when ascending is nonzero, descending when it is 0; fewer than two
// values stay as they are. The scale's quick sort does it (middle element as pivot), so equal
// values end in the order that procedure gives them.
void SortDoubleArray(QList<double>& values, BOOL ascending);
