#include "HartButtonRun.h"

#include "FormatText.h"
#include "HartDeviceModule.h"
#include "HartDriver.h"
#include "HartPage.h"
#include "HartTextIds.h"
#include "XMessageBox.h"

CHartButtonRun::CHartButtonRun(CHartPage* page) : m_page(page) {}

bool CHartButtonRun::Ready()
{
    if (m_page && m_page->GetModule() && m_page->GetDriver())
        return true;
    const HartTextIds& ids = GetHartTextIds();
    XMessageBox(m_page, HartText(ids.noDriver), HartText(ids.error), MB_OK | MB_ICONERROR);
    return false;
}

bool CHartButtonRun::Load(int number, CHartCommand& command)
{
    CHartDriver* driver = m_page ? m_page->GetDriver() : nullptr;
    if (driver && driver->GetCommand(number, command))
        return true;
    if (!m_reportedMissing)
    {
        const HartTextIds& ids = GetHartTextIds();
        XMessageBox(m_page, HartText(ids.noCommandData), HartText(ids.error), MB_OK | MB_ICONERROR);
    }
    m_reportedMissing = true;
    return false;
}

bool CHartButtonRun::Run(const std::vector<CHartCommand*>& list, const CHartCommand& reported, bool progress,
                         bool optimise, bool reading)
{
    CHartDeviceModule* module = m_page ? m_page->GetModule() : nullptr;
    if (!module)
        return false;
    module->m_commandList = list;
    const int failures = module->ExecuteCommands(progress ? TRUE : FALSE, optimise ? TRUE : FALSE,
                                                 reading ? TRUE : FALSE, nullptr, 0);
    module->m_commandList.clear();
    if (failures == 0)
        return true;
    const HartTextIds& ids = GetHartTextIds();
    XMessageBox(m_page, FormatText(HartText(ids.errorInCommand), {reported.GetErrorText()}), HartText(ids.error),
                MB_OK | MB_ICONERROR);
    return false;
}
