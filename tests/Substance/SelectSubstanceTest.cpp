// The substance selection: interpolation against an independent computation, the limits, the
// search of the media list, the dialog's answers, on both engines; and water on the default
// substance database.
#include "SubstanceFixture.h"

#include "ControlsLanguage.h"
#include "DialogLayoutCheck.h"
#include "DisplayNumber.h"
#include "DoubleFormat.h"
#include "Prompt.h"
#include "SelectSubstanceDlg.h"
#include "TqsData.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace SubstanceFixture;
using Controls::GetDlgItemText;
using Controls::SetDlgItemText;

namespace
{
// The dialog speaks German for the test's lifetime (the media query asks for "DE").
struct GermanDialogs
{
    // The texts compared below are German, so a guard must exist before the dialogs are created.
    // Its destructor also runs when an ASSERT leaves the test early, so German does not carry over
    // into the next test.
    GermanDialogs() { Controls::SetLanguage(QStringLiteral("de")); }
    ~GermanDialogs() { Controls::SetLanguage(QString()); }
};

// Gives the first column of the top-level rows in list order, so comparing the result checks the
// sorting along with the content.
QStringList ListedMedia(CSelectSubstanceDlg& dialog)
{
    QStringList media;
    QTreeWidget* list = dialog.GetMediaList();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        media << list->topLevelItem(i)->text(0);
    return media;
}


// The id must belong to a QPushButton of the dialog, since the result of the cast is used
// unchecked. Qt ignores click() on a disabled button. The tests use 1 for OK and 2 for cancel.
void Click(QDialog* dialog, int id)
{
    qobject_cast<QPushButton*>(Platform::FindControl(dialog, id))->click();
}
} // namespace

TEST_P(SubstanceCatalogue, InterpolationMatchesAnIndependentBilinear)
{
    // The dialog is not created here: interpolation needs just the database and m_nAggregate, no
    // controls.
    CSelectSubstanceDlg dialog;
    dialog.SetSubstanceDb(&m_db);
    // Gas tables are spanned by temperature and pressure, liquid ones by concentration and
    // temperature. The pressure of a liquid does not enter the expected value, which is why one
    // case gives 7 bar where the others give 1. The far corner, 40 °C and 10 bar, still counts as
    // inside.
    const struct
    {
        const char* what;
        int aggregate;
        double concentration;
        double temperature;
        double pressure;
    } cases[] = {
        {"gas on the grid", AGGREGATE_GAS, 100, 20.0, 2.0},
        {"gas between temperatures", AGGREGATE_GAS, 100, 15.0, 1.013},
        {"gas inside a cell", AGGREGATE_GAS, 100, 30.0, 3.5},
        {"gas on the far corner", AGGREGATE_GAS, 100, 40.0, 10.0},
        {"gas between pressures", AGGREGATE_GAS, 100, 10.0, 7.5},
        {"liquid inside a cell", AGGREGATE_LIQUID, 30.0, 15.0, 1.0},
        {"liquid on the grid", AGGREGATE_LIQUID, 40.0, 20.0, 7.0},
        {"liquid on a concentration line", AGGREGATE_LIQUID, 60.0, 33.0, 1.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Set before the call, because it decides which two of the three inputs are the axes.
        dialog.m_nAggregate = c.aggregate;
        const bool gas = c.aggregate == AGGREGATE_GAS;
        // Started at a value no table gives, so an output left unwritten shows up in the
        // comparison.
        double density = -1;
        double viscosity = -1;
        double compressibility = -1;
        // The glycol table is asked for in lower case here and in upper case further down: the
        // name has to be found either way on both engines.
        ASSERT_TRUE(dialog.InterpolateProperties(gas ? "MDB_GAS" : "mdb_glykol", c.concentration, c.temperature,
                                                 c.pressure, &density, &viscosity, &compressibility));
        double expectedDensity = 0;
        double expectedViscosity = 0;
        // Liquids have no compressibility column to compare with here, so the expected value stays
        // 1.
        double expectedCompressibility = 1.0;
        if (gas)
        {
            ASSERT_TRUE(Bilinear(kGasTemperatures, kGasPressures, GasDensity, c.temperature, c.pressure, expectedDensity));
            ASSERT_TRUE(Bilinear(kGasTemperatures, kGasPressures, GasViscosity, c.temperature, c.pressure, expectedViscosity));
            ASSERT_TRUE(Bilinear(kGasTemperatures, kGasPressures, GasCompressibility, c.temperature, c.pressure,
                                 expectedCompressibility));
        }
        else
        {
            ASSERT_TRUE(Bilinear(kGlycolConcentrations, kGlycolTemperatures, GlycolDensity, c.concentration,
                                 c.temperature, expectedDensity));
            ASSERT_TRUE(Bilinear(kGlycolConcentrations, kGlycolTemperatures, GlycolViscosity, c.concentration,
                                 c.temperature, expectedViscosity));
        }
        // Relative tolerance for density and viscosity, whose sizes vary. The compressibility gets
        // an absolute one.
        EXPECT_NEAR(density, expectedDensity, 1e-9 * expectedDensity);
        EXPECT_NEAR(viscosity, expectedViscosity, 1e-9 * expectedViscosity);
        EXPECT_NEAR(compressibility, expectedCompressibility, 1e-12);
    }

    // A grid point gives the table's own numbers, a midpoint the mean of its two rows.
    dialog.m_nAggregate = AGGREGATE_GAS;
    double density = 0;
    double viscosity = 0;
    double compressibility = 0;
    ASSERT_TRUE(dialog.InterpolateProperties("MDB_GAS", 100, 20.0, 2.0, &density, &viscosity, &compressibility));
    // Compared exactly: on a grid point the interpolation must not add rounding of its own.
    EXPECT_EQ(density, GasDensity(20.0, 2.0));
    EXPECT_EQ(viscosity, GasViscosity(20.0, 2.0));
    ASSERT_TRUE(dialog.InterpolateProperties("MDB_GAS", 100, 15.0, 5.0, &density, &viscosity, &compressibility));
    // 15 °C lies half way between the rows at 10 and 20, and 5 bar is a line of the grid, so both
    // rows weigh one half.
    EXPECT_DOUBLE_EQ(density, (GasDensity(10.0, 5.0) + GasDensity(20.0, 5.0)) / 2);

    // No grid corner: below the smallest key (no row at key 0), above the largest, no table.
    const struct
    {
        int aggregate;
        const char* table;
        double concentration;
        double temperature;
        double pressure;
    } failures[] = {
        {AGGREGATE_GAS, "MDB_GAS", 100, 5.0, 2.0},
        {AGGREGATE_GAS, "MDB_GAS", 100, 20.0, 12.0},
        {AGGREGATE_LIQUID, "MDB_GLYKOL", 10.0, 20.0, 1.0},
        {AGGREGATE_GAS, "MDB_FEHLT", 100, 20.0, 2.0},
        {AGGREGATE_GAS, "MDB_GAS] WHERE 1=1; DROP TABLE [Mas_Language", 100, 20.0, 2.0},
    };
    // The last table name closes the bracket and appends a second statement. The call must fail
    // like the one for a table that does not exist, without running that statement.
    for (const auto& f : failures)
    {
        dialog.m_nAggregate = f.aggregate;
        EXPECT_FALSE(dialog.InterpolateProperties(f.table, f.concentration, f.temperature, f.pressure, &density,
                                                  &viscosity, &compressibility))
            << f.table << " " << f.temperature;
    }
    // 0 stands for no key found: nothing lies at or below 5 °C and nothing at or above 11 bar.
    // This works because the tables have no row at key 0. Between keys the nearest one is given,
    // 1.013 below 1.5.
    EXPECT_EQ(dialog.FindLowerKey("MDB_GAS", "temp", 5.0), 0.0);
    EXPECT_EQ(dialog.FindUpperKey("MDB_GAS", "druck", 11.0), 0.0);
    EXPECT_EQ(dialog.FindLowerKey("MDB_GAS", "druck", 1.5), 1.013);
    CDynamicRecordSetOleDb rs;
    // The table named in the failing query above must still be there.
    EXPECT_TRUE(rs.Open(Session(), "SELECT * FROM [Mas_Language]"));
}

TEST_P(SubstanceCatalogue, LimitsAreCheckedInBarAbsoluteAndDegreesCelsius)
{
    GermanDialogs german;
    // Inputs are converted before they are compared with the limits of 1 to 10 bar absolute and 10
    // to 40 °C. 0 bar gauge becomes 1.013 and passes, while 0 absolute fails. 15 gauge becomes
    // 16.013 and is too high. 1000 mbar gauge becomes 2.013. 68 °F is 20 °C and 293 K is 19.85 °C,
    // so both pass although the bare numbers exceed 40.
    const struct
    {
        const char* medium;
        int aggregate;
        double temperature;
        int temperatureUnit; // 1 °C, 2 K, 3 °F
        double pressure;
        int pressureUnit; // 2 bar, 1 mbar
        int reference;    // 1 gauge, 2 absolute, 3 below atmosphere
        double concentration;
        // Compared as the beginning of the status, so a case may give the full text or just enough
        // to tell which limit spoke.
        const char* status;
    } cases[] = {
        {"Stickstoff", 2, 20, 1, 0, 2, 1, 100, "Berechnung erfolgreich"},
        {"Stickstoff", 2, 20, 1, 0, 2, 2, 100,
         "Der Druck ist ausserhalb des gültigen Bereiches.\nMin. 1.00 bar abs. bis Max. 10.00 bar abs.  (akt. 0.00 bar abs.)"},
        {"Stickstoff", 2, 20, 1, 15, 2, 1, 100, "Der Druck ist ausserhalb"},
        {"Stickstoff", 2, 20, 1, 0.5, 2, 3, 100, "Der Druck ist ausserhalb"}, // 0.513 bar absolute
        {"Stickstoff", 2, 20, 1, 1000, 1, 1, 100, "Berechnung erfolgreich"},
        {"Stickstoff", 2, 45, 1, 1, 2, 1, 100,
         "Die Temperatur ist ausserhalb des gültigen Bereiches.\nMin. 10.00 °C bis Max. 40.00 °C (akt. 45.00 °C)"},
        {"Stickstoff", 2, 68, 3, 1, 2, 1, 100, "Berechnung erfolgreich"},
        {"Stickstoff", 2, 293, 2, 1, 2, 1, 100, "Berechnung erfolgreich"},
        // Limits of 0 and 0 take anything: the table then has no row at pressure 0.
        {"Argon", 2, 20, 1, 0, 2, 2, 100, "Keine Daten vorhanden."},
        {"Glykol", 1, 20, 1, 1, 2, 1, 10,
         "Die Konzentration ist ausserhalb des gültigen Bereiches.\nMin. 20.00 % bis Max. 60.00 %"},
        {"Glykol", 1, 15, 1, 1, 2, 1, 30, "Berechnung erfolgreich"},
        {"Phantom", 2, 20, 1, 1, 2, 1, 100, "Keine Daten vorhanden."},
        {"Zyankali", 3, 20, 1, 1, 2, 1, 100, "Der Messstoff konnte nicht gefunden werden."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.medium) + " " + std::to_string(c.temperature) + " " + std::to_string(c.pressure));
        // A new dialog for each case, so no result is left over from the case before. The database
        // and the inputs must be set before Create, which fills the controls and calculates.
        CSelectSubstanceDlg dialog;
        dialog.SetSubstanceDb(&m_db);
        dialog.Prepare("Medium", QString::fromUtf8(c.medium), c.aggregate, c.temperature, c.temperatureUnit, c.pressure,
                       c.pressureUnit, c.reference, c.concentration);
        ASSERT_TRUE(dialog.Create());
        EXPECT_TRUE(dialog.GetStatusText().startsWith(QString::fromUtf8(c.status))) << dialog.GetStatusText().toStdString();
        const bool done = QString::fromUtf8(c.status) == QLatin1String("Berechnung erfolgreich");
        // OK is enabled and a density is present exactly when the calculation succeeded.
        EXPECT_EQ(dialog.IsOkEnabled(), done);
        EXPECT_EQ(dialog.m_strDensity.isEmpty(), !done);
    }

    // 0 bar gauge at 20 °C is the grid row at 1.013 bar absolute.
    CSelectSubstanceDlg dialog;
    dialog.SetSubstanceDb(&m_db);
    dialog.Prepare("Medium", "Stickstoff", 2, 20, 1, 0, 2, 1, 100);
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.m_strDensity, FormatSignificant(GasDensity(20, 1.013), 5, true));
    EXPECT_EQ(dialog.m_strViscosity, FormatSignificant(GasViscosity(20, 1.013), 5, true));
    EXPECT_EQ(dialog.m_nAggregate, AGGREGATE_GAS);
    // Inputs missing: the status asks for them and OK stays off.
    SetDlgItemText(&dialog, CSelectSubstanceDlg::IDC_TEMPERATURE, QString());
    SetDlgItemText(&dialog, CSelectSubstanceDlg::IDC_PRESSURE, QString());
    dialog.Calculate();
    EXPECT_EQ(dialog.GetStatusText(),
              "Bitte geben Sie einen Wert für die Temperatur ein.\nBitte geben Sie einen Wert für den Druck ein.");
    EXPECT_FALSE(dialog.IsOkEnabled());
    EXPECT_TRUE(dialog.m_strDensity.isEmpty());
}

TEST_P(SubstanceCatalogue, SearchFindsTheLongestPrefixInTheCurrentLanguage)
{
    GermanDialogs german;
    // The comparison ignores case and counts the leading characters that agree. "wassers" agrees
    // with Wasser in 6 and with Wasserstoff in 7, so the gas wins. "Wasser" agrees with both in 6
    // and the first one is taken. "c2o" agrees with C2H6O2 in 2 and with C18H34O2 in 1. If not
    // even the first character agrees, no row is selected and the text stays in the field it was
    // searched in, as with "Xylol" and "Q9".
    const struct
    {
        const char* column;
        const char* search;
        // 3 searches liquids and gases together: "Wasser" and "wassers" find one of each kind with
        // it.
        int aggregate;
        const char* selected; // empty: no row selected
        const char* medium;
        const char* formula;
    } cases[] = {
        {"Medium", "Wa", 3, "Wasser", "Wasser", "H2O"},
        {"Medium", "wassers", 3, "Wasserstoff", "Wasserstoff", "H2"},
        {"Medium", "Wasser", 3, "Wasser", "Wasser", "H2O"},
        {"Medium", "Water", 1, "Wasser", "Wasser", "H2O"}, // "Water" is only English
        {"Medium", "Xylol", 3, "", "Xylol", ""},
        {"Medium", "D'O", 1, "D'Olive-Öl", "D'Olive-Öl", "C18H34O2"},
        // A later row that agrees only at the next position does not take the lead: "Glykol" has
        // the "l" of "Dl" second, "H2O" the "o" of "c2o" third.
        {"Medium", "Dl", 1, "D'Olive-Öl", "D'Olive-Öl", "C18H34O2"},
        {"Chem_Formel", "c2o", 1, "Glykol", "Glykol", "C2H6O2"},
        {"Chem_Formel", "n2", 2, "Stickstoff", "Stickstoff", "N2"},
        {"Chem_Formel", "H2", 3, "Wasserstoff", "Wasserstoff", "H2"},
        {"Chem_Formel", "Q9", 1, "", "", "Q9"},
        {"Chem_Formel", "C9", 1, "D'Olive-Öl", "D'Olive-Öl", "C18H34O2"}, // "C" alone is the longest prefix
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.column) + " '" + c.search + "'");
        CSelectSubstanceDlg dialog;
        dialog.SetSubstanceDb(&m_db);
        dialog.Prepare(c.column, QString::fromUtf8(c.search), c.aggregate, 20, 1, 1, 2, 1, 100);
        ASSERT_TRUE(dialog.Create());
        const QList<QTreeWidgetItem*> selected = dialog.GetMediaList()->selectedItems();
        // front() must not be called on an empty list, so no selection is turned into the empty
        // text of the cases.
        EXPECT_EQ(selected.isEmpty() ? QString() : selected.front()->text(0), QString::fromUtf8(c.selected));
        EXPECT_EQ(dialog.m_strMedium, QString::fromUtf8(c.medium));
        EXPECT_EQ(dialog.m_strFormula, QString::fromUtf8(c.formula));
    }

    // Which media each state lists (FK_Aggregate 3 and 6 are liquids), by name.
    const struct
    {
        int aggregate;
        QStringList media;
    } lists[] = {
        {1, {"D'Olive-Öl", "Glykol", "Wasser"}},
        {2, {"Argon", "Phantom", "Stickstoff", "Wasserstoff"}},
    };
    for (const auto& l : lists)
    {
        CSelectSubstanceDlg dialog;
        dialog.SetSubstanceDb(&m_db);
        // An empty search with no values entered: just the listing for the given state matters
        // here.
        dialog.Prepare("Medium", QString(), l.aggregate, 0, 1, 0, 2, 1, 100);
        ASSERT_TRUE(dialog.Create());
        EXPECT_EQ(ListedMedia(dialog), l.media) << l.aggregate;
    }

    // A medium whose name carries an apostrophe calculates like any other.
    CSelectSubstanceDlg olive;
    olive.SetSubstanceDb(&m_db);
    olive.Prepare("Medium", "D'Olive", 1, 20, 1, 1, 2, 1, 100);
    ASSERT_TRUE(olive.Create());
    EXPECT_EQ(olive.GetStatusText(), "Berechnung erfolgreich");
    EXPECT_EQ(olive.m_strDensity, "998.2");

    // Nothing entered yet: empty edits, and the status asks for both values.
    CSelectSubstanceDlg fresh;
    fresh.SetSubstanceDb(&m_db);
    // Temperature and pressure both 0 mean that nothing was entered. A pressure of 0 beside a real
    // temperature is a value: 20 °C with 0 bar gauge calculates in the limits test.
    fresh.Prepare("Medium", "Stick", 2, 0, 1, 0, 2, 1, 100);
    ASSERT_TRUE(fresh.Create());
    EXPECT_EQ(GetDlgItemText(&fresh, CSelectSubstanceDlg::IDC_TEMPERATURE), QString());
    EXPECT_EQ(GetDlgItemText(&fresh, CSelectSubstanceDlg::IDC_PRESSURE), QString());
    EXPECT_EQ(fresh.GetStatusText(),
              "Bitte geben Sie einen Wert für die Temperatur ein.\nBitte geben Sie einen Wert für den Druck ein.");

    // In English the English names are listed.
    Controls::SetLanguage(QStringLiteral("en"));
    CSelectSubstanceDlg english;
    english.SetSubstanceDb(&m_db);
    english.Prepare("Medium", "Wa", 1, 20, 1, 1, 2, 1, 100);
    ASSERT_TRUE(english.Create());
    // The same state lists three media in German.
    EXPECT_EQ(ListedMedia(english), QStringList{"Water"});
    EXPECT_EQ(english.m_strMedium, "Water");
}

TEST_P(SubstanceCatalogue, SelectAnswersWithTheChosenMedium)
{
    GermanDialogs german;
    CTqsData document;
    document.NewDocument(false);
    // A value that the dialog could not come by on its own, so seeing it later proves that it was
    // read from the document.
    document.m_Calculations[0].Substance[0].CompressibilityFactor = 0.97;
    {
        // A liquid at 30 %: the percentage joins the name.
        CSelectSubstanceDlg dialog;
        dialog.SetSubstanceDb(&m_db);
        dialog.SetDocument(&document);
        // Registered before Select, which does not return until the modal dialog is closed. The
        // handler has to close it, or the test would hang.
        TestSupport::OnceModalShown([](QDialog* d) { Click(d, 1); });
        EXPECT_EQ(dialog.Select("Medium", "Gly", 1, 15, 1, 1, 2, 1, 30), CSelectSubstanceDlg::SELECT_CHOSEN);
        EXPECT_EQ(dialog.m_strMedium, "Glykol 30%");
        EXPECT_EQ(dialog.m_strFormula, "C2H6O2");
        EXPECT_EQ(dialog.m_nAggregate, AGGREGATE_LIQUID);
        double expected = 0;
        // The axes of the glycol table are concentration first, then temperature: 30 % and 15 °C.
        ASSERT_TRUE(Bilinear(kGlycolConcentrations, kGlycolTemperatures, GlycolDensity, 30, 15, expected));
        EXPECT_EQ(dialog.m_strDensity, FormatSignificant(expected, 5, true));
        EXPECT_EQ(dialog.m_dTemperature, 15.0);
        EXPECT_EQ(dialog.m_nPressureReference, 1);
    }
    {
        // Nothing found, nothing entered: the document's compressibility is shown.
        CSelectSubstanceDlg dialog;
        dialog.SetSubstanceDb(&m_db);
        dialog.SetDocument(&document);
        QString shownFirst;
        TestSupport::OnceModalShown([&shownFirst](QDialog* d) {
            // Read while the dialog is still open and before cancel, which ends the modal loop.
            shownFirst = GetDlgItemText(d, CSelectSubstanceDlg::IDC_COMPRESSIBILITY);
            Click(d, 2);
        });
        EXPECT_EQ(dialog.Select("Medium", "Xenon", 2, 0, 1, 0, 2, 1, 55), CSelectSubstanceDlg::SELECT_CANCELLED);
        EXPECT_EQ(shownFirst, "0.97");
    }
    {
        // A gas: concentration 100, no suffix.
        CSelectSubstanceDlg dialog;
        dialog.SetSubstanceDb(&m_db);
        TestSupport::OnceModalShown([](QDialog* d) { Click(d, 1); });
        // The 55 % passed in is replaced: a gas counts as 100 %, which is also why its name gets
        // no percentage. No document is set here, so the dialog does without one when it can
        // calculate.
        EXPECT_EQ(dialog.Select("Medium", "Stick", 2, 20, 1, 1, 2, 1, 55), CSelectSubstanceDlg::SELECT_CHOSEN);
        EXPECT_EQ(dialog.m_strMedium, "Stickstoff");
        EXPECT_EQ(dialog.m_dConcentration, 100.0);
    }
    {
        // OK with an empty edit warns and keeps the dialog open; cancel changes nothing.
        Platform::CDefaultButtonAnswerer answerer;
        Platform::CPromptAnswererScope scope(&answerer);
        CSelectSubstanceDlg dialog;
        dialog.SetSubstanceDb(&m_db);
        bool stayed = false;
        TestSupport::OnceModalShown([&stayed](QDialog* d) {
            // Emptying the edit leaves OK enabled, otherwise the click below would do nothing and
            // no warning would be recorded.
            SetDlgItemText(d, CSelectSubstanceDlg::IDC_PRESSURE, QString());
            Click(d, 1);
            stayed = d->isVisible();
            // OK did not end the dialog, so cancel has to, or Select would not return.
            Click(d, 2);
        });
        EXPECT_EQ(dialog.Select("Medium", "Stick", 2, 20, 1, 1, 2, 1, 100), CSelectSubstanceDlg::SELECT_CANCELLED);
        EXPECT_TRUE(stayed);
        ASSERT_EQ(answerer.asked.size(), 1);
        EXPECT_EQ(answerer.asked[0].text, "Bitte geben Sie einen Wert in folgendem Feld ein: Druck");
        EXPECT_EQ(answerer.asked[0].caption, "Warnung");
    }
}


// The default substance database the build makes.
TEST(DefaultSubstanceDatabase, WaterAtTwentyDegrees)
{
    GermanDialogs german;
    CSubstanceDb db;
    ASSERT_TRUE(db.Open(QStringLiteral(MIRENTOL_DATA_BIN_DIR "/Messstoffdatenbank.mdb"), false));
    CSelectSubstanceDlg dialog;
    dialog.SetSubstanceDb(&db);
    // 1.013 with unit 2 and reference 2 is bar absolute, so no atmospheric pressure is added.
    dialog.Prepare("Medium", "Wasser", 1, 20, 1, 1.013, 2, 2, 100);
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.GetStatusText(), "Berechnung erfolgreich");
    EXPECT_EQ(dialog.m_strMedium, "Wasser");
    // The dialog holds its results as display text, so they are parsed back to numbers first. The
    // tolerance leaves room for rounding in the display.
    EXPECT_NEAR(ParseDisplayNumber(dialog.m_strDensity), 998.2, 0.05);
    EXPECT_NEAR(ParseDisplayNumber(dialog.m_strViscosity), 1.002, 0.001);
    // Tests for one name, not for the whole list, so the database may hold further media.
    EXPECT_TRUE(ListedMedia(dialog).contains("Ethylenglykol-Wasser"));

    dialog.show();
    EXPECT_TRUE(TestSupport::SaveScreenshot(&dialog, QStringLiteral("SelectSubstanceDlg")));
    // Compared with an empty list instead of testing isEmpty, so a failure prints the problems
    // found.
    EXPECT_EQ(TestSupport::DialogLayoutProblems(&dialog), QStringList());
}
