/*
 * Walks the table that MessageVocabulary returns and checks it against the MirentolMessage
 * enumeration, the numbers Platform::RegisterWindowMessage hands out and the lookup by name.
 * Index, enumeration value and name must stay in step, because each round starts from the index
 * and reaches the others through it.
 */
#include "MessageVocabulary.h"

#include "PageMessages.h"
#include "RegisteredMessages.h"

#include <QSet>

#include <gtest/gtest.h>


TEST(MessageVocabulary, OneNumberPerNameSharedWithEveryModule)
{
    size_t count = 0;
    const MessageDefinition* table = MessageVocabulary(&count);
    ASSERT_EQ(count, static_cast<size_t>(MirentolMessage::Count));

    QSet<UINT> ids;
    QSet<QString> names;
    for (size_t i = 0; i < count; ++i)
    {
        const MessageDefinition& m = table[i];
        SCOPED_TRACE(m.name);
        EXPECT_EQ(static_cast<size_t>(m.message), i) << "the table is in the order of the enumeration";
        EXPECT_TRUE(m.registrationStep == 1 || m.registrationStep == 3 || m.registrationStep == 6 ||
                    m.registrationStep == 10);
        const UINT id = MessageId(m.message);
        EXPECT_NE(id, 0u);
        // Any module registering the name, in any letter case, gets the same number.
        EXPECT_EQ(Platform::RegisterWindowMessage(QString::fromLatin1(m.name).toLower()), id);
        // The pointer itself is compared, so the lookup must return the entry inside the table,
        // and not a copy.
        EXPECT_EQ(FindMessage(QString::fromLatin1(m.name).toLower()), &m);
        ids.insert(id);
        names.insert(QString::fromLatin1(m.name));
    }
    // A set drops duplicates, so two entries sharing a number would leave it smaller than count.
    EXPECT_EQ(ids.size(), static_cast<int>(count)) << "no two names share a number";
    EXPECT_EQ(names.size(), static_cast<int>(count));
    EXPECT_EQ(FindMessage(QStringLiteral("TAVORDX_LOG_UPDATE")), nullptr) << "the plug-ins' own log messages are theirs";

    // The pages keep their numbers where the page base has them.
    EXPECT_EQ(MessageId(MirentolMessage::DialogPageLeave), PageMessage::Leave());
    EXPECT_EQ(MessageId(MirentolMessage::DialogDataNew), PageMessage::DataNew());
}
