// The calibration program speaks one language throughout: in English every page, dialog, menu,
// tool bar and status text is English, in German all is German. The shown texts are checked against
// the program's libraries of the language (its string table, and the texts of its dialogs and menus
// that the English library carries keyed by their German forms); pictures of every page and dialog
// in both languages go to build/screenshots for people to look at.
#include "MainWindowFixture.h"

#include "AboutDlg.h"
#include "ChooseSktIdxDlg.h"
#include "DialogLayoutCheck.h"
#include "DlgSubstanceConversion.h"
#include "EditDeviceSeriesDlg.h"
#include "EditSpecialNamesDlg.h"
#include "FobaDocument.h"
#include "GridCtrl.h"
#include "LanguageCheck.h"
#include "Mirentol32App.h"
#include "NewDbConnectionDlg.h"
#include "PageScale.h"
#include "PageTransmitter.h"
#include "PageTransmitterProtocol.h"
#include "ProgramSettings.h"
#include "ProgressDialog.h"
#include "RenameConversionDlg.h"
#include "ScaleRendererHpglConfigDlg.h"
#include "ScaleText.h"
#include "SelectDevicesDlg.h"
#include "TqsData.h"

#include <QApplication>
#include <QComboBox>
#include <QRegularExpression>
#include <QTreeWidget>

#include <functional>

namespace
{
TestSupport::LanguageTexts ProgramTexts(const QString& language)
{
    return TestSupport::LanguageTexts::OfProgram(language, QStringLiteral(MIRENTOL_SOURCE_DIR "/Mirentol32/App/resources"),
                                                 QStringLiteral(MIRENTOL_SOURCE_DIR "/CommonFiles/resources/common_texts_en.xml"));
}

class ProgramLanguage : public MainWindowFixture, public ::testing::WithParamInterface<const char*>
{
protected:
    void Look(QWidget* window, const QString& name)
    {
        m_problems << TestSupport::LanguageProblems(window, *m_texts, QStringLiteral("Mirentol_%1_%2").arg(name, Language()));
    }
    QString Language() const { return QLatin1String(GetParam()); }

    std::unique_ptr<TestSupport::LanguageTexts> m_texts;
    QStringList m_problems;
};
} // namespace

TEST_P(ProgramLanguage, EveryPageDialogAndMenuSpeaksTheProgramsLanguage)
{
    m_texts = std::make_unique<TestSupport::LanguageTexts>(ProgramTexts(Language()));
    g_data->m_AccessLevel = 3;
    CreateWindow(QString(), Language());
    ASSERT_EQ(App().GetLanguage(), Language());
    // Every menu item there is: an administrator's menu with the record commands.
    g_data->m_AccessLevel = 3;
    m_dlg->UpdateMenuState(1, 1);
    m_dlg->resize(1100, 800);
    Settle();

    const struct
    {
        CDialogPage* page;
        const char* name;
    } pages[] = {{&m_dlg->m_pageOrder, "order"},         {&m_dlg->m_pageCalculation, "calculation"},
                 {&m_dlg->m_pageSubstance, "substance"}, {&m_dlg->m_pageDevice, "device"},
                 {&m_dlg->m_pageResults, "results"},     {&m_dlg->m_pageScale, "scale"},
                 {&m_dlg->m_pageTransmitter, "transmitter"}, {&m_dlg->m_pageConfig, "configuration"}};
    for (const auto& p : pages)
    {
        m_dlg->ActivatePage(p.page);
        Settle();
        Look(m_dlg.get(), QStringLiteral("page_%1").arg(QLatin1String(p.name)));
    }

    // The status bar on the narrowest screen the program is made for: every pane shows its text
    // whole, the notices of a production database that is read-only or cannot be opened included.
    m_dlg->resize(1024, 768);
    Settle();
    CMainStatusBar& bar = m_dlg->m_statusBar;
    const QString message = bar.GetText(3);
    for (int notice : {4581, 4582})
    {
        bar.SetMessageText(App().GetString(notice), false);
        for (int pane = 0; pane < bar.GetParts(); ++pane)
            if (bar.fontMetrics().horizontalAdvance(bar.GetText(pane)) > bar.GetTextRect(pane).width())
                m_problems << QStringLiteral("status pane %1 cut: '%2'").arg(pane).arg(bar.GetText(pane));
    }
    bar.SetMessageText(message, false);
    m_dlg->resize(1100, 800);
    Settle();

    // The dialogs, each as the operator opens it over the main window.
    const struct
    {
        const char* name;
        std::function<QDialog*()> make;
    } dialogs[] = {
        {"about", [this] { return new CAboutDlg(m_dlg.get()); }},
        {"new_connection", [this] { return new CNewDbConnectionDlg(m_dlg.get()); }},
        {"rename_conversion", [this] { return new CRenameConversionDlg(m_dlg.get()); }},
        {"special_names", [this] { return new CEditSpecialNamesDlg(m_dlg.get()); }},
        {"select_devices", [this] { return new CSelectDevicesDlg(m_dlg.get(), g_data); }},
        {"device_series", [this] { return new CEditDeviceSeriesDlg(m_dlg.get(), g_data); }},
        {"scale_index", [this] { return new CChooseSktIdxDlg(m_dlg.get()); }},
        // The new operating substance of a conversion, with the document's substance.
        {"substance_conversion",
         [this] {
             auto* dialog = new CDlgSubstanceConversion(m_dlg.get());
             dialog->m_currentSubstance = g_data->m_Calculations[0].Substance[0];
             dialog->m_currentFlow = g_data->m_Calculations[0].Flow[0];
             dialog->OnInitDialog();
             return dialog;
         }},
        // The HART search's progress window, at its fourth address.
        {"hart_search",
         [this] {
             auto* progress = new svProgressDialog();
             const CPageTransmitterProtocol& protocol = m_dlg->m_pageTransmitter.GetProtocolPage();
             protocol.OpenSearchWindow(*progress);
             protocol.ShowSearchStep(*progress, 4, 3);
             return progress;
         }},
    };
    for (const auto& d : dialogs)
    {
        std::unique_ptr<QDialog> dialog(d.make());
        dialog->show();
        Settle();
        Look(dialog.get(), QLatin1String(d.name));
        dialog->close();
    }

    m_problems.removeDuplicates();
    EXPECT_TRUE(m_problems.isEmpty()) << m_problems.size() << " problems:\n" << m_problems.join(QLatin1Char('\n')).toStdString();
}

namespace
{
// The laser program as the operator meets it after it went away: it answers "disconnected".
class GoneFobaDocument : public IFobaDocument
{
public:
    HRESULT LoadCommands(const QString&, long, short&) override { return RPC_E_DISCONNECTED; }
    HRESULT Run(short) override { return RPC_E_DISCONNECTED; }
};
} // namespace

// The scale editor with a scale whose rest point the operator sets, its lists and grids, the output
// settings of the five outputs, and the messages of the scale pages: all in one language.
TEST_P(ProgramLanguage, TheScalePagesAndTheOutputSettingsSpeakTheProgramsLanguage)
{
    m_texts = std::make_unique<TestSupport::LanguageTexts>(ProgramTexts(Language()));
    // The names the definition gives its layers and fields in the language are its own.
    QFile definition(ShellTest::BinFolder() + QStringLiteral("Scales/VX_Zeiger.ska"));
    ASSERT_TRUE(definition.open(QIODevice::ReadOnly));
    const QRegularExpression named(QStringLiteral("_%1=\"([^\"]+)\"").arg(Language()));
    for (const QRegularExpressionMatch& match : named.globalMatch(QString::fromUtf8(definition.readAll())))
        m_texts->AddText(match.captured(1));
    g_settings->m_fobaRenderer.HideModule = false;
    g_settings->m_markusRenderer.HideModule = false;
    CreateWindow(QString(), Language());
    m_dlg->resize(1100, 800);
    IFobaDocument::SetFactory([](std::unique_ptr<IFobaDocument>& document) {
        document = std::make_unique<GoneFobaDocument>();
        return S_OK;
    });
    struct FactoryReset
    {
        ~FactoryReset() { IFobaDocument::SetFactory(nullptr); }
    } factoryReset;
    TestSupport::ScopedEnv runtime("MIRENTOL_RUNTIME_DIR", QFile::encodeName(m_folder->Path()).constData());

    // Rest point from the device's SKT value, flows typed in.
    ScaleSettings& device = g_data->m_Devices[0].Scale;
    device.ScaleDefinitionFile = QStringLiteral("VX_Zeiger");
    device.ScaleData[0].FlowValues = {100, 80, 60, 40, 20};
    device.ScaleData[0].SktValues = {95, 75, 55, 35, 15};
    device.ScaleData[0].NumSubdivisions = 5;
    device.Variables[QStringLiteral("_RP1_SKT_")] = QStringLiteral("3");
    CPageScale& page = m_dlg->m_pageScale;
    CPageScaleScale& editor = page.scaleEditor;
    editor.SetScaleFolder(ShellTest::BinFolder() + QStringLiteral("Scales"));
    m_dlg->ActivatePage(&page);
    Settle();
    ASSERT_NE(editor.GetScale().FindLayer(QStringLiteral("_DYNAMIC1_")), nullptr);
    CScale& scale = editor.GetScale();
    // The properties of a text with a variable.
    for (int l = 0; l < scale.GetLayerCount(); ++l)
        for (const auto& object : scale.GetLayer(l)->GetObjects())
            if (auto* text = dynamic_cast<const CScaleText*>(object.get()); text && !text->GetVariable().isEmpty() &&
                                                                             !scale.GetLayer(l)->GetName().startsWith(u'_'))
            {
                scale.SetSelection(scale.GetLayer(l)->GetId(), text->GetId());
                editor.OnObjectSelected(0, (scale.GetLayer(l)->GetId() << 16) | text->GetId());
            }
    ASSERT_TRUE(editor.GetPropertyGrid()->isVisible());
    Settle();
    const QString where = QStringLiteral("Mirentol_%1_%2");
    Look(m_dlg.get(), QStringLiteral("scale_editor"));
    // The list of definition files holds file names.
    m_problems << m_texts->ForeignListedTexts(&editor, where.arg(QStringLiteral("scale_editor"), Language()),
                                              {CPageScaleScale::IDC_SCALE_FILE});
    QStringList fields;
    for (int r = 1; r < editor.GetFieldGrid()->GetRowCount(); ++r)
        fields << editor.GetFieldGrid()->GetItemText(r, 0);
    EXPECT_TRUE(fields.contains(QStringLiteral("_RP1_SKT_"))) << fields.join(u' ').toStdString();

    // The output settings, each output in turn; on the plotter's two colours for one pen.
    page.OnCommand(CPageScale::ID_OUTPUT_CONFIG);
    CPageScaleConfig& config = page.outputConfig;
    QTreeWidget* outputs = config.GetList();
    ASSERT_EQ(outputs->topLevelItemCount(), 5);
    for (int i = 0; i < outputs->topLevelItemCount(); ++i)
    {
        outputs->setCurrentItem(outputs->topLevelItem(i));
        Settle();
        ASSERT_NE(config.GetCurrentConfig(), nullptr);
        const QString name = QStringLiteral("scale_output_%1").arg(config.GetCurrentConfig()->GetDialogId());
        Look(m_dlg.get(), name);
        m_problems << m_texts->ForeignListedTexts(config.GetCurrentConfig(), where.arg(name, Language()));
        if (auto* hpgl = dynamic_cast<CScaleRendererHpglConfigDlg*>(config.GetCurrentConfig()))
            // Rows that cannot be kept: no pen of 1 or more, a colour of too few digits.
            for (const auto& [row, pen, color] : {std::tuple{1, "1", "#FF0000"}, std::tuple{2, "1", "#00FF00"},
                                                  std::tuple{3, "0", "#0000FF"}, std::tuple{4, "2", "#12"}})
            {
                hpgl->GetPenGrid()->SetItemText(row, 0, QString::fromLatin1(pen));
                hpgl->GetPenGrid()->SetItemText(row, 1, QString::fromLatin1(color));
            }
    }
    page.OnCommand(CPageScale::ID_SCALE_EDITOR);
    Settle();

    // The editor's messages: flows that rise, a laser program that went away, a text with a "*",
    // a definition this bench lacks (each set in the document while the page is left).
    CGridCtrl& values = *editor.GetValueGrid();
    values.OnEndEditCell(2, 0, QStringLiteral("120"));
    auto* output = Platform::FindControl<QComboBox>(&editor, CPageScaleScale::IDC_OUTPUT_DEVICE);
    output->setCurrentIndex(1);
    editor.OnOutput();
    m_dlg->ActivatePage(&m_dlg->m_pageOrder);
    device.Variables[QStringLiteral("TAG_NO")] = QStringLiteral("FIC*1");
    m_dlg->ActivatePage(&page);
    editor.OnOutput();
    m_dlg->ActivatePage(&m_dlg->m_pageOrder);
    device.ScaleDefinitionFile = QStringLiteral("Fremd");
    m_dlg->ActivatePage(&page);
    Settle();
    QStringList asked = AskedTexts();
    // The laser's failure names the call that failed, with its dispatch number.
    for (const char* start : {"Die Q-Werte", "The Q values", "Der Aufruf der Methode 17 (LoadCommands) des Laserprogramms",
                              "The call of method 17 (LoadCommands) of the laser program", "Der Text 'FIC*1'",
                              "The text 'FIC*1'", "Die Skalendefinitionsdatei", "The scale definition file",
                              "Diese Zeilen der Stifte", "These rows of the pens"})
    {
        if (Language() != (QByteArray(start).startsWith("Th") ? "en" : "de"))
            continue;
        EXPECT_TRUE(std::any_of(asked.cbegin(), asked.cend(),
                                [start](const QString& text) { return text.startsWith(QString::fromUtf8(start)); }))
            << start << " not asked in:\n" << asked.join(u'\n').toStdString();
    }
    // The names the messages fill in are the operator's and the bench's; the laser program's call
    // is named as its interface names it.
    for (const QString& name : {QStringLiteral("FIC*1"), QStringLiteral("Fremd.ska"), editor.GetScaleFolder(),
                                QStringLiteral("LoadCommands")})
        m_texts->AddText(name);
    m_problems << m_texts->ForeignPrompts(m_answerer.asked, QStringLiteral("scale_messages_") + Language());

    m_problems.removeDuplicates();
    EXPECT_TRUE(m_problems.isEmpty()) << m_problems.size() << " problems:\n" << m_problems.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, ProgramLanguage, ::testing::Values("en", "de"));
