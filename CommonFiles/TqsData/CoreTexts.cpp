/*
 * Translates the numeric error codes and warning bit masks of a calculation into German, English
 * or French text. Both text tables have one row per language, and LanguageIndex picks the row for
 * all three lookup functions. Errors are single codes that index their row directly, whereas
 * warnings are bits, shifted by one entry because entry 0 stands for no warning. Numbers outside a
 * table yield an empty string or are ignored; nothing is reported to the caller.
 */
#include "CoreTexts.h"

#include <iterator>

namespace
{
// Fixes the length of each row in kErrorTexts. A row with too many texts does not compile, but one
// with too few is padded with null pointers and yields empty texts, so count the entries in every
// language when changing this.
constexpr int kErrorCount = 26;
constexpr int kWarningCount = 11;
// One less than the entries, since entry 0 has no bit: 11 entries serve bits 0 to 10 - 1 = 9.
constexpr int kWarningBits = kWarningCount - 1;

// Rows in the order of kLanguages.
const char* const kLanguages[] = {"de", "en", "fr"};
// Must stay the position of "en" in kLanguages, as unknown languages fall back on it.
constexpr int kEnglish = 1;

// The position of a text is its error code, the same in each language: 0 is no error, 19 is the
// density being too high. Inserting a text in the middle would shift the codes after it. A new
// language needs a row here and in kWarningTexts at the same position as in kLanguages, or the
// lookups would read past the tables.
const char* const kErrorTexts[][kErrorCount] = {
    {
        "Kein Fehler",
        "Datenbank nicht initialisiert",
        "Datenbank-Update wird gerade ausgeführt",
        "Ungültige Geräte-ID während der Berechnung",
        "Fehler in Alpha-Ru-Tabelle",
        "Ru-Min zu klein",
        "Ru-Max zu groß",
        "Ru-Min ausserhalb der ARU-Tabellen-Grenze",
        "Ru-Max ausserhalb der ARU-Tabellen-Grenze",
        "Ru ausserhalb der ARU-Tabellen-Grenze",
        "Delta-Min ausserhalb der ARU-Tabellen-Grenze",
        "Delta-Max ausserhalb der ARU-abellen-Grenze",
        "Delta ausserhalb der ARU-Tabellen-Grenze",
        "Keine Alpha-Ru-Daten",
        "Alpha-Min ausserhalb der ARU-Tabellen-Grenze",
        "Alpha-Max ausserhalb der ARU-Tabellen-Grenze",
        "Falscher Temperaturkorrektur Index",
        "Delta-Min ausserhalb der TC-Tabellen-Grenze",
        "Delta-Max ausserhalb der TC-abellen-Grenze",
        "Dichte zu hoch",
        "Delta zu groß",
        "Delta zu klein",
        "Delta-Max ausserhalb der Skalenlängen Tabelle",
        "Delta-Min ausserhalb der Skalenlängen Tabelle",
        "Skalenlänge zu groß",
        "Skalenlänge zu klein",
    },
    {
        "No error",
        "Database not initialized",
        "Database-Update in progress",
        "Invalid Device-ID during calculation",
        "Error in Alpha-Ru-Table",
        "Ru-Min too small",
        "Ru-Max too big",
        "Ru-Min out of ARU-table range",
        "Ru-Max out of ARU-table range",
        "Ru out of ARU-table range",
        "Delta-Min out of ARU-table range",
        "Delta-Max out of ARU-table range",
        "Delta out of ARU-table range",
        "No Alpha-Ru-Data",
        "Alpha-Min out of ARU-table range",
        "Alpha-Max out of ARU-table range",
        "Wrong temperaturecorrection index",
        "Delta-Min out of TC-table range",
        "Delta-Max out of TC-table range",
        "Density too high",
        "Delta too big",
        "Delta too small",
        "Delta-Max out of scale length table",
        "Delta-Min out of scale length table",
        "Scale length too big",
        "Scale length too small",
    },
    {
        "Pas d'erreur",
        "Base de données non initialisée",
        "Mise à jour de la base de données en cours",
        "Identification non-valide de l'appareil durant le calcul",
        "Erreur sur la table Alpha-Ru",
        "Ru-Min trop petit",
        "Ru-Max trop grand",
        "Ru-Min en dehors de l'échelle de la Table ARU",
        "Ru-Max en dehors de l'échelle de la Table ARU",
        "Ru en dehors de l'échelle de la Table ARU",
        "Delta-Min en dehors de l'échelle de la table ARU",
        "Delta-Max en dehors de l'échelle de la table ARU",
        "Delta en dehors de l'échelle de la table ARU",
        "Pas de donnée Alpha-Ru",
        "Alpha-Min en dehors de l'échelle de la table ARU",
        "Alpha-Max en dehors de l'échelle de la table ARU",
        "Index de correction de la température erroné",
        "Delta-Min en dehors de l'échelle de la table TC",
        "Delta-Max en dehors de l'échelle de la table TC",
        "Densité trop élevée",
        "Delta trop grand",
        "Delta trop petit",
        "Delta-Max out of scale length table",
        "Delta-Min out of scale length table",
        "Scale length too big",
        "Echelle trop faible",
    },
};

// Entry 0: no warning; entry k + 1: warning bit 2^k.
const char* const kWarningTexts[][kWarningCount] = {
    {
        "Alles OK",
        "Temperatur zu niedrig",
        "Temperatur möglicherweise zu niedrig",
        "Temperatur möglicherweise zu hoch",
        "Temperatur zu hoch",
        "Druck zu niedrig",
        "Dämpfung nötig",
        "Druck möglicherweise zu hoch",
        "Druck zu hoch",
        "Keine Temperaturkorrektur",
        "Druck- und Temperaturgrenzen konnten nicht geprüft werden",
    },
    {
        "Everything OK",
        "Temperature too low",
        "Temperature possibly too low",
        "Temperature possibly too high",
        "Temperature too high",
        "Pressure too low",
        "Damp required",
        "Pressure possibly too high",
        "Pressure too high",
        "No temperaturecorrection",
        "Pressure- and temperaturelimits could not be checked",
    },
    {
        "Fonctionnement correct",
        "Température trop basse",
        "Température peut-être trop basse",
        "Température peut-être trop élevée",
        "Température trop élevée",
        "Pression trop basse",
        "Amortisseur nécessaire",
        "Pression peut-être trop élevée",
        "Pression trop élevée",
        "No temperaturecorrection",
        "Pressure- and temperaturelimits could not be checked",
    },
};

// Compares the whole code with case, so "de" gives 0, while "DE", "de-DE" or an empty string give
// the English row. The result is thus a valid row for any input.
int LanguageIndex(const QString& language)
{
    for (int i = 0; i < static_cast<int>(std::size(kLanguages)); ++i)
        if (language == QLatin1String(kLanguages[i]))
            return i;
    return kEnglish;
}
} // namespace

// Accepts codes 0 to 25 and returns an empty string for others. Code 0 gives the "No error" text,
// so an empty result does not mean success.
QString GetCoreErrorText(int code, const QString& language)
{
    if (code < 0 || code >= kErrorCount)
        return {};
    return QString::fromUtf8(kErrorTexts[LanguageIndex(language)][code]);
}

// Joins the texts of all set bits, lowest bit first, one per line. For example, 33 = 32 + 1 has
// bits 0 and 5 set and gives entries 1 and 6, in English "Temperature too low" and "Damp
// required". A mask of 0 gives an empty string rather than "Everything OK", and bits from 10
// upwards are skipped.
QString GetCoreWarningText(unsigned int warnings, const QString& language)
{
    const int row = LanguageIndex(language);
    QString text;
    for (int k = 0; k < kWarningBits; ++k)
    {
        if ((warnings & (1u << k)) == 0)
            continue;
        // Separates texts only once something precedes them, so the result neither starts nor ends
        // with a line break.
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += QString::fromUtf8(kWarningTexts[row][k + 1]);
    }
    return text;
}

// Gives one text, that of the highest set bit, unlike GetCoreWarningText. For example, 5 = 4 + 1
// has bits 0 and 2 set, and bit 2 selects entry 3, "Temperature possibly too high".
QString GetCoreWarningBitText(int warning, const QString& language)
{
    // Valid masks run from 0 to 1023. Negative numbers and any bit from 10 upwards give an empty
    // string, even when lower bits are set too.
    if (warning < 0 || warning >= (1 << kWarningBits))
        return {};
    // Stays 0 when no bit is set, so a mask of 0 gives "Everything OK".
    int entry = 0;
    // Runs from the top bit down and stops at the first hit, which is what makes the highest bit
    // win.
    for (int k = kWarningBits - 1; k >= 0; --k)
        if (warning & (1 << k))
        {
            entry = k + 1;
            break;
        }
    return QString::fromUtf8(kWarningTexts[LanguageIndex(language)][entry]);
}
