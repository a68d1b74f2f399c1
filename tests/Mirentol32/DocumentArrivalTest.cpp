// A document that arrives while the program runs (a record of the production database, an XML file,
// a hand-over from the selection program, a document on the command line) is the one that an
// external program's copy holds and that the next save stores: a page that is not shown never
// writes an older document's entries into it. On a production database of each engine, with the
// main window created as at start-up.
#include "DocCommandsFixture.h"

#include "ExternalProgramList.h"
#include "Mirentol32App.h"
#include "Mirentol32Dlg.h"
#include "ProcessObjects.h"

#include "DialogTemplate.h"
#include "SubstanceDb.h"
#include "TqsData.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
const TqsOrderKey kArrivingKey{QStringLiteral("471100"), QStringLiteral("081500"), 10, 0};
constexpr int kSubstanceNameEdit = 389;

// The arriving document: a medium of its own, at its own temperature and flow.
void FillArriving(CTqsData& doc)
{
    doc.NewDocument(false);
    CTqsProductionDb::SetOrderKey(doc, kArrivingKey);
    CalculationData& calculation = doc.m_Calculations[0];
    calculation.Substance[0].Name = QStringLiteral("Glykol");
    calculation.Substance[0].Temperature.Value = 61.5;
    calculation.Flow[0].MaxFlow.Value = 432.0;
}
} // namespace

class DocumentArrival : public DocWindowFixture
{
};

TEST_P(DocumentArrival, NoHiddenPageWritesAnOlderDocumentIntoIt)
{
    CTqsData arriving;
    FillArriving(arriving);
    const QString file = ProgramFolder().File(QStringLiteral("Glykol.xml"));
    ASSERT_EQ(arriving.WriteXml(file, false, false), 1);
    const QString handOver = ProgramFolder().File(QStringLiteral("Dastrope_Transfer.xml"));
    ASSERT_EQ(arriving.WriteXml(handOver, false, false), 1);
    ASSERT_EQ(Db().SaveOrder(&arriving), SAVE_ORDER_OK);
    CreateUserTable();
    AddUserRow(g_data->m_UserName, QStringLiteral("experte"), 1, 1);

    struct Case
    {
        const char* name;
        QString commandLine;
        // The substance page has shown the document before (the water of a new document).
        bool pageShownBefore;
        std::function<void()> arrive;
        bool substancePageShowsIt; // the page shows the arrived document before it is entered
    };
    const Case cases[] = {
        {"a record of the production database", QString(), true,
         [this] { ASSERT_EQ(App().LoadRecord(kArrivingKey, 1), 1); }, true},
        {"an XML file", QString(), true, [this, file] { m_dlg->OpenDocumentFile(file); }, false},
        {"a hand-over", QString(), false, [this, handOver] { ASSERT_EQ(m_dlg->LoadHandOverFile(handOver, 1), 1); },
         false},
        {"a document on the command line", file, false, nullptr, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(CreateWindow(c.commandLine));
        if (c.pageShownBefore)
        {
            m_dlg->ActivatePage(&m_dlg->m_pageSubstance);
            m_dlg->ActivatePage(&m_dlg->m_pageOrder);
        }
        if (c.arrive)
        {
            ASSERT_NO_FATAL_FAILURE(c.arrive());
        }
        ASSERT_NE(m_dlg->GetActivePage(), &m_dlg->m_pageSubstance);
        if (c.substancePageShowsIt)
        {
            EXPECT_EQ(Controls::GetDlgItemText(&m_dlg->m_pageSubstance, kSubstanceNameEdit), QStringLiteral("Glykol"));
        }

        // An external program gets a copy of the document.
        g_externalPrograms->RemoveAll();
        g_externalPrograms->AddEntry(QStringLiteral("Kopie"), QStringLiteral("/bin/true %1%"), QString(), 0);
        const int copies = App().m_tempFiles.size();
        const QList<RevisionEntry> revisions = g_data->m_Security.Revisions;
        m_dlg->OnCommand(34000, 0);
        ASSERT_EQ(App().m_tempFiles.size(), copies + 1);
        CTqsData copy;
        ASSERT_EQ(copy.ReadXml(App().m_tempFiles.last()), 1);
        // The copy carries a revision of this moment; the document, which nothing stored, keeps its own.
        EXPECT_EQ(copy.m_Security.Revisions.size(), revisions.size() + 1);
        EXPECT_EQ(g_data->m_Security.Revisions, revisions);
        for (const CTqsData* doc : {static_cast<const CTqsData*>(g_data), static_cast<const CTqsData*>(&copy)})
        {
            const CalculationData& calculation = doc->m_Calculations[0];
            EXPECT_EQ(calculation.Substance[0].Name, QStringLiteral("Glykol"));
            EXPECT_EQ(calculation.Substance[0].Temperature.Value, 61.5);
            EXPECT_EQ(calculation.Flow[0].MaxFlow.Value, 432.0);
            EXPECT_EQ(calculation.IsModified, 0);
        }

        DestroyWindow();
        App().UnlockLoadedRecord();
        g_data->NewDocument(false);
    }
}

MIRENTOL_DB_ENGINES(DocumentArrival);
