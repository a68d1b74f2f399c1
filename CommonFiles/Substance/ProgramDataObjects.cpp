#include "ProgramDataObjects.h"

#include "SubstanceDb.h"
#include "Tqs32Db.h"
#include "TqsData.h"
#include "UnitComboBox.h"
#include "UserUnitList.h"

CTqsData* g_data = nullptr;
CUserUnitList* g_userUnits = nullptr;
CSubstanceDb* g_substanceDb = nullptr;
Tqs32Db* g_tqsDb = nullptr;

CProgramDataObjects::CProgramDataObjects(Observer observer) : m_observer(std::move(observer))
{
    BuildPublished(m_data, g_data);
    Tell("document", true);
    BuildPublished(m_userUnits, g_userUnits);
    Tell("user units", true);
    BuildPublished(m_substanceDb, g_substanceDb);
    Tell("substance database", true);
    BuildPublished(m_tqsDb, g_tqsDb);
    Tell("program database", true);
    // Every unit list of the program shows in red the units that the electric output signal of the
    // document's device cannot carry, as the program database says (no message when it cannot).
    CUnitComboBox::SetUnitCheck([data = m_data.get(), db = m_tqsDb.get()](int unitId, int unitType) {
        const int signal = data->m_DeviceData.OutputSignalId;
        return signal > 0 && !db->GetOutputSignalUnits(signal, unitType, unitId, 0);
    });
}

CProgramDataObjects::~CProgramDataObjects()
{
    CUnitComboBox::SetUnitCheck(nullptr);
    Tell("program database", false);
    DestroyPublished(m_tqsDb, g_tqsDb);
    Tell("substance database", false);
    DestroyPublished(m_substanceDb, g_substanceDb);
    Tell("user units", false);
    DestroyPublished(m_userUnits, g_userUnits);
    // The document keeps no pointer to the units it was lent.
    if (m_data)
        m_data->m_pUserUnits = nullptr;
    Tell("document", false);
    DestroyPublished(m_data, g_data);
}

void CProgramDataObjects::Tell(const char* object, bool built) const
{
    if (m_observer)
        m_observer(object, built);
}
