// The Lumo pages together in the real plug-in: which pages a user gets, and every page laid out
// with what the simulated Lumo reports (pictures under build/screenshots).
#include "LumoTestSupport.h"

#include "DialogLayoutCheck.h"

#include <QApplication>
#include <QLayout>

namespace LumoTest
{
using LumoPages = LumoFixture;

// Login 0 gets the first six titles, and logins 1 to 3 get all eight. Both the count and the order
// are checked, since callers address pages by index.
TEST_F(LumoPages, TheFactoryAndLogPagesAreForLoggedInUsersOnly)
{
    const QStringList all = {QStringLiteral("Ger\u00E4t"), QStringLiteral("Prozessbedingungen"),
                             QStringLiteral("Ausgangsgr\u00F6\u00DFen"), QStringLiteral("Ausgangsgrenzen"),
                             QStringLiteral("Test"), QStringLiteral("Linearisierung"), QStringLiteral("Factory"),
                             QStringLiteral("Log")};
    for (int login : {0, 1, 2, 3})
    {
        SCOPED_TRACE(login);
        // The second argument leaves out the link, as the page list depends on the login alone.
        CreateModule(login, false);
        const QStringList expected = login == 0 ? all.mid(0, 6) : all;
        ASSERT_EQ(module->GetPageCount(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            EXPECT_EQ(Page(i)->GetPageName(QString()), expected[i]) << i;
        // One index past the last page must give null, not a page hidden from this user.
        EXPECT_EQ(Page(static_cast<int>(expected.size())), nullptr);
        // The log page takes no part in a read.
        if (login > 0)
        {
            EXPECT_FALSE(module->ReadAll(Page(7)));
        }
        // Each round needs its own module. The pages go before the module that owns them, and the
        // pointer is cleared so that nothing uses the destroyed module afterwards.
        module->DestroyPages();
        extension->DestroyModule(module);
        module = nullptr;
    }
}

TEST_F(LumoPages, EveryPageShowsTheDeviceWithinItsArea)
{
    CreateModule(3);
    ASSERT_TRUE(module->ReadAll(Page(0)));
    host->resize(760, 600);
    host->show();
    for (int i = 0; i < module->GetPageCount(); ++i)
    {
        CDialogPage* page = Page(i);
        ASSERT_NE(page, nullptr) << i;
        SCOPED_TRACE(page->GetPageName(QStringLiteral("de")).toStdString());
        page->setGeometry(0, 0, 760, 600);
        page->show();
        QApplication::processEvents();
        // Forces a pending layout to be worked out now. Without it the check and the picture could
        // catch controls at their old positions.
        if (page->layout())
            page->layout()->activate();
        QApplication::processEvents();
        // Comparing with an empty list, not just testing for emptiness, puts the problems found
        // into the failure message.
        EXPECT_EQ(TestSupport::DialogLayoutProblems(page), QStringList());
        EXPECT_TRUE(TestSupport::SaveScreenshot(page, QStringLiteral("Lumo%1").arg(i)));
        // Hidden again so that it does not cover the next page.
        page->hide();
    }
}

TEST_F(LumoPages, EveryPageShowsEachOfItsValuesAtLevelsZeroAndThree)
{
    const std::map<int, QList<int>> tableCells = LinearizationTableCells();
    for (int level : {0, 3})
        EXPECT_EQ(EveryPageAfterARead(level, QStringLiteral("Lumo_Level"), tableCells), QStringList()) << level;
}
} // namespace LumoTest
