#include "ScalePointArray.h"

#include "ScaleQuickSort.h"

#include <utility>

void CScalePointArray::Sort(bool ascending)
{
    if (m_points.size() < 2)
        return;
    ScaleSort::QuickSort(
        m_points.data(), 0, GetSize() - 1, [](const ScalePoint& p) { return std::pair<double, double>(p.q, p.skt); },
        ascending);
}
