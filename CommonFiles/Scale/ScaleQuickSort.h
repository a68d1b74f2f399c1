// The quick sort of the scale's arrays. Equal elements end up in the order this procedure gives
// them (it is not stable), and stored scales rely on that order, so the arrays use exactly this
// procedure rather than a library sort.
#pragma once

#include <utility>

namespace ScaleSort
{
// Sorts a[lo..hi] by key(element), ascending or descending: the middle element's key is the pivot;
// i advances while a[i] comes before the pivot, j moves back while the pivot comes before a[j];
// elements are swapped while i <= j; then both parts are sorted the same way.
template <typename T, typename KeyOf>
void QuickSort(T* a, int lo, int hi, const KeyOf& key, bool ascending)
{
    auto before = [ascending](const auto& x, const auto& y) { return ascending ? x < y : y < x; };
    while (lo < hi)
    {
        const auto pivot = key(a[(lo + hi) / 2]);
        int i = lo;
        int j = hi;
        do
        {
            while (before(key(a[i]), pivot))
                ++i;
            while (before(pivot, key(a[j])))
                --j;
            if (i <= j)
            {
                if (i != j)
                    std::swap(a[i], a[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        // The smaller part recursively and the larger one in the loop keeps the stack shallow; the
        // two parts are disjoint, so the result is the same in either order.
        if (j - lo < hi - i)
        {
            if (lo < j)
                QuickSort(a, lo, j, key, ascending);
            lo = i;
        }
        else
        {
            if (i < hi)
                QuickSort(a, i, hi, key, ascending);
            hi = j;
        }
    }
}
} // namespace ScaleSort
