// The navigation bar's choice of the previous or next order on both engines: orders whose KOMN is
// not a number and orders another user holds locked are passed over.
#include "NavigationBar.h"

#include "ProductionDbFixture.h"

class RecordNavigation : public ProductionDbFixture
{
};

TEST_P(RecordNavigation, SkipsNonNumericAndForeignLockedOrders)
{
    ASSERT_TRUE(Exec("INSERT INTO tqs_orders (BARC, KOMN, POSI, Revision) VALUES "
                     "('start', '1000', 1, 0), ('letter', '1000A', 1, 0), ('foreign', '1001', 1, 0), "
                     "('mine', '1002', 1, 0), ('blank', '1003 ', 1, 0), ('last', '1004', 1, 0)"));
    ASSERT_TRUE(Db().LockRecord(TqsOrderKey{"foreign", "1001", 1, 0}, QStringLiteral("schmidt")));
    ASSERT_TRUE(Db().LockRecord(TqsOrderKey{"mine", "1002", 1, 0}, QStringLiteral("mueller")));
    const struct
    {
        TqsOrderKey from;
        int direction;
        int found;
        const char* barc;
    } cases[] = {
        {{"start", "1000", 1, 0}, +1, 1, "mine"},  // past a letter and a foreign lock; one's own lock is no obstacle
        {{"mine", "1002", 1, 0}, +1, 1, "last"},   // past a KOMN with a blank
        {{"last", "1004", 1, 0}, +1, 0, nullptr},  // nothing after the last
        {{"last", "1004", 1, 0}, -1, 1, "mine"},
        {{"mine", "1002", 1, 0}, -1, 1, "start"},
        {{"start", "1000", 1, 0}, -1, 0, nullptr},
    };
    for (const auto& c : cases)
    {
        TqsOrderKey key = c.from;
        EXPECT_EQ(CNavigationBar::FindLoadableOrder(Db(), key, c.direction, QStringLiteral("mueller")), c.found)
            << qPrintable(c.from.BARC) << ' ' << c.direction;
        if (c.barc)
        {
            EXPECT_EQ(key.BARC, QLatin1String(c.barc)) << qPrintable(c.from.BARC) << ' ' << c.direction;
        }
    }
    // For the user who holds it, the lock is no obstacle.
    TqsOrderKey key{"start", "1000", 1, 0};
    EXPECT_EQ(CNavigationBar::FindLoadableOrder(Db(), key, +1, QStringLiteral("schmidt")), 1);
    EXPECT_EQ(key.BARC, QStringLiteral("foreign"));
}

MIRENTOL_DB_ENGINES(RecordNavigation);
