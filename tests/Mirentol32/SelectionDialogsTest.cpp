// The record selection dialog's search on order fixtures of both engines, its two modes, and the
// device selection dialog; both rendered offscreen for people to look at.
#include "DocCommandsFixture.h"

#include "Mirentol32App.h"
#include "ProcessObjects.h"
#include "SelectDbRecordsDlg.h"
#include "SelectDevicesDlg.h"
#include "StoppableServer.h"

#include "ProgramSettings.h"
#include "TqsData.h"

#include "ControlId.h"
#include "DialogLayoutCheck.h"
#include "DialogTemplate.h"
#include "ImageButtonWithStyle.h"
#include "NumericEdit.h"
#include "Resource.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace
{
// Joins the four columns of a row as PA|VK|position|revision, so that one list comparison checks
// content, order and count together. Position 10 with revision 1 reads 0010|1, because the dialog
// shows the position with four digits.
QStringList FoundLines(CSelectDbRecordsDlg& dialog, int listId = CSelectDbRecordsDlg::IDC_FOUND)
{
    QStringList lines;
    const auto* list = Controls::GetDlgItem<QTreeWidget>(&dialog, listId);
    for (int i = 0; i < list->topLevelItemCount(); ++i)
    {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        // The call with four arguments replaces the markers in one pass, so a percent sign inside
        // a cell, as in the PA 12%45y, is not read as a marker.
        lines << QStringLiteral("%1|%2|%3|%4").arg(item->text(0), item->text(1), item->text(2), item->text(3));
    }
    return lines;
}

// Sets the three key fields together; an empty string clears what an earlier search left there, so
// a dialog can be reused for the next key. Setting the text counts as typing for the dialog: it
// starts the typing pause, or the search at once without autocompletion.
void TypeKey(CSelectDbRecordsDlg& dialog, const QString& pa, const QString& vk, const QString& position)
{
    Controls::SetDlgItemText(&dialog, CSelectDbRecordsDlg::IDC_PA_NUMBER, pa);
    Controls::SetDlgItemText(&dialog, CSelectDbRecordsDlg::IDC_VK_NUMBER, vk);
    Controls::SetDlgItemText(&dialog, CSelectDbRecordsDlg::IDC_POSITION, position);
}

void SaveSelectionScreenshot(QWidget* dialog, const char* name)
{
    QDir().mkpath(QStringLiteral(MIRENTOL_SCREENSHOT_DIR));
    // The directory macro must be a string literal, because it is joined with "/" at compile time.
    // The image format follows from the suffix of the name.
    EXPECT_TRUE(dialog->grab().save(QStringLiteral(MIRENTOL_SCREENSHOT_DIR "/") + QLatin1String(name)));
    EXPECT_EQ(TestSupport::DialogLayoutProblems(dialog), QStringList()) << name;
}
} // namespace

// Gives the search tests ten stored orders on the engine the test runs with. The expected lists
// below depend on exactly these keys, so a new key that begins like one of the typed prefixes
// changes several results.
class SelectDbRecords : public DocCommandsFixture
{
protected:
    void SetUp() override
    {
        DocCommandsFixture::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it is
        // asked for here before anything is stored.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The fields are PA, VK, position and revision. The PA numbers with special characters
        // differ only around the third character, so a search that took the typed % or _ as a
        // wildcard would find too much: 12_45 would also match 12045w, 12'45x and 123450. No case
        // expects 12045w.
        const TqsOrderKey keys[] = {
            {QStringLiteral("123450"), QStringLiteral("300400"), 10, 0},
            {QStringLiteral("123450"), QStringLiteral("300400"), 10, 1},
            {QStringLiteral("123459"), QStringLiteral("300401"), 1000, 0},
            {QStringLiteral("123456789"), QStringLiteral("555555"), 1, 0},
            {QStringLiteral("120001"), QStringLiteral("300402"), 2, 0},
            {QStringLiteral("12'45x"), QStringLiteral("700001"), 1, 0},
            {QStringLiteral("12%45y"), QStringLiteral("700002"), 1, 0},
            {QStringLiteral("12_45z"), QStringLiteral("700003"), 1, 0},
            {QStringLiteral("12045w"), QStringLiteral("700004"), 1, 0},
            {QStringLiteral("12!45v"), QStringLiteral("700005"), 1, 0},
        };
        for (const TqsOrderKey& key : keys)
            ASSERT_TRUE(StoreOrder(key)) << qPrintable(key.BARC);
    }
};

// Runs each case in a dialog of its own and calls the search directly, so the result depends on
// the typed key and the mode and not on the typing pause.
TEST_P(SelectDbRecords, SearchByTypedPrefixes)
{
    struct Case
    {
        const char* name;
        bool autoComplete;
        QString pa;
        QString vk;
        QString position;
        QStringList found;
    };
    // The PA numbers are in text order, not by value: at the sixth character 0 comes before 6 and
    // 6 before 9, which puts 123456789 ahead of 123459. Within one order, revision 1 stands before
    // revision 0.
    const QStringList all1234 = {QStringLiteral("123450|300400|0010|1"), QStringLiteral("123450|300400|0010|0"),
                                 QStringLiteral("123456789|555555|0001|0"), QStringLiteral("123459|300401|1000|0")};
    // Two cases need the stored keys to be read along. With PA 12 and VK 30040 a plain prefix
    // would also find 123450 and 123459, whose VK numbers begin alike; only 120001 begins with 12
    // filled up to 12000. Position 1 finds 123459 at position 1000 and leaves out 123456789, which
    // is stored at position 1.
    const Case cases[] = {
        {"4 characters start no search", true, QStringLiteral("1234"), QString(), QString(), {}},
        {"5 characters search, newest revision first", true, QStringLiteral("12345"), QString(), QString(), all1234},
        {"without autocompletion 5 are too few", false, QStringLiteral("12345"), QString(), QString(), {}},
        {"without autocompletion 9 search", false, QStringLiteral("123456789"), QString(), QString(),
         {QStringLiteral("123456789|555555|0001|0")}},
        {"a PA of 2 with a VK of 5: the PA filled with zeros", true, QStringLiteral("12"), QStringLiteral("30040"), QString(),
         {QStringLiteral("120001|300402|0002|0")}},
        {"position 1 means 1000", true, QStringLiteral("12345"), QString(), QStringLiteral("1"),
         {QStringLiteral("123459|300401|1000|0")}},
        {"position 0010 means 10", true, QStringLiteral("12345"), QString(), QStringLiteral("0010"),
         {QStringLiteral("123450|300400|0010|1"), QStringLiteral("123450|300400|0010|0")}},
        {"an apostrophe matches itself", true, QStringLiteral("12'45"), QString(), QString(),
         {QStringLiteral("12'45x|700001|0001|0")}},
        {"a percent sign matches itself", true, QStringLiteral("12%45"), QString(), QString(),
         {QStringLiteral("12%45y|700002|0001|0")}},
        {"an underscore matches itself", true, QStringLiteral("12_45"), QString(), QString(),
         {QStringLiteral("12_45z|700003|0001|0")}},
        {"the escape character matches itself", true, QStringLiteral("12!45"), QString(), QString(),
         {QStringLiteral("12!45v|700005|0001|0")}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The mode is a global setting that the cases switch back and forth, so it is set before
        // the dialog is made and the key typed.
        g_settings->m_general.AutoCompleteDbLoading = c.autoComplete;
        CSelectDbRecordsDlg dialog;
        // The dialog is not run modally here, so its connection has to be opened by hand before a
        // search.
        ASSERT_TRUE(dialog.OpenDatabase());
        TypeKey(dialog, c.pa, c.vk, c.position);
        // Without autocompletion the typing has already searched, and this call searches again;
        // the list must still hold a record once.
        dialog.Search();
        EXPECT_EQ(FoundLines(dialog), c.found);
    }
}

// With autocompletion the search waits for a pause in typing; without, it runs at every change.
TEST_P(SelectDbRecords, TypingPauseStartsTheSearch)
{
    g_settings->m_general.AutoCompleteDbLoading = true;
    CSelectDbRecordsDlg dialog;
    ASSERT_TRUE(dialog.OpenDatabase());
    TypeKey(dialog, QStringLiteral("12345"), QString(), QString());
    // No events have been processed since the typing, so the search is still waiting and the list
    // empty.
    EXPECT_TRUE(dialog.IsSearchPending());
    EXPECT_TRUE(FoundLines(dialog).isEmpty());
    QElapsedTimer clock;
    clock.start();
    // Leaves as soon as the search is no longer pending. The 30 s limit turns a search that does
    // not start into a failed count below instead of a hanging test.
    while (dialog.IsSearchPending() && clock.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(FoundLines(dialog).size(), 4);

    // Switched while the dialog lives: the next change must follow the new mode, so the setting
    // may not be remembered from the dialog's construction.
    g_settings->m_general.AutoCompleteDbLoading = false;
    TypeKey(dialog, QStringLiteral("123456789"), QString(), QString());
    EXPECT_FALSE(dialog.IsSearchPending());
    EXPECT_EQ(FoundLines(dialog), QStringList{QStringLiteral("123456789|555555|0001|0")});
}

// The operator types the PA and the VK number into the edits and confirms at once, with Return
// in the VK field or a click on "Laden", before the typing pause has started the search; on a
// server also while the search waits for a table that another session holds. The dialog searches
// what was typed and takes the first record found: the typed key is never answered with "Bitte
// wählen Sie zuerst einen Datensatz aus.".
TEST_P(SelectDbRecords, AKeyTypedAndConfirmedAtOnceIsChosen)
{
    g_settings->m_general.AutoCompleteDbLoading = true;
    const struct
    {
        const char* name;
        bool click;    // a click on the action button, else Return in the VK field
        bool underWay; // confirmed while the search waits for the server
    } roads[] = {
        {"Return right after the typing", false, false},
        {"a click on the button right after the typing", true, false},
        {"Return while the search waits for a table another session holds", false, true},
    };
    for (const auto& road : roads)
    {
        SCOPED_TRACE(road.name);
        // Passes over this road only; the other two still run on the other engine.
        if (road.underWay && GetEngine() != DbTest::Engine::MariaDB)
            continue; // only a server holds a table for another session
        // Declared outside the step because the step makes the lock, a timer releases it, and both
        // reach it by reference while the dialog runs.
        std::unique_ptr<HeldTable> held;
        QString stateWhenConfirmed;
        // Registered before GetSelectedId is called, since that call returns only when the dialog
        // has ended; the step runs in between.
        WhenDialogShows("CSelectDbRecordsDlg", {[&](QDialog* dialog) {
                            auto* vk = Controls::GetDlgItem<CNumericEdit>(dialog, CSelectDbRecordsDlg::IDC_VK_NUMBER);
                            // Captures by value, because the timer below keeps a copy and runs it
                            // later.
                            const auto confirm = [dialog, vk, click = road.click] {
                                if (click)
                                    QTest::mouseClick(Controls::GetDlgItem<QPushButton>(dialog, CSelectDbRecordsDlg::IDC_CHOOSE),
                                                      Qt::LeftButton);
                                else
                                    QTest::keyClick(vk, Qt::Key_Return);
                            };
                            if (road.underWay)
                            {
                                // The table is held before the first key is typed, so that the
                                // search started by the pause is certain to meet the lock.
                                held = std::make_unique<HeldTable>(App().ProductionDbLinkFile(), QStringLiteral("tqs_orders"));
                                ASSERT_TRUE(held->IsHolding());
                            }
                            // Sends single key events through the edit, as an operator's typing
                            // does, where TypeKey sets the whole text.
                            QTest::keyClicks(Controls::GetDlgItem<CNumericEdit>(dialog, CSelectDbRecordsDlg::IDC_PA_NUMBER),
                                             QStringLiteral("123450"));
                            QTest::keyClicks(vk, QStringLiteral("300400"));
                            if (!road.underWay)
                            {
                                // Confirms in the same step as the typing, without processing
                                // events in between, so the pause cannot have run out.
                                confirm();
                                return;
                            }
                            // The search starts after the pause and waits; the note under the list
                            // says so; then Return, and the table is let go.
                            QTimer::singleShot(CSelectDbRecordsDlg::SEARCH_DELAY_MS + CSelectDbRecordsDlg::SEARCH_NOTE_DELAY_MS + 700,
                                               dialog, [&, dialog, confirm] {
                                                   // Read before confirming, because the field belongs
                                                   // to a dialog that may close afterwards; it is
                                                   // compared once the dialog has ended.
                                                   stateWhenConfirmed = Controls::GetDlgItemText(
                                                       dialog, CSelectDbRecordsDlg::IDC_SEARCH_STATE);
                                                   confirm();
                                                   // The table stays held for another 300 ms after the
                                                   // confirmation, so that the dialog has to take it
                                                   // while its search is still blocked.
                                                   QTimer::singleShot(300, dialog, [&] { held->Release(); });
                                               });
                            // The operator waits for the dialog to end.
                            QElapsedTimer waited;
                            waited.start();
                            while (dialog->isVisible() && waited.elapsed() < 60000)
                                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
                        }});
        CSelectDbRecordsDlg dialog;
        TqsOrderKey key;
        EXPECT_EQ(dialog.GetSelectedId(&key, QStringLiteral("laden"), QStringLiteral("&Laden")), TRUE);
        EXPECT_EQ(key, (TqsOrderKey{QStringLiteral("123450"), QStringLiteral("300400"), 10, 1})) << "the newest revision";
        // No message box was shown on the way, in particular not the one asking to choose a record
        // first.
        EXPECT_EQ(TakeAsked(), QStringList());
        if (road.underWay)
        {
            EXPECT_EQ(stateWhenConfirmed, App().GetString(IDS_RECORD_SEARCHING)) << "confirmed while the search waited";
        }
    }
}

TEST_P(SelectDbRecords, OneAndSeveralRecords)
{
    g_settings->m_general.AutoCompleteDbLoading = true;
    // One record: OK right after the search takes the first found.
    TqsOrderKey key;
    WhenDialogShows("CSelectDbRecordsDlg", {[](QDialog* dialog) {
                        auto* select = static_cast<CSelectDbRecordsDlg*>(dialog);
                        // The title is built from the action word passed to GetSelectedId, and the
                        // button takes the caption passed beside it.
                        EXPECT_EQ(select->windowTitle(), QStringLiteral("Datensatz laden"));
                        EXPECT_EQ(Controls::GetDlgItemText(select, CSelectDbRecordsDlg::IDC_CHOOSE), QStringLiteral("&Laden"));
                        EXPECT_FALSE(Platform::FindControl(select, CSelectDbRecordsDlg::IDC_CHOSEN)->isVisible());
                        TypeKey(*select, QStringLiteral("123450"), QStringLiteral("300400"), QString());
                        // Searches without waiting for the pause. No row is selected afterwards,
                        // so OnChoose has to fall back on the first one, revision 1.
                        select->Search();
                        SaveSelectionScreenshot(select, "Mirentol32_SelectDbRecords_One.png");
                        select->OnChoose();
                    }});
    CSelectDbRecordsDlg one;
    EXPECT_EQ(one.GetSelectedId(&key, QStringLiteral("laden"), QStringLiteral("&Laden")), TRUE);
    EXPECT_EQ(key, (TqsOrderKey{QStringLiteral("123450"), QStringLiteral("300400"), 10, 1}));
    EXPECT_FALSE(one.IsDatabaseOpen()) << "the dialog's connection lives only while it shows";

    // OK without a found record: box 164, the dialog stays; cancel then gives nothing.
    WhenDialogShows("CSelectDbRecordsDlg", {[](QDialog* dialog) {
                        static_cast<CSelectDbRecordsDlg*>(dialog)->OnChoose();
                        EXPECT_TRUE(dialog->isVisible());
                    }});
    CSelectDbRecordsDlg none;
    EXPECT_EQ(none.GetSelectedId(&key, QStringLiteral("laden"), QString()), FALSE);
    EXPECT_EQ(TakeAsked(), QStringList{QStringLiteral("Bitte wählen Sie zuerst einen Datensatz aus.")});

    // Several records: one added twice is kept once, the list order is the result's.
    WhenDialogShows("CSelectDbRecordsDlg", {[](QDialog* dialog) {
                        auto* select = static_cast<CSelectDbRecordsDlg*>(dialog);
                        TypeKey(*select, QStringLiteral("123456789"), QString(), QString());
                        select->Search();
                        ASSERT_EQ(FoundLines(*select).size(), 1);
                        // AddRecord takes a row of the found list and tells whether it added
                        // something: row 0 is new, then already chosen, and row 5 lies beyond the
                        // single record found.
                        EXPECT_TRUE(select->AddRecord(0));
                        EXPECT_FALSE(select->AddRecord(0));
                        EXPECT_FALSE(select->AddRecord(5));
                        TypeKey(*select, QStringLiteral("12345"), QString(), QString());
                        select->Search();
                        // The new search replaces the found list but leaves the chosen one alone.
                        // Row 3 of the four records is 123459, which becomes the second chosen
                        // record after 123456789.
                        EXPECT_TRUE(select->AddRecord(3));
                        EXPECT_TRUE(Platform::FindControl(select, CSelectDbRecordsDlg::IDC_CHOSEN)->isVisible());
                        // The move buttons show their arrows and move records when clicked.
                        auto* chosen = Controls::GetDlgItem<QTreeWidget>(select, CSelectDbRecordsDlg::IDC_CHOSEN);
                        auto* found = Controls::GetDlgItem<QTreeWidget>(select, CSelectDbRecordsDlg::IDC_FOUND);
                        for (int id : {CSelectDbRecordsDlg::IDC_ADD, CSelectDbRecordsDlg::IDC_REMOVE})
                        {
                            auto* button = Controls::GetDlgItem<CImageButtonWithStyle>(select, id);
                            ASSERT_NE(button, nullptr) << id;
                            EXPECT_TRUE(button->GetButtonStyle() & CImageButtonWithStyle::BS_ICON) << id;
                            EXPECT_FALSE(button->icon().isNull()) << id;
                        }
                        // Compares the buttons as drawn, since both could have an icon and still
                        // show the same one.
                        const QImage add = Platform::FindControl(select, CSelectDbRecordsDlg::IDC_ADD)->grab().toImage();
                        const QImage remove = Platform::FindControl(select, CSelectDbRecordsDlg::IDC_REMOVE)->grab().toImage();
                        EXPECT_NE(add, remove) << "two different arrows";
                        // Row 1 is 123459; removing it leaves 123456789 alone.
                        chosen->setCurrentItem(chosen->topLevelItem(1));
                        QTest::mouseClick(Platform::FindControl(select, CSelectDbRecordsDlg::IDC_REMOVE), Qt::LeftButton);
                        EXPECT_EQ(chosen->topLevelItemCount(), 1);
                        // Adds the removed record again: it must not count as a duplicate any
                        // more, and it goes to the end, which restores the order expected from
                        // GetSelectedIds.
                        found->setCurrentItem(found->topLevelItem(3));
                        QTest::mouseClick(Platform::FindControl(select, CSelectDbRecordsDlg::IDC_ADD), Qt::LeftButton);
                        EXPECT_EQ(chosen->topLevelItemCount(), 2);
                        SaveSelectionScreenshot(select, "Mirentol32_SelectDbRecords_Several.png");
                        select->OnChoose();
                    }});
    CSelectDbRecordsDlg several;
    QList<TqsOrderKey> keys;
    EXPECT_EQ(several.GetSelectedIds(keys, QStringLiteral("drucken"), QStringLiteral("&Drucken")), TRUE);
    EXPECT_EQ(keys, (QList<TqsOrderKey>{{QStringLiteral("123456789"), QStringLiteral("555555"), 1, 0},
                                        {QStringLiteral("123459"), QStringLiteral("300401"), 1000, 0}}));
}

// The condition given to callers selects exactly one record and carries its values bound.
TEST_P(SelectDbRecords, RecordConditionIsBound)
{
    const TqsOrderKey key{QStringLiteral("12'45x"), QStringLiteral("700001"), 1, 0};
    SqlPiece condition = CSelectDbRecordsDlg::BuildRecordCondition(key, 0);
    // The key's apostrophe would end a quoted SQL text, so the value may appear only among the
    // parameters, one for each of the four key fields.
    EXPECT_FALSE(condition.sql.contains(QLatin1String("12'45x")));
    EXPECT_EQ(condition.params.size(), 4);
    // The condition names its table by the marker $TABLE, which the caller must replace before the
    // statement can run.
    condition.sql.replace(QLatin1String("$TABLE"), QLatin1String("tqs_orders"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tqs_orders WHERE ") + condition.sql, condition.params), 1);
    EXPECT_TRUE(CSelectDbRecordsDlg::BuildRecordCondition(TqsOrderKey{}, 0).sql.contains(QLatin1String("Revision")))
        << "the revision is always part of a record's condition";
    EXPECT_EQ(CSelectDbRecordsDlg::BuildRecordCondition(TqsOrderKey{}, 1).params.size(), 4);
}

MIRENTOL_DB_ENGINES(SelectDbRecords);

TEST(SelectDevices, ThreeStateChoiceAndScreenshot)
{
    CProcessObjects objects(CProcessObjects::TraceLogEnd::CloseFile);
    CTqsData document;
    document.NewDocument(false);
    document.m_Commission.PaNo = QStringLiteral("123450");
    document.AddDevice(nullptr);
    document.AddDevice(nullptr);
    // The middle one of three devices, as the new document already has one before the two are
    // added. A choice of the current device can thus not be confused with the first or the last.
    document.m_CurrentDevice = 1;

    // Runs one dialog to its end. SelectDevices blocks, so the step is queued with a zero timer
    // and runs once the dialog processes events. A step that leaves the dialog open is followed by
    // reject, which gives the result 0 and keeps the test from hanging.
    const auto run = [&document](std::function<void(CSelectDevicesDlg&)> step, QList<int>& chosen) {
        CSelectDevicesDlg dialog(nullptr, &document);
        QTimer::singleShot(0, &dialog, [&dialog, step] {
            step(dialog);
            if (dialog.isVisible())
                dialog.reject();
        });
        return dialog.SelectDevices(chosen);
    };
    QList<int> chosen;
    // Untouched: the current device alone.
    EXPECT_EQ(run([](CSelectDevicesDlg& d) { d.OnOK(); }, chosen), 1);
    EXPECT_EQ(chosen, QList<int>{1});

    // The box cycles: all, none, the current device again.
    const QList<QList<int>> cycle = {{0, 1, 2}, {}, {1}};
    for (int clicks = 1; clicks <= 3; ++clicks)
    {
        EXPECT_EQ(run(
                      [clicks](CSelectDevicesDlg& d) {
                          auto* all = Controls::GetDlgItem<QCheckBox>(&d, CSelectDevicesDlg::IDC_ALL);
                          for (int i = 0; i < clicks; ++i)
                              all->click();
                          if (clicks == 1)
                              SaveSelectionScreenshot(&d, "Mirentol32_SelectDevices.png");
                          d.OnOK();
                      },
                      chosen),
                  1);
        EXPECT_EQ(chosen, cycle[clicks - 1]) << clicks << " clicks";
    }
    EXPECT_EQ(run([](CSelectDevicesDlg&) {}, chosen), 0) << "cancelled";
    // The list still held device 1 from the last round, so this shows that cancelling empties it.
    EXPECT_TRUE(chosen.isEmpty());

    // No devices: an empty tree, and OK gives an empty choice.
    document.m_Devices.clear();
    // Without devices the current index has to go too, or it would point past the empty list.
    document.m_CurrentDevice = -1;
    EXPECT_EQ(run([](CSelectDevicesDlg& d) { d.OnOK(); }, chosen), 1);
    EXPECT_TRUE(chosen.isEmpty());
}
