// The scale's output settings typed on "Skala" -> "Einstellungen" are the operator's: every road
// that fills the shown page again stores them first ("Speichern" to the database or as an XML
// file, the navigation bar's device arrows, device number and record step, "Laden", "Neu",
// "XML-Datei öffnen", the selection program's hand-over), and so does every road that leaves them.
// Afterwards "Mirentol32.cfg", the settings the next output takes and the page (where it is still
// shown) hold what was typed; a plotter pen row the check leaves out is said once. On a
// production database of each engine, with the main window created as at start-up.
#include "DocCommandsFixture.h"

#include "Mirentol32App.h"
#include "Mirentol32Dlg.h"
#include "NavigationBar.h"
#include "ProcessObjects.h"
#include "PageScale.h"

#include "DocumentFileDialog.h"
#include "GridCtrl.h"
#include "ProgramSettings.h"
#include "ScaleRendererEpsConfigDlg.h"
#include "ScaleRendererHpglConfigDlg.h"
#include "TqsData.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
const TqsOrderKey kSettingsWorkKey{QStringLiteral("471200"), QStringLiteral("082001"), 1, 0};
const TqsOrderKey kSettingsNextKey{QStringLiteral("471200"), QStringLiteral("082002"), 1, 0};
constexpr int kSettingsNewCommand = 57600;
constexpr int kSettingsXmlOpenCommand = 57601;
constexpr int kSettingsXmlSaveCommand = 57603;
constexpr int kSettingsEps = 319;
constexpr int kSettingsPlotter = 321;
} // namespace

class OutputSettingsKept : public DocWindowFixture
{
protected:
    void SetUp() override
    {
        DocWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Orders of two devices.
        ASSERT_NO_FATAL_FAILURE(
            OpenBench({kSettingsWorkKey, kSettingsNextKey}, [](CTqsData& doc, const TqsOrderKey& key) { FillOrderWithScale(doc, key, 2); }));
    }

    // The record the operator works on, loaded afresh, its first device current.
    void LoadWorkRecord()
    {
        App().NewDocument(0);
        ASSERT_EQ(App().LoadRecord(kSettingsWorkKey, 1), 1);
        ASSERT_FALSE(App().HasUnsavedWork());
        TakeAsked();
    }

    CPageScaleConfig& Config() { return m_dlg->m_pageScale.outputConfig; }
    template <class Page> Page* ConfigPage(int device) { return static_cast<Page*>(Config().ConfigOf(device)); }

    // "Skala", then "Einstellungen", then the device in the list: with the mouse.
    void OpenOutputSettings(int device)
    {
        m_dlg->ActivatePage(&m_dlg->m_pageScale);
        Settle();
        CDynamicToolBar& bar = m_dlg->m_pageScale.GetToolBar();
        QToolButton* button = nullptr;
        for (int i = 0; i < bar.GetButtonCount(); ++i)
        {
            TBBUTTON b;
            if (bar.GetButton(i, &b) && b.idCommand == CPageScale::ID_OUTPUT_CONFIG)
                button = bar.GetButtonWidget(i);
        }
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
        ASSERT_EQ(m_dlg->m_pageScale.GetCurrentSubPage(), &Config());
        QTreeWidget* list = Config().GetList();
        QTreeWidgetItem* item = nullptr;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->data(0, Qt::UserRole).toInt() == device)
                item = list->topLevelItem(i);
        ASSERT_NE(item, nullptr) << device;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());
        Settle();
        ASSERT_EQ(Config().GetCurrentConfig(), Config().ConfigOf(device));
    }

    // Clicks into the field and types the text in place of what it shows.
    static void TypeInto(QLineEdit* field, const QString& text)
    {
        ASSERT_NE(field, nullptr);
        QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(field->width() / 2, field->height() / 2));
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        Settle();
    }
    QLineEdit* EpsField(int id) { return Controls::GetDlgItem<QLineEdit>(ConfigPage<CScaleRendererEpsConfigDlg>(kSettingsEps), id); }

    // The settings as "Mirentol32.cfg" holds them.
    static CProgramSettings Stored()
    {
        CProgramSettings stored;
        EXPECT_TRUE(stored.Load(CProgramSettings::DefaultPath()));
        return stored;
    }

    void ClickNavigation(int id)
    {
        auto* button = Platform::FindControl<QAbstractButton>(&m_dlg->m_navigationBar, id);
        ASSERT_TRUE(button && button->isEnabled()) << id;
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
    }

    struct Road
    {
        const char* name;
        std::function<void()> go;
        // What shows that the road was taken.
        std::function<bool()> taken;
    };
    QList<Road> Roads()
    {
        const QString xmlFile = ProgramFolder().File(QStringLiteral("Auftrag.xml"));
        const QString savedFile = ProgramFolder().File(QStringLiteral("Gespeichert.xml"));
        const QString handOver = ProgramFolder().File(QLatin1String(CMirentol32Dlg::HandOverFileName));
        CTqsData other;
        FillOrderWithScale(other, TqsOrderKey{kSettingsWorkKey.BARC, QStringLiteral("082003"), 1, 0}, 2);
        EXPECT_EQ(other.WriteXml(xmlFile, false, false), 1);
        FillOrderWithScale(other, TqsOrderKey{kSettingsWorkKey.BARC, QStringLiteral("082004"), 1, 0}, 2);
        const QString handOverSource = ProgramFolder().File(QStringLiteral("Auswahl.xml"));
        EXPECT_EQ(other.WriteXml(handOverSource, false, false), 1);
        const auto withFile = [](const QString& path, const std::function<void()>& go) {
            const DocumentFileAnswerer previous = InstallDocumentFileAnswerer([path](const DocumentFileRequest&) { return path; });
            go();
            InstallDocumentFileAnswerer(previous);
        };
        const auto vkNo = [] { return g_data->m_Commission.VkNo; };
        // A save to the database records a revision of the order.
        const auto revisions = [this] {
            return Cli(QStringLiteral("SELECT COUNT(*) FROM tqs_orders_revisions WHERE KOMN='%1'").arg(kSettingsWorkKey.KOMN));
        };
        const auto revisionsBefore = std::make_shared<QStringList>();
        return {
            {"Speichern in die Datenbank",
             [this, revisions, revisionsBefore] {
                 *revisionsBefore = revisions();
                 m_dlg->OnCommand(CMirentol32Dlg::ID_FILE_SAVE, 0);
             },
             [revisions, revisionsBefore] { return revisions() != *revisionsBefore; }},
            {"XML-Datei speichern",
             [this, withFile, savedFile] { withFile(savedFile, [this] { m_dlg->OnCommand(kSettingsXmlSaveCommand, 0); }); },
             [savedFile] { return QFile::exists(savedFile); }},
            {"the device arrow", [this] { ClickNavigation(CNavigationBar::IDC_NEXT_DEVICE); },
             [] { return g_data->m_CurrentDevice == 1; }},
            {"the device number",
             [this] {
                 auto* number = Platform::FindControl<QLineEdit>(&m_dlg->m_navigationBar, CNavigationBar::IDC_DEVICE_NUMBER);
                 TypeInto(number, QStringLiteral("2"));
                 QTest::keyClick(number, Qt::Key_Return);
                 Settle();
             },
             [] { return g_data->m_CurrentDevice == 1; }},
            {"the record step", [this] { ClickNavigation(CNavigationBar::IDC_NEXT_RECORD); },
             [vkNo] { return vkNo() == kSettingsNextKey.KOMN; }},
            {"Laden",
             [this] {
                 ChooseRecordWhenAsked(kSettingsNextKey);
                 m_dlg->OnCommand(CMirentol32Dlg::ID_FILE_LOAD, 0);
             },
             [vkNo] { return vkNo() == kSettingsNextKey.KOMN; }},
            {"Neu", [this] { m_dlg->OnCommand(kSettingsNewCommand, 0); }, [vkNo] { return vkNo() == QStringLiteral("0"); }},
            {"XML-Datei öffnen",
             [this, withFile, xmlFile] { withFile(xmlFile, [this] { m_dlg->OnCommand(kSettingsXmlOpenCommand, 0); }); },
             [vkNo] { return vkNo() == QStringLiteral("082003"); }},
            {"the hand-over",
             [this, handOver, handOverSource] {
                 QFile::remove(handOver);
                 ASSERT_TRUE(QFile::copy(handOverSource, handOver));
                 m_dlg->LoadHandOverFile(handOver, 0);
             },
             [vkNo] { return vkNo() == QStringLiteral("082004"); }},
        };
    }
};

TEST_P(OutputSettingsKept, EveryRoadThatFillsThePageAgainStoresWhatWasTyped)
{
    int typed = 1200;
    for (const Road& road : Roads())
    {
        SCOPED_TRACE(road.name);
        ASSERT_NO_FATAL_FAILURE(LoadWorkRecord());
        ASSERT_NO_FATAL_FAILURE(OpenOutputSettings(kSettingsEps));
        ++typed;
        const QString offset = QString::number(typed);
        const QString file = QStringLiteral("Skala_[PA]_%1.eps").arg(typed);
        ASSERT_NO_FATAL_FAILURE(TypeInto(EpsField(CScaleRendererConfigDlg::IDC_XOFFSET), offset));
        ASSERT_NO_FATAL_FAILURE(TypeInto(EpsField(CScaleRendererEpsConfigDlg::IDC_FILENAME), file));
        road.go();
        Settle();
        EXPECT_TRUE(road.taken()) << TakeAsked().join(u'\n').toStdString();
        const CProgramSettings stored = Stored();
        EXPECT_EQ(stored.m_epsRenderer.XOffset, typed);
        EXPECT_EQ(stored.m_epsRenderer.FileName, file);
        // The next output takes them.
        EXPECT_EQ(g_settings->m_epsRenderer.XOffset, typed);
        EXPECT_EQ(g_settings->m_epsRenderer.FileName, file);
        if (Config().isVisible() && Config().GetCurrentConfig() == Config().ConfigOf(kSettingsEps))
        {
            EXPECT_EQ(EpsField(CScaleRendererConfigDlg::IDC_XOFFSET)->text(), offset);
            EXPECT_EQ(EpsField(CScaleRendererEpsConfigDlg::IDC_FILENAME)->text(), file);
        }
        // Leaving the page after the road stores nothing else.
        m_dlg->ActivatePage(&m_dlg->m_pageOrder);
        EXPECT_EQ(Stored(), stored);
        TakeAsked();
    }
    App().UnlockLoadedRecord();
}

// Settings that "Mirentol32.cfg" could not take (a folder stands in its place) stay in force for
// every page that shares them: another output page entered, or the settings page, reads no older
// file over them; once the file can be written again, the next leave writes what was typed.
TEST_P(OutputSettingsKept, SettingsTheFileCouldNotTakeStayWhenAnotherPageIsEntered)
{
    const QString file = CProgramSettings::DefaultPath();
    const QString notSaved =
        QStringLiteral("Die Einstellungen konnten nicht in \"%1\" gespeichert werden.\nSie gelten bis zum Ende des Programms.")
            .arg(QDir::toNativeSeparators(file));
    const struct
    {
        const char* name;
        std::function<void()> enter;
        QStringList asked;
    } roads[] = {
        {"another output page", [this] { OpenOutputSettings(kSettingsPlotter); }, {notSaved}},
        {"the settings page", [this] { m_dlg->ActivatePage(&m_dlg->m_pageConfig); Settle(); }, {notSaved}},
    };
    int typed = 1700;
    for (const auto& road : roads)
    {
        SCOPED_TRACE(road.name);
        ASSERT_NO_FATAL_FAILURE(LoadWorkRecord());
        ASSERT_NO_FATAL_FAILURE(OpenOutputSettings(kSettingsEps));
        ++typed;
        const QString offset = QString::number(typed);
        const QString name = QStringLiteral("Skala_[PA]_%1.eps").arg(typed);
        ASSERT_NO_FATAL_FAILURE(TypeInto(EpsField(CScaleRendererConfigDlg::IDC_XOFFSET), offset));
        ASSERT_NO_FATAL_FAILURE(TypeInto(EpsField(CScaleRendererEpsConfigDlg::IDC_FILENAME), name));
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(QDir().mkpath(file));
        road.enter();
        EXPECT_EQ(TakeAsked(), road.asked);
        EXPECT_EQ(g_settings->m_epsRenderer.XOffset, typed) << "the settings in force";
        EXPECT_EQ(g_settings->m_epsRenderer.FileName, name);

        // The place is free again: the page shows what was typed, and the next leave writes it.
        ASSERT_TRUE(QDir(file).removeRecursively());
        ASSERT_NO_FATAL_FAILURE(OpenOutputSettings(kSettingsEps));
        EXPECT_EQ(EpsField(CScaleRendererConfigDlg::IDC_XOFFSET)->text(), offset);
        EXPECT_EQ(EpsField(CScaleRendererEpsConfigDlg::IDC_FILENAME)->text(), name);
        m_dlg->ActivatePage(&m_dlg->m_pageOrder);
        Settle();
        EXPECT_EQ(TakeAsked(), QStringList());
        const CProgramSettings stored = Stored();
        EXPECT_EQ(stored.m_epsRenderer.XOffset, typed);
        EXPECT_EQ(stored.m_epsRenderer.FileName, name);
    }
    App().UnlockLoadedRecord();
}

// The plotter's pens: "Speichern" keeps the row typed right and says once, in its own words, the
// row the check leaves out; the page shows the rows kept; a second "Speichern" says nothing more.
TEST_P(OutputSettingsKept, APenRowLeftOutIsSaidOnceWhenThePageIsFilledAgain)
{
    ASSERT_NO_FATAL_FAILURE(LoadWorkRecord());
    ASSERT_NO_FATAL_FAILURE(OpenOutputSettings(kSettingsPlotter));
    auto* plotter = ConfigPage<CScaleRendererHpglConfigDlg>(kSettingsPlotter);
    CGridCtrl& pens = *plotter->GetPenGrid();
    const int first = pens.GetFixedRowCount();
    ASSERT_TRUE(pens.GetItemText(first, 0).isEmpty()) << "no pens yet";
    const struct
    {
        int row;
        int column;
        const char* text;
    } cells[] = {{first, 0, "2"}, {first, 1, "#00FF00"}, {first + 1, 0, "0"}, {first + 1, 1, "#0000FF"}};
    for (const auto& c : cells)
    {
        pens.SetFocusCell(c.row, c.column);
        pens.setFocus();
        QTest::keyClick(&pens, Qt::Key_F2);
        Settle();
        QWidget* edit = QApplication::focusWidget();
        ASSERT_NE(edit, nullptr);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QLatin1String(c.text));
        QTest::keyClick(edit, Qt::Key_Return);
        Settle();
    }
    TakeAsked();
    m_dlg->OnCommand(CMirentol32Dlg::ID_FILE_SAVE, 0);
    Settle();
    const QString leftOut = QStringLiteral("Diese Zeilen der Stifte werden nicht gespeichert:\n"
                                           "Zeile 2 (Stift \"0\", Farbe \"#0000FF\"): Die Stiftnummer muss 1 oder größer sein.");
    QStringList asked = TakeAsked();
    EXPECT_EQ(asked.filter(QStringLiteral("Stifte")), QStringList{leftOut}) << asked.join(u'\n').toStdString();
    const QMap<int, COLORREF> kept = {{2, RGB(0, 255, 0)}};
    EXPECT_EQ(Stored().m_hpglRenderer.PenColors, kept);
    EXPECT_EQ(g_settings->m_hpglRenderer.PenColors, kept);
    EXPECT_EQ(pens.GetItemText(first, 0), QStringLiteral("2"));
    EXPECT_EQ(pens.GetItemText(first, 1), QStringLiteral("#00ff00"));
    EXPECT_TRUE(pens.GetItemText(first + 1, 0).isEmpty());

    m_dlg->OnCommand(CMirentol32Dlg::ID_FILE_SAVE, 0);
    Settle();
    asked = TakeAsked();
    EXPECT_EQ(asked.filter(QStringLiteral("Stifte")), QStringList()) << asked.join(u'\n').toStdString();
    EXPECT_EQ(Stored().m_hpglRenderer.PenColors, kept);
    App().UnlockLoadedRecord();
}

MIRENTOL_DB_ENGINES(OutputSettingsKept);
