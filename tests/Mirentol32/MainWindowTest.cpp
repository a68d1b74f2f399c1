// The main window driven as an operator drives it: page switches with pages that refuse, the
// command line, the title, the menus after repeated rebuilds, the status panes, the navigation
// bar, external programs, and a hand-over sent by another process.
#include "MainWindowFixture.h"

#include "AboutDlg.h"
#include "ExternalProgramList.h"
#include "FillText.h"
#include "GridCtrl.h"
#include "MainWindowMessages.h"
#include "Mirentol32App.h"
#include "ProcessObjects.h"

#include "DialogTemplate.h"
#include "HandOverChannel.h"
#include "HyperLink.h"
#include "NumericEdit.h"
#include "PageScale.h"
#include "PartnerEdition.h"
#include "ProgramSettings.h"
#include "ScaleRendererHpglConfigDlg.h"
#include "SubstanceDb.h"
#include "ThreadDialog.h"
#include "TqsData.h"
#include "XMessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <functional>
#include <utility>

#include <sys/stat.h>

namespace
{
// Dialog ids of the pages.
constexpr int kOrder = 15;
constexpr int kSubstance = 26;
constexpr int kDevice = 5;
constexpr int kScale = 19;
constexpr int kConfig = 4;
constexpr int kCalculation = 3;

// Ids of the page buttons.
constexpr int kOrderButton = 16129;
constexpr int kCalculationButton = 16130;
constexpr int kSubstanceButton = 16131;
// The substance and the reference button both lead to page 26, so the page id alone does not tell
// which of the two was chosen.
constexpr int kReferenceButton = 16132;
constexpr int kDeviceButton = 16133;
constexpr int kScaleButton = 16135;
constexpr int kTransmitterButton = 16136;
constexpr int kConfigButton = 16137;

QString MainTestText(int id) { return GetMirentol32App()->GetString(id); }

// Gives -1 when no page is active, which is the state after a successful ActivatePage(nullptr).
int ActiveId(const CMirentol32Dlg& dlg) { return dlg.GetActivePage() ? dlg.GetActivePage()->GetDialogId() : -1; }

// Runs the event loop until the condition holds or the time is up, so that queued messages and
// process notifications can arrive meanwhile. The condition is asked once more at the end, so a
// result that comes with the deadline still counts.
bool MainTestWaitFor(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < timeoutMs)
    {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is pending; the short sleep keeps the loop
        // from using a whole processor while it waits.
        QThread::msleep(2);
    }
    return condition();
}

// The commands of a popup, "id text" each, separators left out.
QStringList MainTestCommands(QMenu* menu)
{
    QStringList commands;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            commands << QStringLiteral("%1 %2").arg(Platform::GetControlId(action)).arg(action->text());
    return commands;
}

// The tool-bar buttons that look pressed.
QSet<int> PressedButtons(const CMirentol32Dlg& dlg)
{
    QSet<int> pressed;
    // Asks for the state of all buttons instead of the expected one alone, so a button that
    // wrongly stayed pressed shows up in the set.
    for (const DynamicToolBarButton& button : dlg.m_toolBarButtons)
        if (dlg.m_toolBar.IsButtonChecked(button.nCommandId))
            pressed << button.nCommandId;
    return pressed;
}

// Compares the whole caption, including the ampersand of the shortcut letter, and gives null when
// no popup has it.
QMenu* MainTestPopup(QMenuBar* bar, const QString& title)
{
    for (QAction* action : bar->actions())
        if (action->text() == title)
            return action->menu();
    return nullptr;
}

// Accepts a null menu and then finds nothing, so the result of MainTestPopup can be passed in
// directly.
QMenu* MainTestSubmenu(QMenu* menu, const QString& title)
{
    for (QAction* action : menu ? menu->actions() : QList<QAction*>())
        if (action->menu() && action->text() == title)
            return action->menu();
    return nullptr;
}
} // namespace

// ---- Page switching ---------------------------------------------------------------------------------

TEST_F(MainWindowFixture, PageSwitchesKeepTheOldPageWhenEitherPageRefuses)
{
    CreateWindow();
    ASSERT_EQ(ActiveId(*m_dlg), kOrder);
    EXPECT_TRUE(m_dlg->m_toolBar.IsButtonChecked(kOrderButton));
    EXPECT_TRUE(m_dlg->m_pageOrder.isVisible());

    // The rows are one continuous walk: each starts on the page where the row before ended.
    // Inserting or moving a row changes what the following rows must expect. A refused switch ends
    // where it began, as with the device button while page 26 refuses to be left.
    const struct
    {
        const char* step;
        int command;
        QSet<int> refuseLeave;
        QSet<int> refuseEnter;
        // Entries read as the probe writes them, dialog id first: "26 PAGE_LEAVE" is the substance
        // page being asked to go. A refused leave is the last entry, since the new page is then
        // not asked at all.
        QStringList messages; // what the pages receive
        int active;
        // This separates reference from operating substance, where the active page stays 26 and
        // only the pressed button differs.
        int checked;
    } steps[] = {
        {"the active page's button again", kOrderButton, {}, {}, {}, kOrder, kOrderButton},
        {"reference substance from the order page", kReferenceButton, {}, {},
         {"15 PAGE_LEAVE", "26 PAGE_ENTER"}, kSubstance, kReferenceButton},
        {"operating substance: the substance page is left and entered again", kSubstanceButton, {}, {},
         {"26 PAGE_LEAVE", "26 PAGE_ENTER"}, kSubstance, kSubstanceButton},
        {"the substance page refuses to be left", kDeviceButton, {kSubstance}, {}, {"26 PAGE_LEAVE"}, kSubstance,
         kSubstanceButton},
        {"going to the reference while the page refuses: the choice stays", kReferenceButton, {kSubstance}, {},
         {"26 PAGE_LEAVE"}, kSubstance, kSubstanceButton},
        {"the device page refuses to be entered", kDeviceButton, {}, {kDevice}, {"26 PAGE_LEAVE", "5 PAGE_ENTER"},
         kSubstance, kSubstanceButton},
        {"the device page agrees", kDeviceButton, {}, {}, {"26 PAGE_LEAVE", "5 PAGE_ENTER"}, kDevice, kDeviceButton},
        {"an id in the page range without a button", 16148, {}, {}, {}, kDevice, kDeviceButton},
        // The configuration button stands apart in the tool bar: the page left still lets go.
        {"the configuration page", kConfigButton, {}, {}, {"5 PAGE_LEAVE", "4 PAGE_ENTER"}, kConfig, kConfigButton},
        {"the calculation page, whose button drops down", kCalculationButton, {}, {}, {"4 PAGE_LEAVE", "3 PAGE_ENTER"},
         kCalculation, kCalculationButton},
        {"back to the device page", kDeviceButton, {}, {}, {"3 PAGE_LEAVE", "5 PAGE_ENTER"}, kDevice, kDeviceButton},
    };
    for (const auto& s : steps)
    {
        m_probe.received.clear();
        // Both sets are replaced in each step, so a refusal does not outlast its row.
        m_probe.refuseLeave = s.refuseLeave;
        m_probe.refuseEnter = s.refuseEnter;
        m_dlg->OnCommand(static_cast<WPARAM>(s.command), 0);
        EXPECT_EQ(m_probe.received, s.messages) << s.step;
        EXPECT_EQ(ActiveId(*m_dlg), s.active) << s.step;
        // Only the active page's button looks pressed.
        EXPECT_EQ(PressedButtons(*m_dlg), QSet<int>{s.checked}) << s.step;
        // Exactly the active page shows.
        for (CDialogPage* page : {static_cast<CDialogPage*>(&m_dlg->m_pageOrder), static_cast<CDialogPage*>(&m_dlg->m_pageSubstance),
                                  static_cast<CDialogPage*>(&m_dlg->m_pageDevice)})
            EXPECT_EQ(page->isVisible(), page == m_dlg->GetActivePage()) << s.step << " page " << page->GetDialogId();
    }

    // Closing leaves the active page whatever it answers.
    m_probe.received.clear();
    // A refusal counts even when there is no page to go to: the device page answers 1 and stays
    // active. Once the refusal is withdrawn, the same call leaves no active page and hides the old
    // one.
    m_probe.refuseLeave = {kDevice};
    m_dlg->ActivatePage(nullptr);
    EXPECT_EQ(m_probe.received, QStringList({"5 PAGE_LEAVE"}));
    EXPECT_EQ(m_dlg->GetActivePage(), &m_dlg->m_pageDevice) << "a refused leave keeps the page";
    m_probe.refuseLeave.clear();
    m_dlg->ActivatePage(nullptr);
    EXPECT_EQ(m_dlg->GetActivePage(), nullptr);
    EXPECT_FALSE(m_dlg->m_pageDevice.isVisible());
}

TEST_F(MainWindowFixture, DocumentLoadsReachEveryPageOnceInButtonOrder)
{
    CreateWindow();
    m_probe.received.clear();
    // The file does not exist in the fresh folder, so this takes the path of a failed load.
    m_dlg->OpenDocumentFile(m_folder->File(QStringLiteral("no document.xml")));
    // The error box, then a new document; the pages hear of the load all the same.
    EXPECT_TRUE(AskedTexts().contains(MainTestText(93)));
    EXPECT_TRUE(AskedTexts().contains(MainTestText(102)));
    // Dialog ids in the order in which the pages are told. The whole list is compared, sixteen
    // entries for eight pages, so a page told twice, left out or told of the end before the last
    // page heard of the beginning makes the test fail.
    const QStringList pages = {"15", "3", "26", "5", "18", "19", "27", "4"};
    QStringList expected;
    for (const QString& page : pages)
        expected << page + QStringLiteral(" BEFORE_DATA_LOADED");
    for (const QString& page : pages)
        expected << page + QStringLiteral(" AFTER_DATA_LOADED");
    EXPECT_EQ(m_probe.received, expected);
    EXPECT_EQ(g_data->m_Commission.VkNo, QStringLiteral("0"));
}

// A new document empties the scale editor of the old one first: the new document's scale data keep
// their defaults (no subdivisions chosen) and are saved so.
TEST_F(MainWindowFixture, ANewDocumentKeepsItsScaleDefaults)
{
    CreateWindow();
    // This reference points into the current document and is used only up to NewDocument, which
    // replaces the devices it refers to.
    ScaleSettings& old = g_data->m_Devices[0].Scale;
    old.ScaleDefinitionFile = QStringLiteral("QR52.ska");
    old.ScaleData[0].NumSubdivisions = 5;
    old.ScaleData[1].NumSubdivisions = 2;
    App().NewDocument(0);
    ASSERT_EQ(g_data->m_Devices.size(), 1);
    // A 5 or a 2 here would have come over from the old document, while -1 is the untouched
    // default.
    for (const ScaleData& data : g_data->m_Devices[0].Scale.ScaleData)
        EXPECT_EQ(data.NumSubdivisions, -1);
    EXPECT_TRUE(g_data->m_Devices[0].Scale.ScaleDefinitionFile.isEmpty());

    // Writing the file and reading it into a separate document shows that the defaults survive on
    // disk, not just in memory.
    const QString path = m_folder->File(QStringLiteral("neu.xml"));
    ASSERT_EQ(g_data->WriteXml(path, false, false), 1);
    CTqsData saved;
    ASSERT_TRUE(saved.ReadXml(path));
    for (const ScaleData& data : saved.m_Devices[0].Scale.ScaleData)
        EXPECT_EQ(data.NumSubdivisions, -1);
}

TEST_F(MainWindowFixture, CommandsForPagesGoToTheirPages)
{
    CreateWindow();
    // The calculation drop-down: the calculations, the current one as default, then a new one; the
    // chosen command goes to the calculation page with the calculation's index.
    g_data->m_Calculations.resize(3);
    g_data->m_Calculations[0].Name = QStringLiteral("Wasser");
    // A calculation without a name is listed by its number, counted from 1, so index 1 becomes
    // "Umrechnung Nr. 2".
    g_data->m_Calculations[1].Name.clear();
    g_data->m_Calculations[2].Name = QStringLiteral("Luft");
    g_data->m_CurrentCalculation = 1;
    QMenu menu;
    // The window fills the menu it is handed. The menu belongs to the test, which can therefore
    // trigger the entries without a popup being open.
    m_dlg->OnToolBarDropDown(16130, &menu);
    QStringList items;
    for (QAction* action : menu.actions())
        items << action->text();
    EXPECT_EQ(items, QStringList({"Umrechnung: Wasser", "Umrechnung Nr. 2", "Umrechnung: Luft", "Neue Umrechnung..."}));
    // The current calculation has index 1, so the second entry must be the default. This is fatal
    // because the entries are used by position below.
    ASSERT_EQ(menu.defaultAction(), menu.actions().value(1));
    m_probe.received.clear();
    menu.actions()[2]->trigger();
    menu.actions()[3]->trigger();
    // Lets commands that were queued reach the page before the record is compared. The third entry
    // arrives as command 33100 with index 2, the last one as 33201 with 0.
    Settle();
    EXPECT_EQ(m_probe.received, QStringList({"3 COMMAND 33100 2", "3 COMMAND 33201 0"}));

    // Commands of the transmitter page's own tool bar reach it only while it is shown.
    const WPARAM transmitterCommand = 0x80000000u | 32773u;
    m_probe.received.clear();
    m_dlg->OnCommand(transmitterCommand, 0);
    Settle();
    EXPECT_TRUE(m_probe.received.isEmpty());
    m_dlg->OnCommand(kTransmitterButton, 0);
    // Switching pages has itself produced leave and enter messages, which are dropped here so that
    // the command stands alone.
    m_probe.received.clear();
    m_dlg->OnCommand(transmitterCommand, 0);
    Settle();
    EXPECT_EQ(m_probe.received, QStringList({"27 COMMAND 32773 0"}));
}

// ---- Command line and title -------------------------------------------------------------------------

TEST_F(MainWindowFixture, CommandLines)
{
    const struct
    {
        const char* name;
        QString line;                // %F: a readable document, %H: the hand-over file in the folder
        // The order counts as well: the unreadable document first gives box 93 and then 102. An
        // empty list means that not a single question was asked.
        QList<int> boxes;            // string ids of the boxes expected
        int active;                  // page shown afterwards
        QString vkNo;                // the document's order number afterwards
        QString title;
    } cases[] = {
        {"no word", QString(), {}, kOrder, QStringLiteral("0"), QStringLiteral("MIRENTOL")},
        {"a readable document", QStringLiteral("\"%F\""), {}, kOrder, QStringLiteral("4711"),
         QStringLiteral("MIRENTOL - order 4711.xml")},
        {"an unreadable document", QStringLiteral("missing.xml"), {93, 102}, kOrder, QStringLiteral("0"),
         QStringLiteral("MIRENTOL - missing.xml")},
        {"a hand-over, no question", QStringLiteral("%H dpx"), {}, kDevice, QStringLiteral("815"), QStringLiteral("MIRENTOL")},
        {"a missing hand-over: nothing said", QStringLiteral("gone.xml DPX"), {}, kOrder, QStringLiteral("0"),
         QStringLiteral("MIRENTOL")},
        {"a file and another word", QStringLiteral("\"%F\" print"), {294}, kOrder, QStringLiteral("0"),
         QStringLiteral("MIRENTOL")},
        {"automation words without a position", QStringLiteral("--automation 4711 10"), {294}, kOrder,
         QStringLiteral("0"), QStringLiteral("MIRENTOL")},
        {"automation words without the marker", QStringLiteral("--panumber=4711 --pos=10"), {294}, kOrder,
         QStringLiteral("0"), QStringLiteral("MIRENTOL")},
    };
    // The name contains a blank, which is why the rows put quotes around %F: without them the
    // command line would hold two words.
    const QString document = WriteDocument(QStringLiteral("order 4711.xml"), QStringLiteral("4711"), 10);
    // The file name alone does not make a hand-over on the command line; the word after it does.
    // The rows use it in small and in capital letters.
    const QString handOver = WriteDocument(QStringLiteral("Dastrope_Transfer.xml"), QStringLiteral("815"), 1);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The answerer lives as long as the test, so the questions of the row before have to be
        // cleared.
        m_answerer.asked.clear();
        QString line = c.line;
        line.replace(QLatin1String("%F"), document).replace(QLatin1String("%H"), handOver);
        CreateWindow(line);
        const QStringList boxes = AskedTexts();
        QStringList expected;
        // Looked up after CreateWindow, which sets the language, so expected and shown texts come
        // from the same one.
        for (int id : c.boxes)
            expected << MainTestText(id);
        EXPECT_EQ(boxes, expected);
        EXPECT_EQ(ActiveId(*m_dlg), c.active);
        EXPECT_EQ(g_data->m_Commission.VkNo, c.vkNo);
        EXPECT_EQ(m_dlg->windowTitle(), c.title);
        // Each row needs a window of its own, so this one is closed here the way TearDown does it.
        // The flag keeps closing from asking and is taken back so that the next window can ask
        // again.
        g_bSystemShutdown = 1;
        m_dlg->close();
        m_dlg.reset();
        g_bSystemShutdown = 0;
        // The document outlives the window. Without this the order number 4711 would still be
        // there when the next row expects "0".
        g_data->NewDocument(false);
    }
}

TEST_F(MainWindowFixture, TitleShowsTheDocumentFileButNotTemporaryOrHandOverFiles)
{
    CreateWindow();
    // The title takes what follows the last slash or backslash, so "C:\orders\B.xml" gives
    // "B.xml". An ending .tmp and the hand-over name are left out in whatever case they are
    // written. The whole name has to match: "Dastrope_Transfer.xml.bak" is an ordinary file and is
    // shown.
    const struct
    {
        QString path;
        QString title;
    } cases[] = {
        {QStringLiteral("/home/bench/orders/A 4711.xml"), QStringLiteral("MIRENTOL - A 4711.xml")},
        {QStringLiteral("C:\\orders\\B.xml"), QStringLiteral("MIRENTOL - B.xml")},
        {QStringLiteral("plain.xml"), QStringLiteral("MIRENTOL - plain.xml")},
        {QStringLiteral("/tmp/TQSab12.TMP"), QStringLiteral("MIRENTOL")},
        {QStringLiteral("/tmp/x.tmp"), QStringLiteral("MIRENTOL")},
        {QStringLiteral(".tmp"), QStringLiteral("MIRENTOL")},
        {QStringLiteral("/opt/Mirentol/DASTROPE_TRANSFER.xml"), QStringLiteral("MIRENTOL")},
        {QStringLiteral("/opt/Mirentol/Dastrope_Transfer.xml.bak"), QStringLiteral("MIRENTOL - Dastrope_Transfer.xml.bak")},
        {QString(), QStringLiteral("MIRENTOL")},
    };
    for (const auto& c : cases)
    {
        // Only the path text matters here; none of these files is created.
        m_dlg->UpdateTitle(c.path);
        EXPECT_EQ(m_dlg->windowTitle(), c.title) << qPrintable(c.path);
    }
}

// ---- Menus ------------------------------------------------------------------------------------------

TEST_F(MainWindowFixture, MenusStayInOrderOverRepeatedRebuilds)
{
    g_externalPrograms->AddEntry(QStringLiteral("Editor"), QStringLiteral("editor %1%"), QString(), 0);
    g_externalPrograms->AddEntry(QStringLiteral("Etiketten"), QStringLiteral("label"), QString(), 0);
    // The window loads the list from the program folder: give it the same two.
    ASSERT_EQ(g_externalPrograms->Save(QString()), 1);
    CreateWindow();
    const QStringList titles = {"&Datei", "&Ansicht", "&Externe Programme", "&Funktionen", "&Referenzskala", "&Hilfe"};
    // The level goes up and back down, with three rebuilds at each value and the first argument
    // alternating 0, 1, 0. A popup that was inserted twice, lost or put back in another place
    // would change the list of titles.
    for (int level : {0, 3, 0})
    {
        g_data->m_AccessLevel = level;
        for (int i = 0; i < 3; ++i)
            m_dlg->UpdateMenuState(i % 2, 0);
        EXPECT_EQ(MenuTitles(), titles) << "level " << level;
    }
    QMenuBar* bar = m_dlg->m_pMenuBar;
    // The commands of the external programs are numbered from 34000 in the order of the list, so
    // the position of an entry decides its id.
    EXPECT_EQ(MainTestCommands(MainTestPopup(bar, QStringLiteral("&Externe Programme"))),
              QStringList({"34000 Editor", "34001 Etiketten"}));
    EXPECT_EQ(MainTestCommands(MainTestPopup(bar, QStringLiteral("&Funktionen"))),
              QStringList({"16129 Auftrag", "16130 Umrechnung", "16131 Messstoff", "16132 Referenzstoff", "16133 Gerät",
                           "16134 Ergebnisse", "16135 Skala", "16136 Transmitter", "16137 Einstellungen"}));

    // The script command went at level 0 and does not come back at level 3; deleting a record
    // stays in the database's extra functions, not at the top of the file menu.
    QMenu* file = MainTestPopup(bar, QStringLiteral("&Datei"));
    // Collected from the file menu and from the menus below it, because the script command would
    // sit in a submenu. MainTestCommands looks at one level only.
    QStringList all;
    for (QAction* action : file->findChildren<QAction*>())
        all << QString::number(Platform::GetControlId(action));
    EXPECT_FALSE(all.contains(QStringLiteral("32810")));
    EXPECT_FALSE(MainTestCommands(file).contains(QStringLiteral("32783 Datensatz löschen")));
    EXPECT_EQ(MainTestCommands(MainTestSubmenu(file, QStringLiteral("Datenbank &Zusatzfunktionen"))),
              QStringList{QStringLiteral("32783 Datensatz löschen")});

    // The production database's commands follow the rights.
    m_dlg->UpdateMenuState(1, 0);
    for (QAction* action : file->findChildren<QAction*>())
    {
        const int id = Platform::GetControlId(action);
        if (id == 32770 || id == 32801 || id == 32795)
        {
            EXPECT_TRUE(action->isEnabled()) << id;
        }
        if (id == 32771 || id == 32783)
        {
            EXPECT_FALSE(action->isEnabled()) << id;
        }
    }

    // An empty list gives an empty popup.
    g_externalPrograms->RemoveAll();
    // The change to the list shows in the menu only after this update, which fills the popup
    // again.
    m_dlg->UpdateMenuState(0, 0);
    EXPECT_TRUE(MainTestPopup(bar, QStringLiteral("&Externe Programme"))->actions().isEmpty());
}

TEST_F(MainWindowFixture, EveryToolBarButtonHasItsHandler)
{
    CreateWindow();
    int buttons = 0;
    for (int i = 0; i < m_dlg->m_toolBar.GetButtonCount(); ++i)
    {
        TBBUTTON button;
        ASSERT_TRUE(m_dlg->m_toolBar.GetButton(i, &button));
        // Entries of the tool bar that have no widget are passed over and do not count towards the
        // thirteen.
        if (QToolButton* widget = m_dlg->m_toolBar.GetButtonWidget(i))
        {
            ++buttons;
            EXPECT_TRUE(widget->isEnabled()) << button.idCommand;
        }
    }
    // The exact number also guards the loop above, which would pass without a single check if no
    // entry had a widget. It has to be adjusted when a button is added or removed.
    EXPECT_EQ(buttons, 13);
}

TEST_F(MainWindowFixture, MenuInTheProgramsLanguage)
{
    // The language must be given at creation because the menu is built there. The other tests run
    // with the default, German.
    CreateWindow(QString(), QStringLiteral("en"));
    EXPECT_EQ(MenuTitles(), QStringList({"&File", "&View", "&External programs", "&Functions", "&Reference scale", "&Help"}));
}

TEST_F(MainWindowFixture, AnAdministratorKeepsTheScriptCommand)
{
    // The level has to be 3 when the menu is first built: a rebuild at level 0 takes command 32810
    // away, and raising the level later does not bring it back.
    g_data->m_AccessLevel = 3;
    CreateWindow();
    // Set once more so that the update below runs at level 3 whatever creating the window did to
    // the document.
    g_data->m_AccessLevel = 3;
    m_dlg->UpdateMenuState(1, 1);
    EXPECT_EQ(MainTestCommands(MainTestSubmenu(MainTestPopup(m_dlg->m_pMenuBar, QStringLiteral("&Datei")),
                                               QStringLiteral("Datenbank &Zusatzfunktionen"))),
              QStringList({QStringLiteral("32783 Datensatz löschen"), QStringLiteral("32810 Datenbank-Skript ausführen")}));
}

// Alt with the letter of a menu opens that menu on every page, also where a control of the page
// carries the same letter ("&Drucken" on the results page): the control neither takes the focus
// nor runs.
TEST_F(MainWindowFixture, AltWithAMenusLetterOpensTheMenuOnEveryPage)
{
    CreateWindow();
    // Qt gives keyboard focus within the active window only. Without this focusWidget() could be
    // null and the key would have no receiver.
    QApplication::setActiveWindow(m_dlg.get());
    QMenuBar* bar = m_dlg->m_pMenuBar;
    // This button shares the letter D with the file menu, so the results page is where the two
    // could compete for the key.
    QWidget* print = Platform::FindControl(&m_dlg->m_pageResults, 414);
    ASSERT_TRUE(print);
    const struct
    {
        Qt::Key key;
        const char* title;
    } menus[] = {{Qt::Key_D, "&Datei"}, {Qt::Key_H, "&Hilfe"}, {Qt::Key_A, "&Ansicht"}};
    for (CDialogPage* page : {static_cast<CDialogPage*>(&m_dlg->m_pageOrder), static_cast<CDialogPage*>(&m_dlg->m_pageResults),
                              static_cast<CDialogPage*>(&m_dlg->m_pageDevice), static_cast<CDialogPage*>(&m_dlg->m_pageConfig)})
    {
        m_dlg->ActivatePage(page);
        Settle();
        for (const auto& m : menus)
        {
            SCOPED_TRACE(std::to_string(page->GetDialogId()) + " " + m.title);
            // The key is sent to the control that has the focus, as a real keyboard would do, so
            // the shortcut has to work from inside the page.
            QWidget* focus = QApplication::focusWidget();
            ASSERT_TRUE(focus);
            m_probe.received.clear();
            QTest::keyClick(focus, m.key, Qt::AltModifier);
            Settle();
            EXPECT_EQ(QApplication::activePopupWidget(), MainTestPopup(bar, QLatin1String(m.title)));
            EXPECT_NE(QApplication::focusWidget(), print) << "the page's button does not take the focus";
            // For people to look at: the file menu with its database extras opened.
            if (page == &m_dlg->m_pageResults && m.key == Qt::Key_D)
            {
                QMenu* file = MainTestPopup(bar, QLatin1String(m.title));
                QMenu* extras = MainTestSubmenu(file, QStringLiteral("Datenbank &Zusatzfunktionen"));
                ASSERT_TRUE(extras);
                file->setActiveAction(extras->menuAction());
                Settle();
                QDir().mkpath(QStringLiteral(MIRENTOL_SCREENSHOT_DIR));
                // Wide enough for both menus side by side, but only as high as the file menu. What
                // the submenu has below that edge is cut off in the picture.
                QImage picture(file->width() + extras->sizeHint().width(), file->height(), QImage::Format_ARGB32);
                picture.fill(Qt::white);
                QPainter painter(&picture);
                painter.drawPixmap(0, 0, file->grab());
                // Places the submenu at the height of the entry that opens it.
                painter.drawPixmap(file->width(), file->actionGeometry(extras->menuAction()).top(), extras->grab());
                painter.end();
                EXPECT_TRUE(picture.save(QStringLiteral(MIRENTOL_SCREENSHOT_DIR "/Mirentol32_MenuFile.png")));
            }
            EXPECT_TRUE(m_answerer.asked.isEmpty()) << "nothing ran";
            // Escape closes the menu, a second one leaves the menu bar.
            for (int i = 0; i < 2; ++i)
            {
                // The receiver is chosen anew in each pass: the open popup for the first Escape,
                // the menu bar once the popup is gone. Otherwise the next letter would start from
                // a menu bar that is still active.
                QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : bar, Qt::Key_Escape);
                Settle();
            }
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        }
    }
}

TEST_F(MainWindowFixture, ViewCommandsGiveTheBarsSpaceToThePages)
{
    CreateWindow();
    // The starting geometry is the measure for everything below: hiding the bars must enlarge the
    // page by exactly their space, and showing them again must give this rectangle back.
    const QRect withBoth = m_dlg->m_pageOrder.geometry();
    m_dlg->OnCommand(CMirentol32Dlg::ID_VIEW_STATUSBAR, 0);
    EXPECT_FALSE(m_dlg->m_statusBar.isVisible());
    EXPECT_EQ(m_dlg->m_pageOrder.geometry().bottom(), withBoth.bottom() + m_dlg->m_statusBar.height());
    m_dlg->OnCommand(CMirentol32Dlg::ID_VIEW_NAVIGATIONBAR, 0);
    EXPECT_FALSE(m_dlg->m_navigationBar.isVisible());
    // bottom() of a QRect is its last row inside, so the page has to begin one row further down.
    EXPECT_EQ(m_dlg->m_pageOrder.geometry().top(), m_dlg->m_toolBar.geometry().bottom() + 1)
        << "the tool bar directly above the pages";
    QMenu* view = MainTestPopup(m_dlg->m_pMenuBar, QStringLiteral("&Ansicht"));
    // Both bars are hidden at this point, so none of the menu's entries may carry a check mark.
    for (QAction* action : view->actions())
        EXPECT_FALSE(action->isChecked()) << qPrintable(action->text());
    m_dlg->OnCommand(CMirentol32Dlg::ID_VIEW_STATUSBAR, 0);
    m_dlg->OnCommand(CMirentol32Dlg::ID_VIEW_NAVIGATIONBAR, 0);
    EXPECT_EQ(m_dlg->m_pageOrder.geometry(), withBoth);
}

// ---- Status bar ---------------------------------------------------------------------------------------

TEST_F(MainWindowFixture, StatusPanes)
{
    CreateWindow();
    CMainStatusBar& bar = m_dlg->m_statusBar;
    // The panes are, by index, the user, the access level, the calculation and the message text.
    ASSERT_EQ(bar.GetParts(), 4);

    // Two appends after a first message: the first stays, the last appended follows it.
    const struct
    {
        QString text;
        bool append;
        QString shown;
    } messages[] = {
        {QStringLiteral("Gespeichert"), false, QStringLiteral("Gespeichert")},
        {QStringLiteral("Gedruckt"), true, QStringLiteral("Gespeichert -- Gedruckt")},
        {QStringLiteral("Gesendet"), true, QStringLiteral("Gespeichert -- Gesendet")},
        {QString(), true, QStringLiteral("Gespeichert")},
        {QStringLiteral(" -- a"), false, QStringLiteral(" -- a")},
        {QStringLiteral("b"), true, QStringLiteral(" -- a -- b")},
    };
    // The rows build on each other. An appended text replaces the one appended before it, so
    // "Gesendet" takes the place of "Gedruckt", and an empty one takes the appended part away. A
    // separator inside the message itself is not mistaken for an appended part: "b" after " -- a"
    // gives " -- a -- b".
    for (const auto& m : messages)
    {
        // The text is sent, not posted, so the pane can be read straight after the call.
        MainWindowMessage::SendStatusText(m_dlg.get(), m.text, m.append);
        EXPECT_EQ(bar.GetText(3), m.shown) << qPrintable(m.text);
    }

    g_data->m_UserName = QStringLiteral("mueller");
    // Without the production database the pane shows the name alone. With it, the user and the
    // rights follow in brackets, "R+ W-" for reading allowed and writing not.
    App().m_bProductionDbAvailable = 0;
    bar.UpdateUserPane();
    EXPECT_EQ(bar.GetText(0), QStringLiteral("Benutzername: mueller"));
    App().m_bProductionDbAvailable = 1;
    g_bCanReadData = 1;
    g_bCanWriteData = 0;
    // A refresh posted without a text rewrites every pane.
    MainWindowMessage::PostStatusRefresh(m_dlg.get());
    // The refresh was posted and takes effect only when the event loop runs.
    Settle();
    EXPECT_EQ(bar.GetText(0), QStringLiteral("Benutzername: mueller (mueller R+ W-)"));

    const struct
    {
        int level;
        bool partner;
        QString shown;
    } levels[] = {
        {0, false, QStringLiteral("Zugriff: Normal")},
        {2, false, QStringLiteral("Zugriff: TERVAN-Experte")},
        {2, true, QStringLiteral("Zugriff: ") + QString::fromUtf8(kPartnerCompanyName) + QStringLiteral("-Experte")},
        {3, false, QStringLiteral("Zugriff: TERVAN-Admin")},
        {7, false, QStringLiteral("Zugriff: ?")},
    };
    // The partner flag changes the company in the expert text at level 2. A level without a text
    // of its own, here 7, shows a question mark instead of a wrong right.
    for (const auto& l : levels)
    {
        g_data->m_AccessLevel = l.level;
        App().m_bPartnerEdition = l.partner;
        bar.UpdateAccessPane();
        EXPECT_EQ(bar.GetText(1), l.shown) << l.level;
    }
    // The read right is a global of the process and would otherwise carry over into later tests.
    g_bCanReadData = 0;
    App().m_bProductionDbAvailable = 0;
    App().m_bPartnerEdition = 0;

    g_data->m_Calculations.resize(2);
    g_data->m_Calculations[0].Name = QStringLiteral("Wasser 20 °C");
    // Index 1 has no name, so the pane falls back to the number counted from 1, "Umrechnung Nr.
    // 2".
    g_data->m_CurrentCalculation = 1;
    bar.UpdateCalculationPane();
    EXPECT_EQ(bar.GetText(2), QStringLiteral("Umrechnung Nr. 2"));
    EXPECT_EQ(bar.GetStyle(2), CMainStatusBar::SBT_POPOUT);
    g_data->m_CurrentCalculation = 0;
    bar.UpdateCalculationPane();
    EXPECT_EQ(bar.GetText(2), QStringLiteral("Umrechnung: Wasser 20 °C"));
    g_data->m_Calculations.clear();
    // With the list empty, -1 is the index for no calculation, and the pane says so in words.
    g_data->m_CurrentCalculation = -1;
    bar.UpdateCalculationPane();
    EXPECT_EQ(bar.GetText(2), QStringLiteral("keine Umrechnung ausgewählt"));
}

// ---- Navigation bar -----------------------------------------------------------------------------------

TEST_F(MainWindowFixture, DeviceNavigation)
{
    CreateWindow();
    CNavigationBar& bar = m_dlg->m_navigationBar;
    auto text = [&](int id) { return Controls::GetDlgItemText(&bar, id); };
    ASSERT_EQ(g_data->m_Devices.size(), 1);
    g_data->m_CurrentDevice = 0;

    // One device: either step says how to make a series.
    m_answerer.asked.clear();
    bar.OnNextDevice();
    bar.OnPreviousDevice();
    EXPECT_EQ(AskedTexts(), QStringList({MainTestText(53), MainTestText(53)}));
    Settle();
    // The field counts devices from 1 while m_CurrentDevice counts from 0.
    EXPECT_EQ(text(CNavigationBar::IDC_DEVICE_NUMBER), QStringLiteral("1"));
    EXPECT_EQ(text(CNavigationBar::IDC_DEVICE_COUNT), QStringLiteral("1"));

    // Three devices, the third current: ">" does nothing, 7 typed stays on 3, 0 typed goes to 1.
    g_data->AddDevice(nullptr);
    g_data->AddDevice(nullptr);
    g_data->m_CurrentDevice = 2;
    m_answerer.asked.clear();
    // The valid indexes are 0 to 2, so 3 is one past the end: the call returns 0 and leaves the
    // current device as it was.
    EXPECT_EQ(bar.SelectDevice(3, 1), 0);
    bar.OnNextDevice();
    EXPECT_EQ(g_data->m_CurrentDevice, 2);
    EXPECT_TRUE(m_answerer.asked.isEmpty());
    const struct
    {
        const char* typed;
        int current;
    } typed[] = {{"7", 2}, {"0", 0}, {"2", 1}, {"x", 0}};
    // Typed numbers count from 1, so "2" selects index 1. "7" is more than there are devices and
    // leaves index 2. "0" and "x" both lead to the first device. The rows run in sequence, and the
    // last one leaves index 0 for the steps below.
    for (const auto& t : typed)
    {
        Controls::SetDlgItemText(&bar, CNavigationBar::IDC_DEVICE_NUMBER, QLatin1String(t.typed));
        // Setting the text does not move the focus, so the handler for leaving the field is called
        // directly.
        bar.OnDeviceNumberKillFocus();
        EXPECT_EQ(g_data->m_CurrentDevice, t.current) << t.typed;
    }
    Settle();
    EXPECT_EQ(text(CNavigationBar::IDC_DEVICE_COUNT), QStringLiteral("3"));
    EXPECT_EQ(text(CNavigationBar::IDC_DEVICE_NUMBER), QStringLiteral("1"));

    // The transmitter page hears of a real change only.
    m_probe.received.clear();
    EXPECT_EQ(bar.SelectDevice(1, 1), 1);
    // The second call asks for the device already chosen. It reports success as well but sends no
    // message, which is why a single DATA_NEW is expected.
    EXPECT_EQ(bar.SelectDevice(1, 1), 1);
    Settle();
    EXPECT_EQ(m_probe.received.filter(QStringLiteral("DATA_NEW")), QStringList({"27 DATA_NEW"}));

    // On the scale page the first device needs its scale definition before another is chosen.
    g_data->m_CurrentDevice = 0;
    m_dlg->OnCommand(kScaleButton, 0);
    ASSERT_EQ(ActiveId(*m_dlg), kScale);
    m_answerer.asked.clear();
    // The return value 0 and the unchanged index belong together: a refused change must not move
    // the document to the next device halfway.
    EXPECT_EQ(bar.SelectDevice(1, 1), 0);
    EXPECT_EQ(g_data->m_CurrentDevice, 0);
    EXPECT_EQ(AskedTexts(), QStringList({MainTestText(220)}));
    // The operator chooses the definition in the scale editor (leaving it stores the choice).
    QDir().mkpath(m_folder->File(QStringLiteral("Scales")));
    // The test's folder starts without this scale file, so one is taken from the program's own
    // folder.
    ASSERT_TRUE(QFile::copy(ShellTest::BinFolder() + QStringLiteral("Scales/VX_Zeiger.ska"),
                            m_folder->File(QStringLiteral("Scales/VX_Zeiger.ska"))));
    CPageScaleScale& editor = m_dlg->m_pageScale.scaleEditor;
    // The file was added after the window was built, so the combo box has to read the folder again
    // before the entry can be selected.
    editor.FillScaleFileCombo(-1, QString());
    auto* files = Platform::FindControl<QComboBox>(&editor, CPageScaleScale::IDC_SCALE_FILE);
    ASSERT_TRUE(editor.SelectScaleFile(-1, QStringLiteral("VX_Zeiger")));
    // Choosing an entry from code does not emit activated(); Qt does so only for the user's own
    // choice. The signal is sent by hand so that the editor's handler runs.
    emit files->activated(files->currentIndex());
    EXPECT_EQ(bar.SelectDevice(1, 1), 1);
    g_data->m_Devices[0].Scale.ScaleDefinitionFile.clear();
    g_data->m_CurrentDevice = 0;
    m_dlg->OnCommand(kOrderButton, 0);
    EXPECT_EQ(bar.SelectDevice(1, 1), 1) << "only the scale page asks for the definition";
}

TEST_F(MainWindowFixture, RecordIdentityAndRecordButtons)
{
    // Switched off before the window exists, so that it starts with the setting in force. The
    // second half of the test switches it on again while the window is open.
    g_settings->m_general.EnableDatabaseNavigation = false;
    CreateWindow();
    CNavigationBar& bar = m_dlg->m_navigationBar;
    g_data->AddDevice(nullptr);
    g_data->m_Commission.VkNo = QStringLiteral("4711");
    g_data->m_Commission.PositionNo = 10;
    g_data->m_Commission.Revision = 3;
    g_data->m_Devices[1].LifetimeSerialNo = QStringLiteral("SN-0815");
    g_data->m_CurrentDevice = 1;
    // The display handler is called directly, so the text can be read without running the event
    // loop.
    bar.OnUpdateDeviceDisplay(0, 0);
    // The device with index 1 is number 2 for GetDeviceCommissionNo, which counts from 1. The
    // position 10 is filled up to four digits: "4711/0010".
    EXPECT_EQ(Controls::GetDlgItemText(&bar, CNavigationBar::IDC_RECORD_TEXT),
              g_data->GetDeviceCommissionNo(2) + QStringLiteral(" (Rev. 3)    4711/0010    SN-0815"));

    QWidget* previous = Platform::FindControl(&bar, CNavigationBar::IDC_PREVIOUS_RECORD);
    QWidget* next = Platform::FindControl(&bar, CNavigationBar::IDC_NEXT_RECORD);
    bar.EnableRecordNavigation(1);
    // isHidden() reports the button's own state, whether or not its parent is on the screen. The
    // request to enable does not override the setting.
    EXPECT_TRUE(previous->isHidden() && next->isHidden()) << "switched off in the settings";
    g_settings->m_general.EnableDatabaseNavigation = true;
    // With the setting on, the argument decides between greyed and usable; the buttons stay in
    // view either way.
    bar.EnableRecordNavigation(0);
    EXPECT_FALSE(next->isHidden());
    EXPECT_FALSE(next->isEnabled());
    bar.EnableRecordNavigation(1);
    EXPECT_TRUE(next->isEnabled() && previous->isEnabled());
}

// ---- External programs --------------------------------------------------------------------------------

TEST_F(MainWindowFixture, ExternalProgramGetsACopyOfTheDocumentAsOneArgument)
{
    // The stub records its working folder, its arguments one per line and the copy's mode and content.
    const QString record = m_folder->File(QStringLiteral("stub.record"));
    // The blank in the stub's name checks that a quoted program path stays in one piece. The
    // script writes to a second file and renames it at the end: the test waits for the record to
    // exist and must not read it half written.
    const QString stub = m_folder->Write(QStringLiteral("stub tool"),
                                         "#!/bin/sh\n"
                                         "{ pwd; for a in \"$@\"; do echo \"arg:$a\"; done;\n"
                                         "  stat -c 'mode:%a' \"$2\"; grep -c '<' \"$2\"; } > \"$STUB_RECORD.tmp\"\n"
                                         "mv \"$STUB_RECORD.tmp\" \"$STUB_RECORD\"\n");
    QFile::setPermissions(stub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The path reaches the stub through the environment, which the started program inherits. The
    // arguments stay free for what is being tested.
    TestSupport::ScopedEnv env("STUB_RECORD", QFile::encodeName(record).constData());
    const QString work = m_folder->Path() + QStringLiteral("work dir");
    QDir().mkpath(work);

    CreateWindow();
    g_externalPrograms->RemoveAll();
    // The placeholder stands once alone and once inside a quoted argument. Both have to be
    // replaced, and the quoted one must remain a single argument even though it contains blanks.
    g_externalPrograms->AddEntry(QStringLiteral("Stub"), QLatin1Char('"') + stub + QStringLiteral("\" --open %1% \"x %1% y\""), work, 0);
    g_externalPrograms->AddEntry(QStringLiteral("Plain"), QLatin1Char('"') + stub + QStringLiteral("\" plain"), QString(), 0);
    g_externalPrograms->AddEntry(QStringLiteral("Missing"), QStringLiteral("/no/such/program %1%"), QString(), 0);
    m_dlg->UpdateMenuState(0, 0);

    // The ids follow the list: 34000 is "Stub", 34001 "Plain", 34002 "Missing", and 34003 has no
    // entry.
    m_dlg->OnCommand(34000, 0);
    ASSERT_TRUE(MainTestWaitFor([&] { return QFile::exists(record); }));
    const QStringList lines = QString::fromUtf8(TestSupport::ReadFile(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Six lines are the working folder, three arguments, the mode of the copy and the count of its
    // lines containing "<". The positions used below depend on that number, hence the fatal check.
    ASSERT_EQ(lines.size(), 6) << qPrintable(lines.join('\n'));
    // Both sides are resolved first, since the shell may name the folder by another path if a link
    // leads to it.
    EXPECT_EQ(QDir(lines[0]).canonicalPath(), QDir(work).canonicalPath());
    EXPECT_EQ(lines[1], QStringLiteral("arg:--open"));
    ASSERT_TRUE(lines[2].startsWith(QStringLiteral("arg:")));
    // Cuts off the four characters "arg:" and leaves the bare path of the copy.
    const QString copy = lines[2].mid(4);
    const QFileInfo copyInfo(copy);
    EXPECT_TRUE(copyInfo.fileName().startsWith(QStringLiteral("TQS"))) << qPrintable(copy);
    EXPECT_TRUE(copyInfo.fileName().endsWith(QStringLiteral(".tmp"))) << qPrintable(copy);
    EXPECT_EQ(lines[3], QStringLiteral("arg:x ") + copy + QStringLiteral(" y")) << "the placeholder inside an argument";
    // Mode 600 lets the owner read and write the copy and gives nobody else access.
    EXPECT_EQ(lines[4], QStringLiteral("mode:600"));
    EXPECT_GT(lines[5].toInt(), 10) << "the copy holds the document";
    // The application has to remember the copy, as its exit routine removes the files on this
    // list.
    EXPECT_TRUE(App().m_tempFiles.contains(copy));

    // Without the placeholder no copy is made.
    QFile::remove(record);
    const int copies = App().m_tempFiles.size();
    m_dlg->OnCommand(34001, 0);
    // The old record was removed before the start, so the file can only have come from this run.
    ASSERT_TRUE(MainTestWaitFor([&] { return QFile::exists(record); }));
    EXPECT_EQ(App().m_tempFiles.size(), copies);
    EXPECT_TRUE(TestSupport::ReadFile(record).contains("arg:plain"));

    // A program that cannot start says so; an index beyond the list does nothing.
    m_answerer.asked.clear();
    m_dlg->OnCommand(34002, 0);
    m_dlg->OnCommand(34003, 0);
    // Exactly one box for two commands: it belongs to the program that cannot start, and the id
    // without an entry stays silent.
    ASSERT_EQ(m_answerer.asked.size(), 1);
    EXPECT_TRUE(m_answerer.asked[0].text.contains(QStringLiteral("Missing"))) << qPrintable(m_answerer.asked[0].text);

    // The copies go with the program.
    ExitProgram();
    EXPECT_FALSE(QFile::exists(copy));
}

// ---- Hand-over ----------------------------------------------------------------------------------------

// Runs only as a child of the test below: the selection program handing a document over.
TEST(MainWindowChild, HandOverSender)
{
    // In an ordinary run the variable is missing and the test is skipped, since there is no window
    // for it to send to.
    if (qEnvironmentVariableIsEmpty("MAINWINDOW_HANDOVER_CHILD"))
        GTEST_SKIP() << "runs only as a child process of the hand-over test";
    QString folder;
    // Finds the running main window's program and fills in the folder where that program expects
    // the file.
    ASSERT_TRUE(Platform::FindHandOverReceiver(folder));
    CTqsData document;
    document.NewDocument(false);
    document.m_Commission.VkNo = QStringLiteral("2024");
    // The document must be complete in the folder before the message goes out, because the
    // receiver reads it in response.
    ASSERT_EQ(document.WriteXml(folder + QStringLiteral("Dastrope_Transfer.xml"), false, false), 1);
    EXPECT_TRUE(Platform::SendHandOverLoad());
}

TEST_F(MainWindowFixture, AHandOverFromAnotherProcessIsLoadedAfterTheQuestion)
{
    CreateWindow();
    // Checked before the child starts, which would otherwise find no receiver.
    ASSERT_TRUE(m_dlg->IsHandOverListening());
    m_answerer.asked.clear();
    QProcess child;
    // Starts this same test program with just the sender's test. The variable tells the child to
    // run it instead of skipping it.
    TestSupport::StartSelf(child, QStringLiteral("MainWindowChild.HandOverSender"),
                           {{QStringLiteral("MAINWINDOW_HANDOVER_CHILD"), QStringLiteral("1")}});
    // The parent's event loop has to go on running while it waits: the end of the child and its
    // message both arrive there. A whole process has to start, hence the longer limit.
    ASSERT_TRUE(MainTestWaitFor([&] { return child.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(child.exitCode(), 0);
    ASSERT_TRUE(MainTestWaitFor([&] { return !m_answerer.asked.isEmpty(); }));
    // The question is answered inside the handler that loads the file. When the wait returns, the
    // document has been taken over as well and can be checked at once.
    EXPECT_EQ(AskedTexts(), QStringList({MainTestText(310)}));
    EXPECT_EQ(g_data->m_Commission.VkNo, QStringLiteral("2024"));
    EXPECT_EQ(ActiveId(*m_dlg), kDevice);
    EXPECT_EQ(m_dlg->windowTitle(), QStringLiteral("MIRENTOL"));
    // The selection taken over (its file goes at the program's end) is unsaved work until it is saved.
    EXPECT_TRUE(App().HasUnsavedWork());
    // Saving under a name of its own turns the selection into a stored document, after which
    // nothing is left to ask about.
    ASSERT_EQ(App().SaveXmlTo(m_folder->File(QStringLiteral("Auswahl.xml"))), 1);
    EXPECT_FALSE(App().HasUnsavedWork());
}

TEST_F(MainWindowFixture, DecliningAHandOverKeepsTheDocument)
{
    CreateWindow();
    WriteDocument(QStringLiteral("Dastrope_Transfer.xml"), QStringLiteral("77"), 1);
    // This answerer says no and takes the place of the fixture's one until its scope ends with the
    // test.
    ShellTest::RecordingAnswerer no(false);
    Platform::CPromptAnswererScope scope(&no);
    // The result 1 says that a file was there, not that it was loaded: it is 1 for a declined
    // hand-over too, and 0 once the file is gone.
    EXPECT_EQ(m_dlg->OnLoadHandOverFile(0, 0), 1);
    EXPECT_EQ(no.asked.size(), 1);
    EXPECT_EQ(g_data->m_Commission.VkNo, QStringLiteral("0"));
    EXPECT_EQ(ActiveId(*m_dlg), kOrder);
    m_folder->Remove(QStringLiteral("Dastrope_Transfer.xml"));
    EXPECT_EQ(m_dlg->OnLoadHandOverFile(0, 0), 0);
    EXPECT_EQ(no.asked.size(), 1) << "no file, no question";
}

TEST_F(MainWindowFixture, HandOversWhileTheQuestionIsOpenAskNoSecondQuestion)
{
    CreateWindow();
    WriteDocument(QStringLiteral("Dastrope_Transfer.xml"), QStringLiteral("78"), 1);
    // While the question waits, more hand-overs arrive (their messages run in its event loop).
    struct Answerer : ShellTest::RecordingAnswerer
    {
        CMirentol32Dlg* dlg = nullptr;
        bool arrived = false;
        uint32_t Answer(const Platform::PromptRequest& request) override
        {
            // Only the first question sends the extra hand-overs. Without the flag, a later
            // question would set off five more from inside its own answer.
            if (!std::exchange(arrived, true))
            {
                for (int i = 0; i < 5; ++i)
                {
                    // Each call comes back with 1 while the first question is still unanswered.
                    // The count after the outer call shows that none of the five asked anything.
                    EXPECT_EQ(dlg->OnLoadHandOverFile(0, 0), 1);
                }
            }
            return RecordingAnswerer::Answer(request);
        }
    } answerer;
    answerer.dlg = m_dlg.get();
    Platform::CPromptAnswererScope scope(&answerer);
    EXPECT_EQ(m_dlg->OnLoadHandOverFile(0, 0), 1);
    EXPECT_EQ(answerer.asked.size(), 1);
    EXPECT_EQ(g_data->m_Commission.VkNo, QStringLiteral("78")) << "the open question loads the file";
    // Once answered, the next hand-over asks again, and once: the selection taken over is unsaved
    // work, which the one question names, with whether to save it first (yes), to drop it (no) or
    // to keep it and take nothing over (cancel).
    const QString paNo = g_data->m_Commission.PaNo;
    // Replaces the file with another order number, so the document shows whether 78 was kept or 79
    // taken over.
    WriteDocument(QStringLiteral("Dastrope_Transfer.xml"), QStringLiteral("79"), 1);
    answerer.answers = {IDNO};
    EXPECT_EQ(m_dlg->OnLoadHandOverFile(0, 0), 1);
    ASSERT_EQ(answerer.asked.size(), 2);
    // The question names the document that would be lost, order 78 with position 1, and not the
    // one arriving.
    EXPECT_EQ(answerer.asked[1].text, FillText(MainTestText(4586), {paNo, QStringLiteral("78"), QStringLiteral("1")}));
    // The mask keeps only the bits that choose the buttons, so the icon and default button in the
    // same value do not matter.
    EXPECT_EQ(answerer.asked[1].style & MB_TYPEMASK, static_cast<uint32_t>(MB_YESNOCANCEL));
    EXPECT_EQ(g_data->m_Commission.VkNo, QStringLiteral("79"));
    // With cancel the waiting file, order 80, must leave no trace: 79 stays in the document and
    // still counts as unsaved.
    answerer.answers = {IDCANCEL};
    WriteDocument(QStringLiteral("Dastrope_Transfer.xml"), QStringLiteral("80"), 1);
    EXPECT_EQ(m_dlg->OnLoadHandOverFile(0, 0), 1);
    ASSERT_EQ(answerer.asked.size(), 3);
    EXPECT_EQ(g_data->m_Commission.VkNo, QStringLiteral("79")) << "cancel keeps the document";
    EXPECT_TRUE(App().HasUnsavedWork());
}

// ---- Screenshot ---------------------------------------------------------------------------------------

TEST_F(MainWindowFixture, WindowWithBothBarsRendersWithoutOverlaps)
{
    g_externalPrograms->AddEntry(QStringLiteral("Editor"), QStringLiteral("editor %1%"), QString(), 0);
    // The window reads the list from the program folder when it is created, so the entry has to be
    // on disk before that.
    g_externalPrograms->Save(QString());
    CreateWindow();
    m_dlg->resize(m_dlg->m_minPageRect.width() + 40, 760);
    Settle();
    const QRect tool = m_dlg->m_toolBar.geometry();
    const QRect navigation = m_dlg->m_navigationBar.geometry();
    const QRect status = m_dlg->m_statusBar.geometry();
    const QRect page = m_dlg->m_pageOrder.geometry();
    const QRect menu = m_dlg->m_pMenuBar->geometry();
    // The navigation bar covers the tool bar's bottom line only.
    EXPECT_LE(navigation.top(), tool.bottom());
    // bottom() is the last row inside the tool bar. A top equal to it overlaps by one row, a top
    // one less by two; both limits together allow nothing beyond that.
    EXPECT_GE(navigation.top(), tool.bottom() - 1);
    EXPECT_FALSE(page.intersects(navigation));
    EXPECT_FALSE(page.intersects(status));
    EXPECT_FALSE(page.intersects(tool));
    EXPECT_FALSE(menu.intersects(tool));
    EXPECT_EQ(status.bottom(), m_dlg->height() - 1);
    // The navigation bar and its two lines run to the window's right edge (less the lines' margin
    // of one dialog unit).
    EXPECT_EQ(navigation.right(), m_dlg->width() - 1);
    for (int id : {CNavigationBar::IDC_TOP_LINE, CNavigationBar::IDC_BOTTOM_LINE})
    {
        QWidget* line = Platform::FindControl(&m_dlg->m_navigationBar, id);
        ASSERT_NE(line, nullptr) << id;
        // The tolerance is twice the width in pixels of one horizontal dialog unit in the bar's
        // own font, so it grows with the font.
        EXPECT_GE(line->geometry().right(), navigation.width() - 1 - 2 * Controls::CDialogUnits(m_dlg->m_navigationBar.font()).XToPixels(1))
            << id;
    }
    EXPECT_GE(page.width(), m_dlg->m_minPageRect.width());
    EXPECT_GE(page.height(), m_dlg->m_minPageRect.height());
    // Every tool-bar button is inside the bar.
    for (int i = 0; i < m_dlg->m_toolBar.GetButtonCount(); ++i)
    {
        if (QToolButton* button = m_dlg->m_toolBar.GetButtonWidget(i))
        {
            // A button's geometry is relative to the tool bar, so it is compared with a rectangle
            // of the bar's size at the origin rather than with the bar's place in the window.
            EXPECT_TRUE(QRect(QPoint(0, 0), tool.size()).contains(button->geometry())) << i;
        }
    }

    QDir().mkpath(QStringLiteral(MIRENTOL_SCREENSHOT_DIR));
    const QImage image = m_dlg->grab().toImage();
    ASSERT_TRUE(image.save(QStringLiteral(MIRENTOL_SCREENSHOT_DIR "/MainWindow.png")));
    // The tool bar at its narrowest: the minimum page area keeps every button.
    m_dlg->resize(m_dlg->minimumSize());
    // The new size has to be laid out before the picture is taken.
    Settle();
    ASSERT_TRUE(m_dlg->grab().toImage().save(QStringLiteral(MIRENTOL_SCREENSHOT_DIR "/MainWindowMinimum.png")));
}

// The window's smallest page area holds every page at its design size, so that at its first size
// (where the desktop allows it) no page scrolls.
TEST_F(MainWindowFixture, SmallestPageAreaHoldsEveryPage)
{
    CreateWindow();
    const QList<CDialogPage*> pages = {&m_dlg->m_pageOrder, &m_dlg->m_pageCalculation, &m_dlg->m_pageSubstance,
                                       &m_dlg->m_pageDevice, &m_dlg->m_pageConfig, &m_dlg->m_pageResults,
                                       &m_dlg->m_pageScale, &m_dlg->m_pageTransmitter};
    for (CDialogPage* page : pages)
    {
        // Width and height are checked separately for each page, since the widest page need not be
        // the tallest.
        EXPECT_GE(m_dlg->m_minPageRect.width(), page->GetDesignSize().width()) << page->metaObject()->className();
        EXPECT_GE(m_dlg->m_minPageRect.height(), page->GetDesignSize().height()) << page->metaObject()->className();
    }
}

// ---- About box ----------------------------------------------------------------------------------------

TEST_F(MainWindowFixture, AboutBoxShowsTheVersionsAndTheEditionsLink)
{
    QString error;
    // Opened by its path in the test's folder, so that the revision can be read before the window
    // exists and compared with the box later.
    ASSERT_TRUE(g_substanceDb->Open(m_folder->File(QStringLiteral("Messstoffdatenbank.mdb")), false, &error))
        << qPrintable(error);
    const QString revision = g_substanceDb->GetRevision();
    EXPECT_FALSE(revision.isEmpty());
    CreateWindow();
    ASSERT_NE(m_dlg->m_pCore, nullptr);
    const struct
    {
        int partner;
        QString maker;
        QString target;
        const char* screenshot;
    } editions[] = {
        {0, MainTestText(4401), MainTestText(4402), "AboutDlg.png"},
        {1, QString::fromUtf8(kPartnerCompanyName), MainTestText(4403), "AboutDlgPartner.png"},
    };
    for (const auto& e : editions)
    {
        // Has to be set before the box is built: its texts are already in place after
        // construction, before it is shown.
        App().m_bPartnerEdition = e.partner;
        CAboutDlg about(m_dlg.get());
        auto text = [&](int id) { return Controls::GetDlgItemText(&about, id); };
        EXPECT_EQ(text(CAboutDlg::IDC_PROGRAM_VERSION), QStringLiteral("Version ") + App().GetFileVersion());
        EXPECT_EQ(text(CAboutDlg::IDC_CORE_VERSION), QStringLiteral("Version ") + App().m_strCoreVersion);
        EXPECT_EQ(text(CAboutDlg::IDC_PROGRAM_DB_VERSION), QStringLiteral("Version ") + App().m_strDbVersion);
        EXPECT_EQ(text(CAboutDlg::IDC_SUBSTANCE_DB_VERSION), QStringLiteral("Version ") + revision);
        auto* maker = Controls::GetDlgItem<CHyperLink>(&about, CAboutDlg::IDC_MAKER_LINK);
        auto* softwareHouse = Controls::GetDlgItem<CHyperLink>(&about, CAboutDlg::IDC_SOFTWARE_HOUSE_LINK);
        ASSERT_TRUE(maker && softwareHouse);
        // Text and target differ by edition, while the link to the software house stays the same
        // in both.
        EXPECT_EQ(maker->text(), e.maker) << e.partner;
        EXPECT_EQ(maker->GetTarget(), e.target) << e.partner;
        EXPECT_EQ(softwareHouse->GetTarget(), MainTestText(4405));
        about.show();
        Settle();
        // Every text fits its control.
        for (QLabel* label : about.findChildren<QLabel*>())
            if (!label->text().isEmpty())
            {
                // Compares the drawn width of the text in pixels with the label's width, so a text
                // that would be cut off fails here and need not be spotted in the picture.
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << qPrintable(label->text());
            }
        ASSERT_TRUE(about.grab().save(QStringLiteral(MIRENTOL_SCREENSHOT_DIR "/") + QLatin1String(e.screenshot)));
    }
    App().m_bPartnerEdition = 0;
}

// ---- Numeric fields -----------------------------------------------------------------------------------

// A click into a filled numeric field of any page selects its text, so that what the operator types
// replaces the value: "081601" typed into the project number "081600" is the new number.
TEST_F(MainWindowFixture, AClickIntoAnyNumericFieldSelectsItsText)
{
    CreateWindow();
    m_dlg->show();
    QApplication::setActiveWindow(m_dlg.get());
    const QList<CDialogPage*> pages = {&m_dlg->m_pageOrder, &m_dlg->m_pageCalculation, &m_dlg->m_pageSubstance,
                                       &m_dlg->m_pageDevice, &m_dlg->m_pageConfig, &m_dlg->m_pageResults,
                                       &m_dlg->m_pageScale, &m_dlg->m_pageTransmitter};
    int clicked = 0;
    for (CDialogPage* page : pages)
    {
        m_dlg->ActivatePage(page);
        Settle();
        for (CNumericEdit* edit : page->findChildren<CNumericEdit*>())
        {
            // Leaves out fields the operator cannot click into at the moment, and the grids' cell
            // editors.
            if (!edit->isVisible() || !edit->isEnabled() || edit->isReadOnly() || edit->inherits("CGridInPlaceEdit"))
                continue;
            SCOPED_TRACE(std::string(page->metaObject()->className()) + " " + std::to_string(Platform::GetControlId(edit)));
            // In an empty field the selected text equals the whole text without anything being
            // selected, so the check needs some content.
            if (edit->text().isEmpty())
                edit->setText(QStringLiteral("1"));
            // The focus elsewhere, then the click.
            m_dlg->m_toolBar.setFocus(Qt::OtherFocusReason);
            // The click has to be the one that brings the focus in. A field that still had it from
            // before would not show what happens on entry.
            Settle();
            QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(edit->width() / 2, edit->height() / 2));
            ASSERT_EQ(QApplication::focusWidget(), edit);
            EXPECT_EQ(edit->selectedText(), edit->text());
            ++clicked;
        }
    }
    // Guards against the filter above passing over so many fields that hardly anything is tested.
    EXPECT_GE(clicked, 5);
    // On the order page the typed number replaces the one shown.
    m_dlg->ActivatePage(&m_dlg->m_pageOrder);
    Settle();
    auto* vk = Platform::FindControl<CNumericEdit>(&m_dlg->m_pageOrder, 491);
    ASSERT_TRUE(vk);
    vk->setText(QStringLiteral("081600"));
    m_dlg->m_toolBar.setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(vk, Qt::LeftButton, Qt::NoModifier, QPoint(vk->width() / 2, vk->height() / 2));
    // The digits replace the selected number. Without the selection they would be inserted into
    // "081600" and make a longer one.
    QTest::keyClicks(vk, QStringLiteral("081601"));
    EXPECT_EQ(vk->text(), QStringLiteral("081601"));
    // The document follows the typing directly, with no change of page in between.
    EXPECT_EQ(g_data->m_Commission.VkNo, QStringLiteral("081601"));
}

// Taking the shown page's entries (the check for unsaved work before a save, a load or the exit)
// leaves the page as the operator has it: the field being typed into keeps the focus.
TEST_F(MainWindowFixture, TakingAPagesEntriesLeavesTheFocusWhereTheOperatorTypes)
{
    CreateWindow();
    m_dlg->show();
    QApplication::setActiveWindow(m_dlg.get());
    const QList<CDialogPage*> pages = {&m_dlg->m_pageOrder, &m_dlg->m_pageCalculation, &m_dlg->m_pageSubstance,
                                       &m_dlg->m_pageDevice, &m_dlg->m_pageResults, &m_dlg->m_pageScale};
    int typed = 0;
    for (CDialogPage* page : pages)
    {
        m_dlg->ActivatePage(page);
        Settle();
        for (QLineEdit* edit : page->findChildren<QLineEdit*>())
        {
            // Also leaves out the edit field inside a combo box, which belongs to the box and not
            // to the page.
            if (!edit->isVisible() || !edit->isEnabled() || edit->isReadOnly() || edit->inherits("CGridInPlaceEdit") ||
                qobject_cast<QComboBox*>(edit->parentWidget()))
                continue;
            SCOPED_TRACE(std::string(page->metaObject()->className()) + " " + std::to_string(Platform::GetControlId(edit)));
            QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(edit->width() / 2, edit->height() / 2));
            ASSERT_EQ(QApplication::focusWidget(), edit);
            edit->clear();
            QTest::keyClicks(edit, QStringLiteral("7"));
            // The result does not matter here. The call is made because it takes over the entries
            // of the page shown, and that must not disturb the typing.
            App().HasUnsavedWork();
            Settle();
            EXPECT_EQ(QApplication::focusWidget(), edit);
            EXPECT_TRUE(page->isVisible());
            // The next key goes on where the typing stood, it replaces nothing.
            QTest::keyClicks(edit, QStringLiteral("8"));
            // Had the 7 been selected, the 8 would have replaced it; with the cursor moved to the
            // front the text would read "87". Only an untouched cursor gives "78".
            EXPECT_TRUE(edit->text().contains(QStringLiteral("78"))) << edit->text().toStdString();
            ++typed;
            // One field for each page is enough, as the check concerns the page as a whole.
            break;
        }
    }
    EXPECT_GE(typed, 2) << "the order and the substance page have fields to type into";
}

// Taking the scale page's entries (the check for unsaved work) leaves the page as the operator has
// it: the keyboard stays in the grid being typed into, and the output settings shown are neither
// written to "Mirentol32.cfg" nor checked aloud; leaving the page stores them and says once what it
// drops.
TEST_F(MainWindowFixture, TakingTheScalePagesEntriesLeavesItsGridsAndSettingsAlone)
{
    CreateWindow();
    m_dlg->show();
    QApplication::setActiveWindow(m_dlg.get());
    m_dlg->ActivatePage(&m_dlg->m_pageScale);
    Settle();
    CGridCtrl& values = *m_dlg->m_pageScale.scaleEditor.GetValueGrid();
    // While a cell is being edited the focus lies in a child of the grid, so both the grid and
    // what is inside it count.
    const auto inGrid = [&values] {
        QWidget* focus = QApplication::focusWidget();
        return focus && (focus == &values || values.isAncestorOf(focus));
    };
    CGridRect cell;
    ASSERT_TRUE(values.GetCellRect(1, 0, &cell));
    // Clicks go to the viewport, which is the part of a scrolling widget that receives them. The
    // four pixels keep the click off the border of the cell.
    QTest::mouseClick(values.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(cell.left + 4, cell.top + 4));
    Settle();
    ASSERT_TRUE(inGrid());
    App().HasUnsavedWork();
    Settle();
    EXPECT_TRUE(inGrid()) << "a cell chosen";
    // Sent to whatever has the focus, so that typing starts the cell's editor as it does for the
    // operator.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("25"));
    Settle();
    App().HasUnsavedWork();
    Settle();
    EXPECT_TRUE(inGrid()) << "a cell typed into";

    // The plotter's pens: a row without a pen number is dropped when the settings are stored.
    CPageScaleConfig& config = m_dlg->m_pageScale.outputConfig;
    m_dlg->m_pageScale.ShowSubPage(&config);
    // The cast is unchecked: the id 321 must belong to the plotter's settings, and the check below
    // catches only a missing page.
    auto* plotter = static_cast<CScaleRendererHpglConfigDlg*>(config.ConfigOf(321));
    ASSERT_NE(plotter, nullptr);
    config.ShowConfig(plotter);
    Settle();
    // A pen number of 0 counts as none. The colour beside it makes the row one with something to
    // lose, which is why dropping it has to be announced.
    plotter->GetPenGrid()->SetItemText(1, 0, QStringLiteral("0"));
    plotter->GetPenGrid()->SetItemText(1, 1, QStringLiteral("#00ff00"));
    const QString settingsFile = CProgramSettings::DefaultPath();
    // The bytes of the settings file serve as the measure: equal after the checks for unsaved
    // work, different after the page has been left.
    const QByteArray stored = TestSupport::ReadFile(settingsFile);
    m_answerer.asked.clear();
    App().HasUnsavedWork();
    // Called a second time because the check may run repeatedly, and neither call may say or store
    // anything.
    App().HasUnsavedWork();
    EXPECT_EQ(AskedTexts(), QStringList());
    EXPECT_EQ(TestSupport::ReadFile(settingsFile), stored);
    m_dlg->ActivatePage(&m_dlg->m_pageOrder);
    // Exactly one message for the dropped row: none would lose it silently, and two would mean
    // that the settings had been checked twice.
    EXPECT_EQ(AskedTexts().filter(QStringLiteral("Diese Zeilen der Stifte werden nicht gespeichert")).size(), 1)
        << AskedTexts().join(u'\n').toStdString();
    EXPECT_NE(TestSupport::ReadFile(settingsFile), stored) << "stored when the page is left";
}

// ---- Closing ------------------------------------------------------------------------------------------

namespace
{
// Answers the boxes with the answers given, in turn, and keeps their texts and button sets.
class ScriptedAnswerer : public Platform::CPromptAnswerer
{
public:
    // Takes the answers from the front of the list. When none is left, the box gets its own
    // default button, so an unexpected question does not block the test and still shows up in the
    // record.
    uint32_t Answer(const Platform::PromptRequest& request) override
    {
        asked << request.text;
        buttons << (request.style & MB_TYPEMASK);
        return answers.isEmpty() ? static_cast<uint32_t>(request.defaultId) : answers.takeFirst();
    }
    QList<uint32_t> answers;
    QStringList asked;
    QList<uint32_t> buttons;
};
} // namespace

// Closing asks whether to save work that was neither loaded nor saved (yes, no or cancel) in
// place of the plain question whether to end; without such work only the plain question comes.
// The work is what the operator typed into the page shown, or what a transmitter's pages handed to
// the document (a read, a changed value) while another page is shown.
TEST_F(MainWindowFixture, TheExitAsksToSaveUnsavedWorkFirst)
{
    CreateWindow();
    m_dlg->show();
    ScriptedAnswerer answerer;
    Platform::CPromptAnswererScope scope(&answerer);
    const QString plain = MainTestText(80);
    const QString save = MainTestText(4580);
    // Two missing texts would both be empty and the comparisons below would match without proving
    // anything.
    ASSERT_FALSE(save.isEmpty());

    // Nothing changed, whichever pages were looked at: the plain question, and No keeps the window.
    for (CDialogPage* page : {static_cast<CDialogPage*>(&m_dlg->m_pageCalculation), static_cast<CDialogPage*>(&m_dlg->m_pageSubstance),
                              static_cast<CDialogPage*>(&m_dlg->m_pageDevice), static_cast<CDialogPage*>(&m_dlg->m_pageResults),
                              static_cast<CDialogPage*>(&m_dlg->m_pageScale), static_cast<CDialogPage*>(&m_dlg->m_pageTransmitter),
                              static_cast<CDialogPage*>(&m_dlg->m_pageConfig)})
        m_dlg->ActivatePage(page);
    // Ends on the order page, so that each of the pages visited above has also been left once
    // before the window is asked to close.
    m_dlg->ActivatePage(&m_dlg->m_pageOrder);
    answerer.answers = {IDNO};
    // close() gives false when the window refuses, which here is the effect of No to the plain
    // question.
    EXPECT_FALSE(m_dlg->close());
    EXPECT_EQ(answerer.asked, QStringList{plain});
    EXPECT_EQ(answerer.buttons, QList<uint32_t>{MB_YESNO});

    const struct
    {
        const char* name;
        // Each change activates the page it needs, so the rows do not depend on each other.
        std::function<void()> change;
    } changes[] = {
        {"an order number typed",
         [this] {
             m_dlg->ActivatePage(&m_dlg->m_pageOrder);
             Platform::FindControl<QLineEdit>(&m_dlg->m_pageOrder, 491)->setText(QStringLiteral("081601"));
         }},
        {"a transmitter value read",
         [this] {
             m_dlg->ActivatePage(&m_dlg->m_pageResults);
             // As a transmitter page hands a value to the document after a read.
             TransmitterVariable value;
             value.name = QStringLiteral("TavorDX.Device.Tag");
             value.value = QStringLiteral("FT-4711");
             // The message has to be sent and not posted: it carries the address of a local
             // variable, which is gone once this function returns.
             Platform::SendMessage(&m_dlg->m_pageTransmitter,
                                   Platform::RegisterWindowMessage(QStringLiteral("HART_COMMAND_HOLDER_SET_ELEMENT")), 0,
                                   reinterpret_cast<LPARAM>(&value));
         }},
    };
    for (const auto& c : changes)
    {
        SCOPED_TRACE(c.name);
        // Starts each row without unsaved work, so the question below can only come from the row's
        // own change.
        App().NewDocument(0);
        c.change();
        // Cancel keeps the window, No closes it unsaved.
        answerer.asked.clear();
        answerer.buttons.clear();
        // One answer for each attempt to close: the first keeps the window, the second gives up
        // the work.
        answerer.answers = {IDCANCEL, IDNO};
        EXPECT_FALSE(m_dlg->close());
        EXPECT_TRUE(m_dlg->close());
        EXPECT_EQ(answerer.asked, QStringList({save, save}));
        EXPECT_EQ(answerer.buttons, QList<uint32_t>({MB_YESNOCANCEL, MB_YESNOCANCEL}));
        // Closing has only hidden the window, the object still exists. It is shown again for the
        // next row.
        m_dlg->show();
    }
    // The name carries the order number typed above. Neither Cancel nor No may have written that
    // file.
    EXPECT_FALSE(QFileInfo::exists(m_folder->File(QStringLiteral("0_081601_0001.xml"))));
}

// A document made new, loaded or saved holds no unsaved work; what the operator changes after that
// does, until it is saved.
TEST_F(MainWindowFixture, LoadedAndSavedDocumentsHoldNoUnsavedWork)
{
    CreateWindow();
    const QString file = WriteDocument(QStringLiteral("Auftrag.xml"), QStringLiteral("081600"), 2);
    EXPECT_FALSE(App().HasUnsavedWork());
    for (CDialogPage* page : {static_cast<CDialogPage*>(&m_dlg->m_pageSubstance), static_cast<CDialogPage*>(&m_dlg->m_pageDevice),
                              static_cast<CDialogPage*>(&m_dlg->m_pageResults), static_cast<CDialogPage*>(&m_dlg->m_pageScale),
                              static_cast<CDialogPage*>(&m_dlg->m_pageOrder)})
    {
        // Visiting a page moves its fields to the document and back. None of that may look like a
        // change made by the operator.
        m_dlg->ActivatePage(page);
        EXPECT_FALSE(App().HasUnsavedWork()) << page->metaObject()->className();
    }
    m_dlg->OpenDocumentFile(file);
    EXPECT_FALSE(App().HasUnsavedWork());
    // The changed field counts while its page is still shown, because the check takes over the
    // page's entries before it compares.
    Platform::FindControl<QLineEdit>(&m_dlg->m_pageOrder, 408)->setText(QStringLiteral("0003"));
    EXPECT_TRUE(App().HasUnsavedWork());
    ASSERT_EQ(App().SaveXmlTo(m_folder->File(QStringLiteral("Gespeichert.xml"))), 1);
    EXPECT_FALSE(App().HasUnsavedWork());
    App().NewDocument(0);
    EXPECT_FALSE(App().HasUnsavedWork());
}

// Where nobody can be asked (the session ends, an unattended run is open) the window closes
// without a question and the unsaved work goes where a refused save keeps its copy.
TEST_F(MainWindowFixture, WhereNobodyIsAskedUnsavedWorkIsKeptBesideTheProgram)
{
    CreateWindow();
    ScriptedAnswerer answerer;
    Platform::CPromptAnswererScope scope(&answerer);
    int vkNo = 81602;
    for (const ShellTest::NobodyAsked& c : ShellTest::WhereNobodyIsAsked())
    {
        SCOPED_TRACE(c.name);
        // Each case gets its own order number, 081602, 081603 and so on. The file name contains
        // it, so a copy from an earlier case cannot be mistaken for the new one.
        const QString vk = QStringLiteral("0%1").arg(vkNo++);
        m_dlg->show();
        // Comes before the case's arrangement, as does the typing, so that only the closing itself
        // runs while nobody can be asked.
        App().NewDocument(0);
        m_dlg->ActivatePage(&m_dlg->m_pageOrder);
        Platform::FindControl<QLineEdit>(&m_dlg->m_pageOrder, 491)->setText(vk);
        c.arrange();
        // The result is kept and checked after the restore, so the arranged state is taken back
        // before any check can end the test.
        const bool closed = m_dlg->close();
        c.restore();
        EXPECT_TRUE(closed);
        EXPECT_TRUE(answerer.asked.isEmpty()) << answerer.asked.join(QLatin1Char('\n')).toStdString();
        // Built with the application's own rule for file names, from the same three values, so the
        // test does not repeat the format.
        const QString copy =
            m_folder->File(App().OrderFileName(g_data->m_Commission.PaNo, vk, g_data->m_Commission.PositionNo));
        ASSERT_TRUE(QFileInfo::exists(copy)) << copy.toStdString();
        CTqsData kept;
        // Reading the copy back shows that it holds the typed number and is a complete document,
        // not just a file of the right name.
        ASSERT_EQ(kept.ReadXml(copy), 1);
        EXPECT_EQ(kept.m_Commission.VkNo, vk);
    }
}
