// The report field set of the calibration protocol: a report document that fills the variables of
// the protocol definitions ("TQS_Calibration_Report.xml", "MIRENTOL_Report.xml" and
// "Mirentol_Report_extended.xml" in the folder "Reports" beside the program) from the calibration
// document. The variable names are the contract with those definitions.
//
// A fill sets only its own variables and removes only those it sets to an empty text; variables of
// an earlier fill that it does not set stay in the map (loading a definition empties it).
//
// The protocol's language is the one given to the fill: its texts, catalogue descriptions and
// number texts are looked up and printed in that language without switching the program's language,
// so transmitter threads and plug-ins keep theirs while a protocol is filled. Dates follow the
// user's locale.
//
// The catalogue descriptions, the output signal's current output and the unit texts come from the
// program and substance databases lent at construction; without them a description is "?", the
// output counts as a current output and unit texts stay as they are.
#pragma once

#include "ReportDocument.h"
#include "TraceLog.h"

#include <QString>

#include <functional>

class CDoubleFormat;
class CSubstanceDb;
class CTqsData;
class Tqs32Db;
struct CalculationData;
struct DeviceEntry;
struct ResultRow;
struct SubstanceData;

class CTqsReport : public CReportDocument
{
public:
    // The databases are lent (none: see above) and must outlive the fills.
    explicit CTqsReport(Tqs32Db* programDb = nullptr, CSubstanceDb* substanceDb = nullptr);

    // Fills the protocol's variables from the document (none: only the calculation's fields), one
    // of its calculations (none: nothing is filled), the device at the index (outside the list: no
    // device fields but its number), in the language given (two-letter code); withZeroRow adds the
    // zero-flow row to the flow tables.
    void FillFields(const CTqsData* data, const CalculationData* calculation, int deviceIndex, const QString& language,
                    int withZeroRow);
    // FillFields with the document's current calculation and device; nothing without a document or
    // a current calculation.
    void FillFromData(const CTqsData* data, const QString& language, int withZeroRow);

    // Where the fixed words of the fields come from (a text id of the calibration program's string
    // table and the language): a program whose table numbers them otherwise sets its own look-up;
    // empty gives the program's own table back.
    using TextSource = std::function<QString(int id, const QString& language)>;
    static void SetTextSource(TextSource source);

    // Breaks the text into lines of about width characters: at the last space within the width
    // (which stays before the line feed), or after width characters when there is none; line feeds
    // of the text end lines too. Trailing white space is removed. A width below 1 wraps nothing.
    static QString WrapText(const QString& text, int width);
    // A substance as the fields name it, whole: its name, the formula in brackets after it and,
    // with a formula, a concentration other than 100 % in the language's number form. The field
    // "SUB_NAME" ("REF_NAME") prints it cut at the width of the protocol's box.
    static QString SubstanceName(const SubstanceData& substance, const QString& language);

private:
    struct Fill;
    void FillHeader(const Fill& fill);
    void FillOrder(const Fill& fill);
    void FillNormFlowReference(const Fill& fill);
    void FillSubstances(const Fill& fill);
    void FillFloat(const Fill& fill);
    void FillFlows(const Fill& fill);
    void FillMessages(const Fill& fill);
    void FillCompressibility(const Fill& fill);
    void FillFlowTable(const Fill& fill, CDoubleFormat& decimals);
    void FillLinearization(const Fill& fill);
    void FillScales(const Fill& fill, CDoubleFormat& decimals);
    // The two flow columns of a calculation's result rows under the names given ("%1" the row).
    void FillFlowColumns(const Fill& fill, const QList<ResultRow>& rows, const QString& substanceName,
                         const QString& referenceName, CDoubleFormat& decimals);
    // Description of a catalogue record, or "*** name ***" for a name typed in by hand.
    QString CatalogueText(const Fill& fill, int id, const QString& name, const char* table, const char* langTable);
    static QString DisplayName(const Fill& fill, const SubstanceData& substance);
    bool HasCurrentOutput(int outputSignalId);

    Tqs32Db* m_programDb;
    CSubstanceDb* m_substanceDb;
    CTraceLogger m_logger;
};
