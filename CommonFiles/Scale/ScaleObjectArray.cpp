/*
 * Removes objects from an owning array and sorts it in place.
 */
#include "ScaleObjectArray.h"

#include "ScaleQuickSort.h"

std::unique_ptr<CScaleObject> CScaleObjectArray::TakeAt(int index)
{
    const auto at = m_items.begin() + index;
    // Ownership moves out first, since erasing the slot would otherwise destroy the object.
    std::unique_ptr<CScaleObject> object = std::move(*at);
    m_items.erase(at);
    return object;
}

void CScaleObjectArray::Sort()
{
    if (m_items.size() < 2)
        return;
    ScaleSort::QuickSort(
        m_items.data(), 0, GetSize() - 1, [](const std::unique_ptr<CScaleObject>& o) { return o->GetSortOrder(); },
        true);
}
