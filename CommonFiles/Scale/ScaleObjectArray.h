// The objects of a layer or of a symbol, owned, in drawing order, with the scale's quick sort by
// sortorder.
#pragma once

#include "ScaleObject.h"

#include <memory>
#include <vector>

class CScaleObjectArray
{
public:
    using Items = std::vector<std::unique_ptr<CScaleObject>>;

    int GetSize() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    CScaleObject* GetAt(int index) const { return m_items[static_cast<size_t>(index)].get(); }
    void Add(std::unique_ptr<CScaleObject> object) { m_items.push_back(std::move(object)); }
    // Removes the object at the index and hands it over.
    std::unique_ptr<CScaleObject> TakeAt(int index);
    void RemoveAll() { m_items.clear(); }

    // Ascending by sortorder; nothing happens for fewer than two objects.
    void Sort();

    Items::const_iterator begin() const { return m_items.begin(); }
    Items::const_iterator end() const { return m_items.end(); }

private:
    Items m_items;
};
