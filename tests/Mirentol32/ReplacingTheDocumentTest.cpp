// Every road that puts another document in place of the operator's asks first when the document
// holds unsaved work, as the exit does: Cancel keeps the document and loads nothing, No loads,
// Yes saves and then loads. The roads: a record of the production database, the navigation bar's
// next record, an XML file, the selection program's hand-over, a new document, and the deletion of
// the open revision (another revision of the position leaves the document alone). A document that
// merely shows a loaded record (its scale on "Skala") holds no such work; a taken-over selection
// does until it is saved. Where nobody can be asked, the work is kept beside the program. On a
// production database of each engine, with the main window created as at start-up.
#include "DocCommandsFixture.h"

#include "FillText.h"
#include "Mirentol32App.h"
#include "Mirentol32Dlg.h"
#include "NavigationBar.h"
#include "PageOrder.h"
#include "ProgramDataObjects.h"

#include "DocumentFileDialog.h"
#include "NumericEdit.h"
#include "HandOverTexts.h"
#include "HartCommunication.h"
#include "HartConfigDlg.h"
#include "PageTransmitter.h"
#include "PageTransmitterProtocol.h"
#include "ProgramSettings.h"
#include "TqsData.h"

#include "BusyWork.h"
#include "MessageVocabulary.h"
#include "TestSupport.h"
#include "OtherBench.h"

#include <QAbstractButton>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QGroupBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace
{
const TqsOrderKey kReplacingWorkKey{QStringLiteral("471100"), QStringLiteral("081901"), 1, 0};
const TqsOrderKey kReplacingNextKey{QStringLiteral("471100"), QStringLiteral("081902"), 1, 0};
const QString kReplacingStoredRemark = QStringLiteral("wie geliefert");
const QString kReplacingTypedRemark = QStringLiteral("Nachtrag: Schwimmer getauscht");
constexpr int kReplacingNewCommand = 57600;
constexpr int kReplacingXmlOpenCommand = 57601;
constexpr int kReplacingDeleteCommand = 32783;

// A document of an order whose device has a scale with its points.
void ReplacingFillOrder(CTqsData& doc, const TqsOrderKey& key)
{
    DocCommandsFixture::FillOrderWithScale(doc, key);
    doc.m_Commission.Remarks = kReplacingStoredRemark;
}
} // namespace

class ReplacingTheDocument : public DocWindowFixture
{
protected:
    void SetUp() override
    {
        DocWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(OpenBench({kReplacingWorkKey, kReplacingNextKey}, ReplacingFillOrder));
    }

    // The order's remark as the database holds it.
    QString StoredRemark(const TqsOrderKey& key)
    {
        CTqsData stored;
        CTqsProductionDb::SetOrderKey(stored, key);
        return Db().LoadOrder(&stored) ? stored.m_Commission.Remarks : QStringLiteral("<not loaded>");
    }
    QPlainTextEdit* Remarks() { return Platform::FindControl<QPlainTextEdit>(&m_dlg->m_pageOrder, CPageOrder::IDC_REMARKS); }
    // The record the operator works on, stored and loaded afresh, with nothing unsaved.
    void LoadWorkRecord()
    {
        // A new document releases the record's lock.
        App().NewDocument(0);
        CTqsData doc;
        ReplacingFillOrder(doc, kReplacingWorkKey);
        ASSERT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_OK);
        ASSERT_EQ(App().LoadRecord(kReplacingWorkKey, 1), 1);
        ASSERT_FALSE(App().HasUnsavedWork());
        TakeAsked();
    }
    // A document file with this VK number.
    QString WriteFile(const QString& name, const QString& vkNo)
    {
        CTqsData doc;
        ReplacingFillOrder(doc, TqsOrderKey{QStringLiteral("471100"), vkNo, 1, 0});
        const QString path = ProgramFolder().File(name);
        EXPECT_EQ(doc.WriteXml(path, false, false), 1);
        return path;
    }
    QString ReplaceQuestion() { return App().GetString(4583); }
    // The hand-over's one question when it would replace the work record's unsaved work.
    QString HandOverQuestion()
    {
        return FillText(App().GetString(4586), {kReplacingWorkKey.BARC, kReplacingWorkKey.KOMN, QString::number(kReplacingWorkKey.POSI)});
    }

    struct Road
    {
        const char* name;
        std::function<void()> go;
        // Answers to questions the road asks before the one for unsaved work.
        QList<uint32_t> before;
        // The VK number of the document that replaces the operator's.
        QString vkNo;
        // The document that arrives counts as unsaved work.
        bool arrivesUnsaved = false;
        // The road's own question for unsaved work, in place of the common one.
        QString question = QString();
    };
    QList<Road> Roads()
    {
        const QString file = WriteFile(QStringLiteral("Auftrag.xml"), QStringLiteral("081903"));
        const QString handOver = WriteFile(QLatin1String(CMirentol32Dlg::HandOverFileName), QStringLiteral("081904"));
        return {
            {"a record of the production database", [this] { App().LoadRecord(kReplacingNextKey, 1); }, {}, kReplacingNextKey.KOMN},
            {"the navigation bar's next record",
             [this] {
                 auto* next = Platform::FindControl<QAbstractButton>(&m_dlg->m_navigationBar, CNavigationBar::IDC_NEXT_RECORD);
                 ASSERT_TRUE(next && next->isEnabled());
                 next->click();
             },
             {},
             kReplacingNextKey.KOMN},
            {"an XML file",
             [this, file] {
                 const DocumentFileAnswerer previous =
                     InstallDocumentFileAnswerer([file](const DocumentFileRequest&) { return file; });
                 m_dlg->OnCommand(kReplacingXmlOpenCommand, 0);
                 InstallDocumentFileAnswerer(previous);
             },
             {},
             QStringLiteral("081903")},
            {"the selection program's hand-over", [this, handOver] { m_dlg->LoadHandOverFile(handOver, 0); }, {},
             QStringLiteral("081904"), true, HandOverQuestion()},
            {"a new document", [this] { m_dlg->OnCommand(kReplacingNewCommand, 0); }, {}, QStringLiteral("0")},
        };
    }
};

TEST_P(ReplacingTheDocument, EveryRoadAsksForUnsavedWorkFirst)
{
    for (const Road& road : Roads())
    {
        SCOPED_TRACE(road.name);
        // Looking at a loaded record, its scale shown, is no work: the road goes without the question.
        ASSERT_NO_FATAL_FAILURE(LoadWorkRecord());
        m_dlg->ActivatePage(&m_dlg->m_pageScale);
        Answerer().answers = road.before;
        road.go();
        const QString question = road.question.isEmpty() ? ReplaceQuestion() : road.question;
        EXPECT_EQ(TakeAsked().filter(question), QStringList());
        EXPECT_EQ(g_data->m_Commission.VkNo, road.vkNo);
        EXPECT_EQ(App().HasUnsavedWork(), road.arrivesUnsaved);
        // The lock of the record replaced goes; a record loaded holds its own.
        const QStringList locks = road.vkNo == kReplacingNextKey.KOMN
                                      ? QStringList{QStringLiteral("471100|081902|1|0|") + g_data->m_UserName}
                                      : QStringList();
        EXPECT_EQ(LockRows(), locks);

        const struct
        {
            const char* name;
            uint32_t answer;
            bool replaced;
            const QString& stored;
        } answers[] = {
            {"cancel", IDCANCEL, false, kReplacingStoredRemark},
            {"no", IDNO, true, kReplacingStoredRemark},
            {"yes", IDYES, true, kReplacingTypedRemark},
        };
        for (const auto& a : answers)
        {
            SCOPED_TRACE(a.name);
            ASSERT_NO_FATAL_FAILURE(LoadWorkRecord());
            m_dlg->ActivatePage(&m_dlg->m_pageOrder);
            Remarks()->setPlainText(kReplacingTypedRemark);
            Answerer().answers = road.before;
            Answerer().answers << a.answer;
            road.go();
            const QStringList asked = TakeAsked();
            // One question for the decision, which names the work it concerns.
            EXPECT_EQ(asked.filter(question).size(), 1) << asked.join(u'\n').toStdString();
            for (const QString& other : {ReplaceQuestion(), App().GetString(310)})
            {
                if (other != question)
                {
                    EXPECT_EQ(asked.filter(other), QStringList());
                }
            }
            EXPECT_EQ(g_data->m_Commission.VkNo, a.replaced ? road.vkNo : kReplacingWorkKey.KOMN);
            EXPECT_EQ(StoredRemark(kReplacingWorkKey), a.stored);
            if (!a.replaced)
            {
                EXPECT_EQ(Remarks()->toPlainText(), kReplacingTypedRemark) << "the page keeps what was typed";
                EXPECT_TRUE(App().HasUnsavedWork());
            }
            else
            {
                EXPECT_EQ(App().HasUnsavedWork(), road.arrivesUnsaved);
            }
        }
    }
    App().UnlockLoadedRecord();
}

// Where nobody can be asked (the session ends, an unattended run is open) the load goes on without
// a question and the unsaved work goes where a refused save keeps its copy.
TEST_P(ReplacingTheDocument, WhereNobodyIsAskedTheWorkIsKeptBesideTheProgram)
{
    const QString copy = ProgramFolder().File(
        CMirentol32App::OrderFileName(kReplacingWorkKey.BARC, kReplacingWorkKey.KOMN, kReplacingWorkKey.POSI));
    for (const ShellTest::NobodyAsked& c : ShellTest::WhereNobodyIsAsked())
    {
        SCOPED_TRACE(c.name);
        QFile::remove(copy);
        ASSERT_NO_FATAL_FAILURE(LoadWorkRecord());
        m_dlg->ActivatePage(&m_dlg->m_pageOrder);
        Remarks()->setPlainText(kReplacingTypedRemark);
        c.arrange();
        const int loaded = App().LoadRecord(kReplacingNextKey, 1);
        c.restore();
        EXPECT_EQ(loaded, 1);
        EXPECT_EQ(TakeAsked(), QStringList());
        EXPECT_EQ(g_data->m_Commission.VkNo, kReplacingNextKey.KOMN);
        CTqsData kept;
        ASSERT_EQ(kept.ReadXml(copy), 1) << copy.toStdString();
        EXPECT_EQ(kept.m_Commission.Remarks, kReplacingTypedRemark);
        EXPECT_EQ(StoredRemark(kReplacingWorkKey), kReplacingStoredRemark);
    }
    App().UnlockLoadedRecord();
}

// Where nobody can be asked, the copy takes a name of its own beside the program and leaves what
// lies there as it is: the operator's XML file of the order (under the very name "XML-Datei
// speichern" proposes), an earlier refused save's copy with its attempt's revision entry, and the
// copy of another unsaved new document. The trace log names the file written.
TEST_P(ReplacingTheDocument, WhereNobodyIsAskedTheCopyTakesANewNameAndLeavesWhatLiesThere)
{
    const struct
    {
        const char* name;
        // Leaves a file of the order's name beside the program, and the document with the
        // operator's work in it.
        std::function<void()> before;
    } cases[] = {
        {"the operator's XML file of the order",
         [this] {
             ASSERT_NO_FATAL_FAILURE(LoadWorkRecord());
             m_dlg->ActivatePage(&m_dlg->m_pageOrder);
             Remarks()->setPlainText(QStringLiteral("als Datei gespeichert"));
             const DocumentFileAnswerer previous = InstallDocumentFileAnswerer(
                 [this](const DocumentFileRequest& request) { return ProgramFolder().File(request.proposedName); });
             m_dlg->OnCommand(57603, 0);
             InstallDocumentFileAnswerer(previous);
         }},
        {"an earlier refused save's copy",
         [this] {
             ASSERT_NO_FATAL_FAILURE(LoadWorkRecord());
             m_dlg->ActivatePage(&m_dlg->m_pageOrder);
             Remarks()->setPlainText(QStringLiteral("nicht gespeichert"));
             ASSERT_TRUE(FailingTrigger(QStringLiteral("tqs_orders"), QStringLiteral("INSERT"),
                                        QStringLiteral("NEW.KOMN='%1'").arg(kReplacingWorkKey.KOMN)));
             Answerer().answers = {IDYES};
             EXPECT_EQ(App().SaveRecord(1), 0);
             ASSERT_TRUE(Exec(QStringLiteral("DROP TRIGGER fail_tqs_orders_insert")));
         }},
        {"another unsaved new document's copy",
         [this] {
             App().NewDocument(0);
             Remarks()->setPlainText(QStringLiteral("erstes neues Dokument"));
             const ShellTest::NobodyAsked nobody = ShellTest::WhereNobodyIsAsked().first();
             nobody.arrange();
             App().NewDocument(1);
             nobody.restore();
             ASSERT_EQ(g_data->m_Commission.VkNo, QStringLiteral("0"));
         }},
    };
    for (const ShellTest::NobodyAsked& nobody : ShellTest::WhereNobodyIsAsked())
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(nobody.name) + ", " + c.name);
            for (const QString& file : QDir(ProgramFolder().Path()).entryList({QStringLiteral("*_*_*.xml")}))
                QFile::remove(ProgramFolder().File(file));
            ASSERT_NO_FATAL_FAILURE(c.before());
            TakeAsked();
            const QString name =
                CMirentol32App::OrderFileName(g_data->m_Commission.PaNo, g_data->m_Commission.VkNo, g_data->m_Commission.PositionNo);
            const QString there = ProgramFolder().File(name);
            const QByteArray lying = TestSupport::ReadFile(there);
            ASSERT_FALSE(lying.isEmpty()) << name.toStdString();
            // The operator goes on working; then the document gives way where nobody is asked.
            Remarks()->setPlainText(kReplacingTypedRemark);
            nobody.arrange();
            const int loaded = App().LoadRecord(kReplacingNextKey, 1);
            nobody.restore();
            EXPECT_EQ(loaded, 1);
            EXPECT_EQ(TakeAsked(), QStringList());
            const QString copyName = name.chopped(4) + QStringLiteral("_2.xml");
            EXPECT_EQ(QDir(ProgramFolder().Path()).entryList({name.chopped(4) + QLatin1Char('*')}), (QStringList{name, copyName}));
            EXPECT_EQ(TestSupport::ReadFile(there), lying) << "the file that lay there is as it was";
            CTqsData kept;
            ASSERT_EQ(kept.ReadXml(ProgramFolder().File(copyName)), 1);
            EXPECT_EQ(kept.m_Commission.Remarks, kReplacingTypedRemark);
            EXPECT_FALSE(LogLinesWith(ProgramFolder().File(copyName)).filter(QStringLiteral("unsaved work")).isEmpty());
        }
    }
    App().UnlockLoadedRecord();
}

// Deleting a record of the open position: another revision goes without a word about the open
// one, which stays with its unsaved work; the open revision itself drops the document, and the
// question for unsaved work comes before anything is deleted: Cancel deletes nothing, a Yes whose
// save fails keeps the document and deletes nothing, No deletes and drops the work.
TEST_P(ReplacingTheDocument, ADeletionDropsTheDocumentOnlyWithTheOpenRevisionAndAsksFirst)
{
    const TqsOrderKey second{kReplacingWorkKey.BARC, kReplacingWorkKey.KOMN, kReplacingWorkKey.POSI, 1};
    const TqsOrderKey third{kReplacingWorkKey.BARC, kReplacingWorkKey.KOMN, kReplacingWorkKey.POSI, 2};
    for (const TqsOrderKey& key : {second, third})
    {
        CTqsData doc;
        ReplacingFillOrder(doc, key);
        ASSERT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_OK);
    }
    ASSERT_EQ(App().LoadRecord(third, 1), 1);
    m_dlg->ActivatePage(&m_dlg->m_pageOrder);
    Remarks()->setPlainText(kReplacingTypedRemark);
    TakeAsked();
    const QString deleteQuestion = App().GetString(328);
    // The question for unsaved work says that the open document closes with the deletion.
    const auto DeletionQuestion = [this] { return App().GetString(4585); };
    auto revisions = [this] {
        return Cli(QStringLiteral("SELECT Revision FROM tqs_orders WHERE KOMN='%1' ORDER BY Revision").arg(kReplacingWorkKey.KOMN));
    };
    // The operator finds the position's revisions and takes one of them.
    auto remove = [this](const TqsOrderKey& key) {
        ChooseRecordWhenAsked(key);
        m_dlg->OnCommand(kReplacingDeleteCommand, 0);
    };

    // Revisions 1 and 2 stored, the second open with what was typed.
    auto kept = [&] {
        EXPECT_EQ(revisions(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        EXPECT_EQ(g_data->m_Commission.Revision, 2);
        EXPECT_EQ(Remarks()->toPlainText(), kReplacingTypedRemark);
        EXPECT_TRUE(App().HasUnsavedWork());
    };
    remove(kReplacingWorkKey);
    EXPECT_EQ(TakeAsked(), QStringList{deleteQuestion});
    kept();

    // The open revision: Cancel, then a Yes whose save the database refuses.
    Answerer().answers = {IDCANCEL};
    remove(third);
    EXPECT_EQ(TakeAsked(), QStringList{DeletionQuestion()});
    kept();
    ASSERT_TRUE(FailingTrigger(QStringLiteral("tqs_orders"), QStringLiteral("INSERT"), QStringLiteral("NEW.Revision=2")));
    Answerer().answers = {IDYES};
    remove(third);
    const QStringList asked = TakeAsked();
    EXPECT_EQ(asked.filter(DeletionQuestion()).size(), 1);
    EXPECT_EQ(asked.filter(QStringLiteral("konnten nicht gespeichert werden")).size(), 1) << asked.join(u'\n').toStdString();
    EXPECT_EQ(asked.filter(deleteQuestion), QStringList());
    kept();

    // No: deleted, and the document gives way to a new one.
    Answerer().answers = {IDNO};
    remove(third);
    EXPECT_EQ(TakeAsked(), (QStringList{DeletionQuestion(), deleteQuestion}));
    EXPECT_EQ(revisions(), QStringList{QStringLiteral("1")});
    EXPECT_EQ(g_data->m_Commission.VkNo, QStringLiteral("0"));
    EXPECT_FALSE(App().HasUnsavedWork());
}

// The exit's check takes the shown page's entries first: a changed HART setting on the transmitter
// page asks nothing then and restarts nothing. A Yes whose save the database refuses keeps the
// program with the document as typed; the exit then stores the setting without a question.
TEST_P(ReplacingTheDocument, TheExitAsksOnlyItsQuestionAndAFailedSaveKeepsTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(LoadWorkRecord());
    m_dlg->ActivatePage(&m_dlg->m_pageOrder);
    Remarks()->setPlainText(kReplacingTypedRemark);
    m_dlg->ActivatePage(&m_dlg->m_pageTransmitter);
    CHartConfigDlg* hart = m_dlg->m_pageTransmitter.GetProtocolPage().GetHartConfigDlg();
    ASSERT_TRUE(hart && hart->isVisible());
    auto* rtsDelay = Platform::FindControl<QLineEdit>(hart, CHartConfigDlg::IDC_RTSDELAY);
    const QString typed = QString::number(rtsDelay->text().toInt() + 15);
    rtsDelay->setText(typed);
    const QString hartFile = ProgramFolder().File(QStringLiteral("Hart.cfg"));
    ASSERT_FALSE(QFile::exists(hartFile));
    const QString exitQuestion = App().GetString(4580);
    const QString restartQuestion = App().GetString(CHartConfigDlg::IDS_HART_CONFIG_CHANGED);

    ASSERT_TRUE(FailingTrigger(QStringLiteral("tqs_orders"), QStringLiteral("INSERT"),
                               QStringLiteral("NEW.KOMN='%1'").arg(kReplacingWorkKey.KOMN)));
    Answerer().answers = {IDYES};
    EXPECT_FALSE(m_dlg->close());
    QStringList asked = TakeAsked();
    EXPECT_EQ(asked.filter(exitQuestion).size(), 1) << asked.join(u'\n').toStdString();
    EXPECT_EQ(asked.filter(QStringLiteral("konnten nicht gespeichert werden")).size(), 1);
    EXPECT_EQ(asked.filter(restartQuestion), QStringList());
    EXPECT_TRUE(m_dlg->isVisible());
    EXPECT_FALSE(QFile::exists(hartFile));
    EXPECT_EQ(rtsDelay->text(), typed);
    EXPECT_TRUE(App().HasUnsavedWork());
    EXPECT_EQ(StoredRemark(kReplacingWorkKey), kReplacingStoredRemark);

    ASSERT_TRUE(Exec(QStringLiteral("DROP TRIGGER fail_tqs_orders_insert")));
    Answerer().answers = {IDNO};
    EXPECT_TRUE(m_dlg->close());
    asked = TakeAsked();
    EXPECT_EQ(asked, QStringList{exitQuestion});
    CHartCommunication stored;
    ASSERT_TRUE(stored.LoadSettings(hartFile));
    EXPECT_EQ(QString::number(stored.m_rtsDelay), typed);
    App().UnlockLoadedRecord();
}

// The selection program's hand-over: a file that was read is the operator's work, under the
// operator's name in the status bar (the selection program's own revision is none of the bench);
// a file that cannot be read takes nothing over and leaves no work behind.
TEST_P(ReplacingTheDocument, AHandOverIsTheOperatorsWorkOnlyWhenItWasRead)
{
    CTqsData selection;
    ReplacingFillOrder(selection, TqsOrderKey{QStringLiteral("471100"), QStringLiteral("081905"), 1, 0});
    selection.m_UserName = QStringLiteral("DASTROPE");
    const QString handOver = ProgramFolder().File(QLatin1String(CMirentol32Dlg::HandOverFileName));
    ASSERT_EQ(selection.WriteXml(handOver, true, false), 1);
    ASSERT_NO_FATAL_FAILURE(LoadWorkRecord());
    Answerer().answers = {IDYES};
    m_dlg->LoadHandOverFile(handOver, 0);
    ASSERT_EQ(g_data->m_Commission.VkNo, QStringLiteral("081905"));
    EXPECT_TRUE(App().HasUnsavedWork());
    const QString pane = m_dlg->m_statusBar.GetText(0);
    EXPECT_TRUE(pane.startsWith(App().GetString(236).replace(QLatin1String("%s"), g_data->m_UserName))) << pane.toStdString();
    EXPECT_FALSE(pane.contains(QLatin1String("DASTROPE"))) << pane.toStdString();

    ASSERT_NO_FATAL_FAILURE(LoadWorkRecord());
    ProgramFolder().Write(QLatin1String(CMirentol32Dlg::HandOverFileName), "<Mirentol32><Commission");
    Answerer().answers = {IDYES};
    m_dlg->LoadHandOverFile(handOver, 0);
    EXPECT_EQ(TakeAsked().filter(App().GetString(102)).size(), 1);
    EXPECT_FALSE(App().HasUnsavedWork()) << "nothing was taken over";
    App().UnlockLoadedRecord();
}

// A hand-over whose tag number, fluid name and formula are longer than their columns: before
// anything is replaced a window says which texts are too long, with how many characters and how
// many the database takes, shows each whole and offers it shortened in a field that types no
// further than the column; the operator's change is what is taken over, and the record then
// saves. Declining takes nothing over. So on a running program after its question, with "DPX" on
// the command line, and for a file opened ("XML-Datei öffnen", a file on the command line). The file
// is read once: a hand-over written anew while the texts are shown changes nothing taken.
TEST_P(ReplacingTheDocument, AHandOverWithTextsTooLongSaysWhichAndTakesThemShortenedAsShown)
{
    const QString tag = QStringLiteral("FIC-4711 Durchflussmessung Kuehlwasserruecklauf Halle 3 Linie A, Pumpe 2");
    const QString fluid = QStringLiteral("Ethylenglykol-Wasser-Gemisch 40 Volumenprozent, Kuehlkreis Halle 3, Linie A, Pumpe 2");
    const QString formula = QStringLiteral("C2H6O2 (40 %) + H2O (60 %), inhibiert");
    const QString handOver = ProgramFolder().File(QLatin1String(CMirentol32Dlg::HandOverFileName));
    const QString typedTag = QStringLiteral("FIC-4711 Kuehlwasser Halle 3 A/2");
    // The file read while the texts are shown is replaced meanwhile by another hand-over: what is
    // taken is the document checked.
    const QString rewrittenTag = tag + QStringLiteral(", neu geschrieben");
    const auto rewrite = [&] {
        CTqsData another;
        ReplacingFillOrder(another, TqsOrderKey{QStringLiteral("471100"), QStringLiteral("081907"), 1, 0});
        another.m_Devices[0].TagNo = rewrittenTag;
        ASSERT_EQ(another.WriteXml(handOver, false, false), 1);
    };
    const auto restore = [&] {
        CTqsData selection;
        ReplacingFillOrder(selection, TqsOrderKey{QStringLiteral("471100"), QStringLiteral("081906"), 1, 0});
        selection.m_Devices[0].TagNo = tag;
        selection.m_Calculations[0].Name = QStringLiteral("Kuehlkreis");
        selection.m_Calculations[0].Substance[0].Name = fluid;
        selection.m_Calculations[0].Substance[0].Formula = formula;
        ASSERT_EQ(selection.WriteXml(handOver, false, false), 1);
    };
    const struct
    {
        const char* name;
        std::function<int()> open;
        int declined; // the road's result when the texts are declined
        QStringList asked;
    } roads[] = {
        {"a running program", [&] { return m_dlg->LoadHandOverFile(handOver, 0); }, 1, {App().GetString(310)}},
        {"the command line's DPX", [&] { return m_dlg->LoadHandOverFile(handOver, 1); }, 1, {}},
        // "XML-Datei öffnen" and a file on the command line open the file chosen.
        {"a file opened", [&] { return m_dlg->OpenDocumentFile(handOver); }, 0, {}},
    };
    for (const auto& road : roads)
    {
        SCOPED_TRACE(road.name);
        ASSERT_NO_FATAL_FAILURE(LoadWorkRecord());
        // Declined: nothing is replaced.
        QStringList shown;
        WhenDialogShows("CHandOverTextsDlg", {[&shown](QDialog* dialog) {
                            for (QGroupBox* group : dialog->findChildren<QGroupBox*>())
                                shown << group->title();
                        }});
        ASSERT_NO_FATAL_FAILURE(restore());
        EXPECT_EQ(road.open(), road.declined);
        EXPECT_EQ(DialogsShown(), 1);
        const QString heading = QStringLiteral("%1: %2 Zeichen übertragen, die Datenbank nimmt höchstens %3 auf");
        EXPECT_EQ(shown, (QStringList{heading.arg(QStringLiteral("TAG-Nummer, Gerät 1")).arg(tag.size()).arg(64),
                                      heading.arg(QStringLiteral("Messstoff, Umrechnung „Kuehlkreis“")).arg(fluid.size()).arg(64),
                                      heading.arg(QStringLiteral("Chem. Formel, Umrechnung „Kuehlkreis“")).arg(formula.size()).arg(32)}));
        EXPECT_EQ(g_data->m_Commission.VkNo, kReplacingWorkKey.KOMN);
        EXPECT_FALSE(App().HasUnsavedWork());
        EXPECT_EQ(TakeAsked(), road.asked);

        // Taken over: the operator sees every text whole and its shortened form, types the tag
        // anew (no further than the column) and keeps the others as offered.
        bool replacedMeanwhile = true;
        QStringList handed;
        QStringList offered;
        WhenDialogShows("CHandOverTextsDlg", {[&](QDialog* dialog) {
                            replacedMeanwhile = g_data->m_Commission.VkNo != kReplacingWorkKey.KOMN;
                            auto* texts = static_cast<CHandOverTextsDlg*>(dialog);
                            for (QLineEdit* field : dialog->findChildren<QLineEdit*>())
                                if (field->isReadOnly())
                                    handed << field->text();
                            for (CNumericEdit* field : texts->ShortenedFields())
                                offered << field->text();
                            CNumericEdit* tagField = texts->ShortenedFields().value(0);
                            ASSERT_NE(tagField, nullptr);
                            QTest::mouseClick(tagField, Qt::LeftButton);
                            QTest::keyClick(tagField, Qt::Key_A, Qt::ControlModifier);
                            QTest::keyClicks(tagField, tag);
                            EXPECT_EQ(tagField->text(), tag.left(64)) << "typing stops at the column";
                            QTest::keyClick(tagField, Qt::Key_A, Qt::ControlModifier);
                            QTest::keyClicks(tagField, typedTag);
                            rewrite();
                            auto* take = Platform::FindControl<QPushButton>(dialog, IDOK);
                            ASSERT_NE(take, nullptr);
                            EXPECT_EQ(take->text(), QStringLiteral("Gekürzt übernehmen"));
                            QTest::mouseClick(take, Qt::LeftButton);
                        }});
        EXPECT_EQ(road.open(), 1);
        EXPECT_FALSE(replacedMeanwhile) << "nothing is replaced before the texts are agreed";
        EXPECT_EQ(handed, (QStringList{tag, fluid, formula}));
        EXPECT_EQ(offered, (QStringList{tag.left(64), fluid.left(64), formula.left(32)}));
        ASSERT_EQ(g_data->m_Commission.VkNo, QStringLiteral("081906"));
        EXPECT_EQ(g_data->m_Devices[0].TagNo, typedTag);
        EXPECT_EQ(g_data->m_Calculations[0].Substance[0].Name, fluid.left(64));
        EXPECT_EQ(g_data->m_Calculations[0].Substance[0].Formula, formula.left(32));
        EXPECT_EQ(TakeAsked(), road.asked);

        // The record saves.
        Answerer().answers = {};
        ASSERT_EQ(App().SaveRecord(1), 1) << TakeAsked().join(u'\n').toStdString();
        EXPECT_EQ(Cli(QStringLiteral("SELECT TagNo FROM tqs_devices WHERE KOMN='081906'")), QStringList{typedTag});
        EXPECT_EQ(Cli(QStringLiteral("SELECT SubstanceName FROM tqs_orders_physical_data WHERE KOMN='081906' AND "
                                     "CalculationNo=0 AND SubstanceNo=0")),
                  QStringList{fluid.left(64)});
        TakeAsked();
        ASSERT_TRUE(Exec(QStringLiteral("DELETE FROM tqs_orders WHERE KOMN='081906'")));
        App().UnlockLoadedRecord();
    }
}

// The selection program hands a second document over while the texts of the first (a hand-over,
// or a file opened) are shown: the texts' road ends with what it read, and the second is then
// offered with the hand-over's question as any hand-over is (naming the work it would replace
// where the first was taken), and taken on the operator's answer.
TEST_P(ReplacingTheDocument, AHandOverWhileTheTextsAreShownIsOfferedAfterThem)
{
    const QString handOver = ProgramFolder().File(QLatin1String(CMirentol32Dlg::HandOverFileName));
    const QString opened = ProgramFolder().File(QStringLiteral("Auftrag.xml"));
    const auto writeLong = [](const QString& path) {
        CTqsData first;
        ReplacingFillOrder(first, TqsOrderKey{QStringLiteral("471100"), QStringLiteral("081906"), 1, 0});
        first.m_Devices[0].TagNo = QStringLiteral("FIC-4711 Durchflussmessung Kuehlwasserruecklauf Halle 3 Linie A, Pumpe 2");
        ASSERT_EQ(first.WriteXml(path, false, false), 1);
    };
    // The second hand-over as the selection program makes it: its file, then its message.
    const auto handOverSecond = [this, handOver] {
        CTqsData second;
        ReplacingFillOrder(second, TqsOrderKey{QStringLiteral("471100"), QStringLiteral("081907"), 1, 0});
        ASSERT_EQ(second.WriteXml(handOver, false, false), 1);
        Platform::PostMessage(m_dlg.get(), MessageId(MirentolMessage::LoadDpxFile), 0, 0);
        // Delivered while the texts are shown.
        QCoreApplication::sendPostedEvents(m_dlg.get(), 0);
    };
    const QString takeIt = App().GetString(310);
    const QString firstsWork = FillText(App().GetString(4586), {QStringLiteral("471100"), QStringLiteral("081906"), QStringLiteral("1")});
    const struct
    {
        const char* name;
        std::function<void()> open;
        bool take; // the texts shortened are taken
        QList<uint32_t> answers;
        QStringList asked;
    } roads[] = {
        {"a hand-over, its texts taken", [&] { writeLong(handOver); m_dlg->LoadHandOverFile(handOver, 0); }, true,
         {IDYES, IDNO}, {takeIt, firstsWork}},
        {"a hand-over, its texts declined", [&] { writeLong(handOver); m_dlg->LoadHandOverFile(handOver, 0); }, false,
         {IDYES, IDYES}, {takeIt, takeIt}},
        {"a file opened, its texts taken", [&] { writeLong(opened); m_dlg->OpenDocumentFile(opened); }, true,
         {IDYES}, {takeIt}},
    };
    for (const auto& road : roads)
    {
        SCOPED_TRACE(road.name);
        ASSERT_NO_FATAL_FAILURE(LoadWorkRecord());
        QString shownWith;
        WhenDialogShows("CHandOverTextsDlg", {[&](QDialog* dialog) {
                            handOverSecond();
                            shownWith = g_data->m_Commission.VkNo;
                            if (road.take)
                                QTest::mouseClick(Platform::FindControl<QPushButton>(dialog, IDOK), Qt::LeftButton);
                        }});
        Answerer().answers = road.answers;
        road.open();
        EXPECT_EQ(shownWith, kReplacingWorkKey.KOMN) << "nothing taken while the texts are shown";
        EXPECT_EQ(g_data->m_Commission.VkNo, road.take ? QStringLiteral("081906") : kReplacingWorkKey.KOMN);
        // The second is offered once the first road is done.
        Settle();
        EXPECT_EQ(TakeAsked(), road.asked);
        EXPECT_EQ(DialogsShown(), 1);
        EXPECT_EQ(g_data->m_Commission.VkNo, QStringLiteral("081907"));
        EXPECT_TRUE(App().HasUnsavedWork()) << "the hand-over taken is the operator's work";
        QFile::remove(handOver);
    }
    App().UnlockLoadedRecord();
}

// Text that reaches a field while a save waits for another bench (a character an input method
// composes, text dropped onto the field) is withheld as the operator's keys are: it lands nowhere
// for the refill after the save to replace, and what is stored and shown is what was typed before.
TEST_P(ReplacingTheDocument, TextThatReachesAFieldDuringASaveIsWithheldAsKeysAre)
{
    ASSERT_NO_FATAL_FAILURE(LoadWorkRecord());
    m_dlg->ActivatePage(&m_dlg->m_pageOrder);
    Remarks()->setPlainText(kReplacingTypedRemark);
    OtherBench other(ProgramFolder().File(QStringLiteral("Produktion.udl")), kReplacingWorkKey);
    ASSERT_TRUE(other.IsHolding());
    QStringList duringSave;
    QTimer arrive;
    arrive.setInterval(100);
    QObject::connect(&arrive, &QTimer::timeout, [&] {
        if (!Platform::BusyWork::IsBusy() || !duringSave.isEmpty())
            return;
        QInputMethodEvent composed;
        composed.setCommitString(QStringLiteral("é"));
        QCoreApplication::sendEvent(Remarks(), &composed);
        duringSave << Remarks()->toPlainText();
        QMimeData dragged;
        dragged.setText(QStringLiteral("hineingezogen"));
        QWidget* viewport = Remarks()->viewport();
        const QPoint at = viewport->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        QDropEvent drop(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &drop);
        duringSave << Remarks()->toPlainText();
        other.Release();
    });
    arrive.start();
    EXPECT_EQ(App().SaveRecord(1), 1);
    arrive.stop();
    EXPECT_EQ(duringSave, (QStringList{kReplacingTypedRemark, kReplacingTypedRemark}))
        << "the composed character, then the drop";
    EXPECT_EQ(Remarks()->toPlainText(), kReplacingTypedRemark);
    EXPECT_EQ(StoredRemark(kReplacingWorkKey), kReplacingTypedRemark);
    EXPECT_FALSE(App().HasUnsavedWork());
}

// A loaded record whose stored revision is write-protected is saved as a new revision: the
// navigation bar names the revision now open, not the one loaded.
TEST_P(ReplacingTheDocument, ANewRevisionSavedIsTheOneTheNavigationBarNames)
{
    ASSERT_NO_FATAL_FAILURE(LoadWorkRecord());
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE tqs_orders SET WriteProtected=1 WHERE KOMN='%1'").arg(kReplacingWorkKey.KOMN)));
    m_dlg->ActivatePage(&m_dlg->m_pageOrder);
    Remarks()->setPlainText(kReplacingTypedRemark);
    // Saved from a page that shows nothing of the order.
    m_dlg->ActivatePage(&m_dlg->m_pageScale);
    Settle();
    Answerer().answers = {IDYES};
    EXPECT_EQ(App().SaveRecord(1), 1) << TakeAsked().join(u'\n').toStdString();
    Settle();
    EXPECT_EQ(g_data->m_Commission.Revision, 1);
    const QString shown = Controls::GetDlgItemText(&m_dlg->m_navigationBar, CNavigationBar::IDC_RECORD_TEXT);
    EXPECT_TRUE(shown.contains(QLatin1String("(Rev. 1)"))) << shown.toStdString();
    App().UnlockLoadedRecord();
}

MIRENTOL_DB_ENGINES(ReplacingTheDocument);
