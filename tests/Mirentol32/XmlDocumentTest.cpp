// The document commands around XML files and a new document: the proposed file name, what a
// failed write leaves alone, the "Open" entry's choice between the database and a file, and the
// new-document question.
#include "DocCommandsFixture.h"

#include "DocumentFileDialog.h"
#include "Mirentol32App.h"
#include "ProcessObjects.h"

#include "ProgramSettings.h"
#include "TqsData.h"

#include "ProgramInfo.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace
{
// Answers the file dialogs with a path and keeps what they were asked.
class XmlFileAnswers
{
public:
    explicit XmlFileAnswers(QString path)
    {
        m_before = InstallDocumentFileAnswerer([this, path](const DocumentFileRequest& request) {
            asked << request;
            return path;
        });
    }
    ~XmlFileAnswers() { InstallDocumentFileAnswerer(m_before); }
    QList<DocumentFileRequest> asked;

private:
    DocumentFileAnswerer m_before;
};

const TqsOrderKey kXmlKey{QStringLiteral("100200"), QStringLiteral("300400"), 10, 0};
} // namespace

using XmlDocument = DocCommandsFixture;

TEST_P(XmlDocument, SaveProposesTheOrderAndMovesOnlyWhenWritten)
{
    const QString me = Platform::UserName();
    ASSERT_TRUE(StoreOrder(kXmlKey));
    ASSERT_EQ(App().LoadRecord(kXmlKey, 1), 1);
    g_data->m_Commission.VkNo = QStringLiteral("300401");

    // A file that cannot be written: box 103, and the order, the lock and the title stay.
    {
        XmlFileAnswers answers(ProgramFolder().File(QStringLiteral("fehlt/Ordner/x.xml")));
        App().OnSaveXml();
        ASSERT_EQ(answers.asked.size(), 1);
        EXPECT_TRUE(answers.asked[0].save);
        EXPECT_EQ(answers.asked[0].proposedName, QStringLiteral("100200_300401_0010.xml"));
        EXPECT_EQ(answers.asked[0].filter, QStringLiteral("XML Dateien (*.xml)|*.xml|Alle Dateien (*.*)|*.*||"));
    }
    EXPECT_EQ(TakeAsked(), QStringList{QStringLiteral("Die Daten konnten nicht gespeichert werden.")});
    EXPECT_EQ(App().m_strLastVkNo, QStringLiteral("300400"));
    EXPECT_EQ(App().m_LockedRecordKey, kXmlKey);
    EXPECT_EQ(LockRows(), QStringList{QStringLiteral("100200|300400|10|0|") + me});

    // Written: the document's file now; the record's lock goes.
    const QString path = ProgramFolder().File(QStringLiteral("auftrag.xml"));
    {
        XmlFileAnswers answers(path);
        App().OnSaveXml();
    }
    EXPECT_TRUE(TakeAsked().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(App().m_strLastVkNo, QStringLiteral("300401"));
    EXPECT_TRUE(App().m_LockedRecordKey.BARC.isEmpty());
    EXPECT_TRUE(LockRows().isEmpty());

    // Cancelled: nothing written, nothing asked.
    {
        XmlFileAnswers answers{QString()};
        App().OnSaveXml();
    }
    EXPECT_TRUE(TakeAsked().isEmpty());

    // Empty order numbers: an XML file needs none; the name starts with two underscores.
    g_data->m_Commission.PaNo.clear();
    g_data->m_Commission.VkNo.clear();
    g_data->m_Commission.PositionNo = 0;
    {
        XmlFileAnswers answers{QString()};
        App().OnSaveXml();
        ASSERT_EQ(answers.asked.size(), 1);
        EXPECT_EQ(answers.asked[0].proposedName, QStringLiteral("__0000.xml"));
    }
    EXPECT_TRUE(TakeAsked().isEmpty());
}

// "Open" reads from the database only with the read right; otherwise it opens a file, and the
// record's lock is released.
TEST_P(XmlDocument, OpenEntryChoosesByTheReadRight)
{
    ASSERT_TRUE(StoreOrder(kXmlKey));
    ASSERT_EQ(App().LoadRecord(kXmlKey, 1), 1);
    CTqsData file;
    file.NewDocument(false);
    file.m_Commission.PaNo = QStringLiteral("987654");
    const QString path = ProgramFolder().File(QStringLiteral("datei.xml"));
    ASSERT_EQ(file.WriteXml(path, false, false), 1);

    CreateUserTable();
    AddUserRow(Platform::UserName(), QStringLiteral("normal"), 0, 1);
    {
        XmlFileAnswers answers(path);
        App().OnFileOpenDispatch();
        ASSERT_EQ(answers.asked.size(), 1);
        EXPECT_FALSE(answers.asked[0].save);
    }
    EXPECT_EQ(g_data->m_Commission.PaNo, QStringLiteral("987654"));
    EXPECT_TRUE(LockRows().isEmpty());
    EXPECT_TRUE(TakeAsked().isEmpty());
}

TEST_P(XmlDocument, NewDocumentOnlyAfterYes)
{
    ASSERT_TRUE(StoreOrder(kXmlKey));
    ASSERT_EQ(App().LoadRecord(kXmlKey, 1), 1);
    Answerer() = ShellTest::RecordingAnswerer(false);
    App().OnFileNew();
    EXPECT_EQ(TakeAsked(), QStringList{QStringLiteral(
                               "Mit diesem Befehl werden alle aktuellen Daten verworfen.\nWollen Sie fortfahren?")});
    EXPECT_EQ(g_data->m_Commission.PaNo, QStringLiteral("100200")) << "No changes nothing";
    EXPECT_EQ(LockRows().size(), 1);

    Answerer() = ShellTest::RecordingAnswerer(true);
    App().OnFileNew();
    EXPECT_EQ(TakeAsked().size(), 1);
    EXPECT_EQ(g_data->m_Commission.PaNo, QStringLiteral("0"));
    EXPECT_EQ(App().m_strLastVkNo, QStringLiteral("0"));
    EXPECT_TRUE(LockRows().isEmpty());
    EXPECT_TRUE(App().m_LockedRecordKey.BARC.isEmpty());
}

MIRENTOL_DB_ENGINES(XmlDocument);

TEST(DocumentFileFilter, TableFilterBecomesDialogFilter)
{
    EXPECT_EQ(DocumentFileFilter(QStringLiteral("XML Dateien (*.xml)|*.xml|Alle Dateien (*.*)|*.*||")),
              QStringLiteral("XML Dateien (*.xml);;Alle Dateien (*)"));
    EXPECT_EQ(DocumentFileFilter(QStringLiteral("SQL files (*.sql)|*.sql;*.txt||")),
              QStringLiteral("SQL files (*.sql *.txt)"));
}
