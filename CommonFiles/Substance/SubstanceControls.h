// What the substance dialogs and the substance controls share: their texts (string ids of the
// program's string table, which every program that links these dialogs carries), their message
// boxes, the lists whose items carry an integer as item data, and numbers in edits (shown with
// the language's separator, read with "," or ".").
#pragma once

#include "SubstanceDb.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

class QComboBox;
class QWidget;

namespace SubstanceUi
{
// String ids the substance dialogs, the substance controls and the substance page use.
enum StringId : int
{
    IDS_PROGRAM_NAME = 63,
    IDS_DENSITY_OR_VISCOSITY_ZERO = 70, // "Die Dichte bzw. Viskosität darf nicht gleich Null sein."
    IDS_CALCULATION_DONE = 71,          // "Berechnung erfolgreich"
    IDS_COLUMN_FORMULA = 73,            // "Chem. Formel"
    IDS_COLUMN_MEDIUM = 74,             // "Messstoff"
    IDS_DENSITY_NORMAL = 84,            // "normal"
    IDS_DENSITY_OPERATING = 85,         // "betrieb"
    IDS_ERROR = 92,                     // "Fehler"
    IDS_CONCENTRATION_LIMITS = 98,
    IDS_ENTER_PRESSURE = 115,
    IDS_MEDIUM_NOT_FOUND = 119,
    IDS_CHOOSE_MEDIUM = 120,
    IDS_MEDIA_TABLE_FAILED = 121,
    IDS_ENTER_TEMPERATURE = 122,
    IDS_TABLE_FAILED = 124, // "Die Tabelle "%s" konnte nicht geöffnet werden."
    IDS_PRESSURE_LIMITS = 127,
    IDS_TEMPERATURE_LIMITS = 130,
    IDS_MASS_FLOW = 134,
    IDS_VOLUME_FLOW = 135,
    IDS_ABBREVIATION_PRESSURE = 174, // "Druck"
    IDS_ABSOLUTE = 175,
    IDS_GAUGE = 176,
    IDS_ENTER_VALUE_IN_FIELD = 237, // "Bitte geben Sie einen Wert in folgendem Feld ein: "
    IDS_BELOW_ATMOSPHERE = 241,
    IDS_TEMPERATURE = 245, // "Temperatur"
    IDS_FLOW_NORMAL = 288,
    IDS_FLOW_OPERATING = 289,
    IDS_WARNING = 290,
    IDS_NO_DATA = 311,
    IDS_CONCENTRATION = 369,
    IDS_COMPRESSIBILITY_RANGE = 393,
    IDS_DENSITY_AGGREGATE = 395,
    IDS_GAS = 54,
    IDS_GAS_STANDARD = 55,
    IDS_LIQUID = 56,
    IDS_LIQUID_STANDARD = 57,
};

// A text of the program's string table in the current language.
QString Text(int id);
// A program whose string table numbers these texts otherwise hands in its own look-up, which
// takes the ids above and answers the text; none returns to the program's string table.
using TextSource = QString (*)(int id);
void SetTextSource(TextSource source);
// "<program name>: <kind>", the caption of the dialogs' message boxes.
QString Caption(int kindId);
// Message-box style bits (icon, task-modal).
constexpr uint32_t kErrorStyle = 0x10 | 0x2000;
constexpr uint32_t kWarningStyle = 0x30 | 0x2000;
// Shows a message through the process's prompt interface.
void ShowMessage(QWidget* owner, const QString& text, const QString& caption, uint32_t style);

// The item data of an entry (0 for none); lists of this module carry integers in Qt::UserRole.
int ItemData(const QComboBox* list, int index);
// The item data of the selected entry; fallback when nothing is selected.
int SelectedData(const QComboBox* list, int fallback = 0);
// Selects the first entry whose item data equals the value: its index, or -1 with the selection
// left as it was.
int SelectData(QComboBox* list, int value);
// Appends an entry.
void AddItem(QComboBox* list, const QString& text, int data);

// Fills a list with the units of a unit table offered to the calibration program (filter: the
// units to take; none takes all) and returns true; when the table cannot be read, the error box
// "Die Tabelle "<tableName>" konnte nicht geöffnet werden." and false with the list empty.
bool FillUnitList(QComboBox* list, CSubstanceDb* db, CSubstanceDb::UnitTable table, const QString& tableName,
                  const std::function<bool(const SubstanceUnit&)>& filter = {});

// A number as the edits show it: every significant digit, the language's separator.
QString FormatNumber(double value);
// The number of an edit's text ("," or "." as separator; empty or no number: 0).
double ReadNumber(const QWidget* edit);
// Text of an edit or label (empty for none).
QString ControlText(const QWidget* control);
void SetControlText(QWidget* control, const QString& text);
} // namespace SubstanceUi
