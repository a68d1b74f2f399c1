// The data objects both programs share with all their parts: the calibration document, the user
// units, the substance database and the program database. The program builds them in this order
// among its other process-wide objects and publishes each as its global while it exists; they go
// in reverse, each global back to null before its object goes. While they exist the unit lists
// (CUnitComboBox) check their units against the output signal of the document's device.
#pragma once

#include <functional>
#include <memory>

class CSubstanceDb;
class CTqsData;
class CUserUnitList;
class Tqs32Db;

// The shared objects while they exist; null before and after.
extern CTqsData* g_data;
extern CUserUnitList* g_userUnits;
extern CSubstanceDb* g_substanceDb;
extern Tqs32Db* g_tqsDb;

// Builds an object and publishes it as the global.
template <class T, class Published> void BuildPublished(std::unique_ptr<T>& owner, Published*& global)
{
    owner = std::make_unique<T>();
    global = owner.get();
}

// The global goes back to null before the object goes.
template <class T, class Published> void DestroyPublished(std::unique_ptr<T>& owner, Published*& global)
{
    global = nullptr;
    owner.reset();
}

class CProgramDataObjects
{
public:
    // Told of each object after it was built (true) and before it goes (false), by name: "document",
    // "user units", "substance database", "program database".
    using Observer = std::function<void(const char* object, bool built)>;

    explicit CProgramDataObjects(Observer observer = {});
    ~CProgramDataObjects();
    CProgramDataObjects(const CProgramDataObjects&) = delete;
    CProgramDataObjects& operator=(const CProgramDataObjects&) = delete;

private:
    void Tell(const char* object, bool built) const;

    Observer m_observer;
    std::unique_ptr<CTqsData> m_data;
    std::unique_ptr<CUserUnitList> m_userUnits;
    std::unique_ptr<CSubstanceDb> m_substanceDb;
    std::unique_ptr<Tqs32Db> m_tqsDb;
};
