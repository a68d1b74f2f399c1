// The framework's device and process-conditions pages in a module configured as the TavorDX plug-in
// configures them, against the simulated transmitter, with the embedded program and substance
// databases, and a small stand-in for the linearisation page (its upper range value, its unit and
// its flow type, which the two pages take over).
#pragma once

#include "ExtensionTestSupport.h"
#include "PageDevice.h"
#include "PageProcessConditions.h"
#include "SubstanceDb.h"
#include "Tqs32Db.h"

#include <ostream>

// Texts in the messages of failed expectations.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace ExtensionTest
{
class CLinearizationStubPage : public CHartPage
{
public:
    CLinearizationStubPage(CHartDeviceModule* module, QWidget* parent);
    void SetEndValue(const QString& value);

    CHartEdit* m_endValue = nullptr;
    CHartComboBox* m_endUnit = nullptr;
    CHartComboBox* m_flowType = nullptr;

protected:
    void FillComboBoxes() override;
};

// Device page, process-conditions page and the linearisation stand-in, model "TavorDX".
HartModuleProfile TavorDXPagesProfile();
// The folder of the built programs and their databases.
QString BinFolder();

class TavorDXPagesFixture : public ModuleFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The module for a user of that access level (program and substance database lent unless
    // withCatalogue is false), its pages (those of the profile given, else the device and
    // process-conditions pages with the linearisation stand-in) and its link.
    void CreatePagesModule(int userLevel, const HartModuleProfile* pagesProfile = nullptr);
    CPageDevice* DevicePage() const;
    CPageProcessConditions* ProcessPage() const;
    CLinearizationStubPage* LinearizationStub() const;
    // Shows the page in the host at the size of the host's page area, laid out.
    void ShowPage(QWidget* page);

    Tqs32Db programDb;
    CSubstanceDb substanceDb;
    bool withCatalogue = true;
};
} // namespace ExtensionTest
