// What the fluid page lets the user type, the calibration program can save: the tag number, the
// fluid's name and its formula stop at the widths of the production database's columns, and the
// document handed over with them is saved whole, on a production database of each engine.
#include "FakeSelectionCore.h"
#include "ProductionDbFixture.h"
#include "SelectionFixture.h"

#include "DastropeApp.h"
#include "DastropeDlg.h"
#include "DastropeObjects.h"
#include "DastropeSettings.h"
#include "PageResults.h"
#include "PageSubstance.h"
#include "ProductionColumnLimits.h"
#include "Resource.h"
#include "ResultListCtrl.h"
#include "SubstanceControls.h"
#include "TextToken.h"

#include "DialogTemplate.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace DastropeTest;

class DastropeHandedOverTexts : public ProductionDbFixture
{
protected:
    void SetUp() override
    {
        ProductionDbFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_folder = std::make_unique<DastropeFolder>();
        m_scope = std::make_unique<Platform::CPromptAnswererScope>(&m_answerer);
        QString failure;
        m_objects = StartProgramObjects(failure);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        m_main = std::make_unique<CDastropeDlg>();
        GetDastropeApp()->m_pMainDlg = m_main.get();
    }
    void TearDown() override
    {
        if (m_main)
        {
            GetDastropeApp()->m_pMainDlg = nullptr;
            m_main.reset();
        }
        SubstanceUi::SetTextSource(nullptr);
        m_objects.reset();
        m_scope.reset();
        m_folder.reset();
        g_preselectedDeviceId = 0;
        ProductionDbFixture::TearDown();
    }
    // Replaces the text of a field of the fluid page by keys.
    void Type(int id, const QString& text)
    {
        auto* field = Controls::GetDlgItem<QLineEdit>(m_main->SubstancePage(), id);
        ASSERT_NE(field, nullptr) << id;
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        // One key a character, characters beyond ASCII too.
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    QString Text(int id) { return Controls::GetDlgItemText(m_main->SubstancePage(), id); }

    std::unique_ptr<DastropeFolder> m_folder;
    std::unique_ptr<CDastropeObjects> m_objects;
    Platform::CDefaultButtonAnswerer m_answerer;
    std::unique_ptr<Platform::CPromptAnswererScope> m_scope;
    std::unique_ptr<CDastropeDlg> m_main;
};

TEST_P(DastropeHandedOverTexts, TheTagNameAndFormulaTypedAreSavedWhole)
{
    const QString record = m_folder->File(QStringLiteral("handed-over.txt"));
    g_settings->m_tqsPath = WriteNotingCalibrationProgram(*m_folder, record);
    m_main->show();
    m_main->OnCommand(Dastrope::ID_FILE_NEW);
    m_main->OnCommand(Dastrope::ID_PAGE_SUBSTANCE);
    ASSERT_EQ(m_main->CurrentPage(), m_main->SubstancePage());

    // Longer texts than their columns hold, with characters beyond ASCII (a column counts
    // characters, not bytes).
    const struct
    {
        int id;
        ProductionColumns::Column column;
        const char* start;
    } fields[] = {{CPageSubstance::IDC_TAG_NO, ProductionColumns::TagNo, "FIC-Süd-"},
                  {CPageSubstance::IDC_NAME, ProductionColumns::SubstanceName, "Kühlsole Ölwerk "},
                  {CPageSubstance::IDC_FORMULA, ProductionColumns::SubstanceFormula, "C₂H₆O₂·H₂O "}};
    for (const auto& field : fields)
    {
        const int width = ProductionColumns::Width(field.column).limit;
        ASSERT_GT(width, 0) << field.column.column << ": the program knows the column";
        QString text = QString::fromUtf8(field.start);
        while (text.size() < width + 10)
            text += QString::number(text.size() % 10);
        Type(field.id, text);
        EXPECT_EQ(Text(field.id), text.left(width)) << field.column.column;
    }
    for (const auto& [id, value] : {std::pair{CPageSubstance::IDC_TEMPERATURE, "20"}, std::pair{CPageSubstance::IDC_PRESSURE, "1"},
                                    std::pair{CPageSubstance::IDC_DENSITY, "1"}, std::pair{CPageSubstance::IDC_VISCOSITY, "1"},
                                    std::pair{CPageSubstance::IDC_MAX_FLOW, "100"}})
        Type(id, QString::fromLatin1(value));
    const QString tag = Text(CPageSubstance::IDC_TAG_NO);
    const QString name = Text(CPageSubstance::IDC_NAME);
    const QString formula = Text(CPageSubstance::IDC_FORMULA);

    // The first family's first model computes one device, which is chosen and handed over.
    QString mask;
    ASSERT_FALSE(g_selectedVNumberMasks.isEmpty());
    ASSERT_TRUE(GetToken(g_selectedVNumberMasks.first(), mask, 0, QStringLiteral(";/")));
    auto* core = dynamic_cast<CFakeSelectionCore*>(m_main->ResultsPage()->Core());
    ASSERT_NE(core, nullptr);
    core->results[mask.toStdString()] = {FakeDeviceResult(104, "VX75-K10", 50, 200, 4)};
    m_main->OnCommand(Dastrope::ID_PAGE_RESULTS);
    QApplication::processEvents();
    ASSERT_EQ(m_main->CurrentPage(), m_main->ResultsPage());
    CResultListCtrl& list = *m_main->ResultsPage()->ResultList();
    ASSERT_EQ(list.RowCount(), 1);
    list.SetSelectionMark(0);
    m_main->OnCommand(Dastrope::ID_HANDOVER);
    ASSERT_TRUE(WaitForFile(record));
    const QString handedOver = QString::fromUtf8(TestSupport::ReadFile(record)).trimmed();

    // The calibration program takes the document over, the operator gives it its order, and it
    // is saved and loaded back as it was typed.
    CTqsData document;
    document.m_pUserUnits = g_userUnits;
    ASSERT_EQ(document.ReadXml(handedOver), 1);
    ASSERT_FALSE(document.m_Devices.isEmpty());
    EXPECT_EQ(document.m_Devices.first().TagNo, tag);
    const TqsOrderKey key{QStringLiteral("471100"), QStringLiteral("081500"), 10, 0};
    CTqsProductionDb::SetOrderKey(document, key);
    ASSERT_EQ(Db().SaveOrder(&document), SAVE_ORDER_OK) << Db().GetErrorText().toStdString();
    CTqsData loaded;
    loaded.m_pUserUnits = g_userUnits;
    CTqsProductionDb::SetOrderKey(loaded, key);
    ASSERT_TRUE(Db().LoadOrder(&loaded)) << Db().GetErrorText().toStdString();
    ASSERT_FALSE(loaded.m_Devices.isEmpty());
    EXPECT_EQ(loaded.m_Devices.first().TagNo, tag);
    EXPECT_EQ(loaded.m_Calculations[0].Substance[0].Name, name);
    EXPECT_EQ(loaded.m_Calculations[0].Substance[0].Formula, formula);
    for (const QString& file : GetDastropeApp()->m_tempFiles)
        QFile::remove(file);
}

MIRENTOL_DB_ENGINES(DastropeHandedOverTexts);
