/*
 * Walks the constant list in order, dropping a laser module when its hide flag is set; a null
 * settings pointer counts as hiding both.
 */
#include "ScaleOutputDevices.h"

#include "ProgramSettings.h"

QList<int> ScaleOutputDevices::Offered(const CProgramSettings* settings)
{
    const bool hideFoba = settings ? settings->m_fobaRenderer.HideModule : true;
    const bool hideMarkUs = settings ? settings->m_markusRenderer.HideModule : true;
    QList<int> offered;
    for (int id : All)
        if (!(id == FobaLaser && hideFoba) && !(id == MarkUs && hideMarkUs))
            offered.append(id);
    return offered;
}
