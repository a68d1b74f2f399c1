// The real Lumo plug-in in the test host: its extension, and its module against the simulated Lumo
// (unlock by access class and re-lock, the linearisation-table check, the fixed answers).
#include "LumoTestSupport.h"

#include "Prompt.h"
#include "XMessageBox.h"

#include <QFile>

#include <dlfcn.h>

namespace LumoTest
{
TEST(LumoPlugin, ReportsOneDeviceTypeWhateverTheEditionAndMakesModulesOnlyWithADocument)
{
    void* library = ::dlopen(QFile::encodeName(PluginPath()).constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    auto create = reinterpret_cast<CreateExtensionFunction>(::dlsym(library, CreateExtensionName));
    auto destroy = reinterpret_cast<DestroyExtensionFunction>(::dlsym(library, DestroyExtensionName));
    ASSERT_NE(create, nullptr);
    ASSERT_NE(destroy, nullptr);
    CTransmitterExtension* extension = create();
    ASSERT_NE(extension, nullptr);
    for (int edition : {0, 1})
    {
        extension->SetEditionFlag(edition);
        EXPECT_EQ(extension->GetDeviceType(0), QStringLiteral("TRANSMITTER-HART-Lumo")) << edition;
    }
    EXPECT_EQ(extension->GetInterfaceVersion(0), QStringLiteral("0.1.0.0"));
    EXPECT_EQ(extension->GetVersion(0), QStringLiteral("0.1.0.0"));
    EXPECT_EQ(extension->CreateModule(0), nullptr);
    extension->DestroyModule(nullptr);
    destroy(extension);
    destroy(nullptr);
    ::dlclose(library);
}

using LumoModule = LumoFixture;

TEST_F(LumoModule, OpensTheDeviceForTheUsersAccessClassAndLocksItAgain)
{
    // Login level -> the class whose pair unlocks the device.
    const struct
    {
        int login;
        int accessClass;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.login);
        profile.ClearEvents();
        CreateModule(c.login);
        // The table's state (is it under configuration?), then the unlock: the Lumo has no unit
        // system or I/O module to ask for.
        const auto events = profile.Events();
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].command, 142);
        EXPECT_EQ(events[1].command, 166);
        EXPECT_EQ(events[1].responseCode, 0);
        EXPECT_EQ(profile.UnlockedClass(), c.accessClass);
        module->SetProtectionLevel();
        EXPECT_EQ(profile.UnlockedClass(), -1);
        EXPECT_EQ(profile.EventsOf(166).size(), 2u);
        module->DestroyPages();
        extension->DestroyModule(module);
        module = nullptr;
    }
}

TEST_F(LumoModule, ARefusedOrUnansweredUnlockLeavesTheLinkRunning)
{
    // A device that knows other codes refuses the unlock; the start-up goes on.
    CLumoSimulatorProfile::ProtectionCode other[3] = {{9, 1}, {9, 2}, {9, 3}};
    profile.SetProtectionCodes(other, lock);
    CreateModule(3);
    const auto refused = profile.EventsOf(166);
    ASSERT_FALSE(refused.empty());
    for (const auto& event : refused)
        EXPECT_EQ(event.responseCode, CLumoSimulatorProfile::AccessRestricted);
    EXPECT_EQ(profile.UnlockedClass(), -1);
    // A silent device: three tries, no answer, still a running link for the host to reconnect.
    module->DestroyPages();
    extension->DestroyModule(module);
    module = nullptr;
    simulator.InjectFault(CHartSimulator::Fault::Silence, 3);
    CreateModule(3);
    EXPECT_EQ(profile.UnlockedClass(), -1);
}

TEST_F(LumoModule, TheTableCheckListsTheReportedBitsInBitOrder)
{
    CreateModule(3);
    const struct
    {
        BYTE statusByte1;
        QStringList lines;
    } cases[] = {
        {0x00, {}},
        {0x81, {QStringLiteral("no Linearization Table valid"), QStringLiteral("last y value not 100%")}},
        {0x30, {QStringLiteral("too few Number of x y values"), QStringLiteral("x y values not increasing")}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.statusByte1);
        // Only byte 1 speaks of the table: the others are set and must not count.
        profile.SetStatusBytes(0xFF, c.statusByte1, 0x0F, 0x0F);
        Platform::CDefaultButtonAnswerer answers;
        Platform::CPromptAnswererScope scope(&answers);
        EXPECT_EQ(module->CheckLinearizationTable(nullptr), c.lines.isEmpty() ? TRUE : FALSE);
        if (c.lines.isEmpty())
        {
            EXPECT_TRUE(answers.asked.isEmpty());
            continue;
        }
        ASSERT_EQ(answers.asked.size(), 1);
        const QString text = answers.asked[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Linearisierung nicht erfolgreich!"))) << text.toStdString();
        EXPECT_EQ(text.section(QStringLiteral("\n\n"), -1), c.lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        EXPECT_EQ(answers.asked[0].caption, QStringLiteral("Fehler"));
    }
    // No answer: the check fails without a box.
    simulator.InjectFault(CHartSimulator::Fault::Silence, 3);
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    EXPECT_FALSE(module->CheckLinearizationTable(nullptr));
    EXPECT_TRUE(answers.asked.isEmpty());
}

TEST_F(LumoModule, AnswersWhatTheLumoCannotDo)
{
    CreateModule(3);
    const BYTE* types = nullptr;
    int count = 0;
    ASSERT_TRUE(module->GetSupportedDeviceTypes(&types, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(types[0], 230);
    // No linearisation run of its own: nothing goes to the device.
    EXPECT_FALSE(module->StartLinearization(TRUE));
    EXPECT_TRUE(TakeRequests().empty());
    EXPECT_FALSE(module->CanProceed());
    EXPECT_TRUE(module->IsReadOfferEnabled());
}
} // namespace LumoTest
