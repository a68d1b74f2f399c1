// The results page on the test selection database (three families) with the stand-in core: a water
// task of 100 l/h ready in the document, the family "VX72/VX75" (masks "VX72*;VX75*", types "5;6")
// chosen, and the hint and "no device" messages in the database.
#pragma once

#include "SelectionFixture.h"

#include "DeviceResult.h"
#include "FakeSelectionCore.h"

#include <QStringList>

#include <memory>

class CPageResults;

namespace DastropeTest
{
class ResultsFixture : public SelectionFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The texts of the boxes shown so far, and forgets them.
    QStringList TakeBoxes();
    // The core's results of a mask, one per record, and the mask set as the core's "DeviceId".
    void Serve(const std::string& mask, const std::vector<CFakeSelectionCore::Values>& results);
    // The water task of 100 l/h in the document.
    void SetWaterTask();
    // The desired maximum flow of the task (customer unit).
    void SetDesiredFlow(double flow);

    std::unique_ptr<CPageResults> m_page;
    CFakeSelectionCore* m_core = nullptr;
};
} // namespace DastropeTest
