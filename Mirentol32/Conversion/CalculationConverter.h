// Converts a finished calculation of the document to a new operating substance. The float stands at
// the same travel (the core's "delta") for every scale mark and every linearisation point whatever
// the fluid; only the flow that lifts it there changes. The converter therefore keeps every stored
// point at its delta and asks the core for the flow under the new substance. The outcome is a new
// calculation appended to the document, the chosen scale data set of every device rewritten for the
// new flows and, on request, every device's linearisation values rewritten.
//
// One converter serves one conversion: the main window's commands construct it, call
// ConvertCalculation and destroy it. The operator is led through four dialogs (new substance, SKT
// series, flow range, division). The outcome goes to the open wizards as a posted registered
// message: "IDC_CONVERSION_WIZARD_CONVERSION_COMPLETE" on success, "MESSAGE_DESTROY_WIZARD" when the
// conversion was abandoned (Abort), and nothing in the document has changed then but the two limit
// overrides the flow range dialog may have switched.
#pragma once

#include "TqsRecords.h"
#include "TraceLog.h"

#include <QList>
#include <QString>

class CMirentol32Dlg;
class CTqsData;

// One point of a conversion table.
struct ConversionPoint
{
    // Flow that lifts the float to Delta under the new substance, in the display unit of the new
    // calculation's flow record; 0 when the core did not give it, -1.0 for "no value" in the
    // results of the interpolations.
    double Flow = 0.0;
    // Float travel of the stored point under the base substance (above 0 for a stored point).
    double Delta = 0.0;
    double Skt = 0.0;
    // Output current of a linearisation point; 0 for scale points.
    double Current = 0.0;

    bool operator==(const ConversionPoint&) const = default;
};
using ConversionPointTable = QList<ConversionPoint>;

class CCalculationConverter
{
public:
    // Registered message names of the outcome.
    static const char* const ConversionCompleteMessage; // "IDC_CONVERSION_WIZARD_CONVERSION_COMPLETE"
    static const char* const DestroyWizardMessage;      // "MESSAGE_DESTROY_WIZARD"

    // The main window whose document, pages and core connection the conversion uses (none: the
    // application's main window).
    explicit CCalculationConverter(CMirentol32Dlg* mainWindow = nullptr);
    ~CCalculationConverter();
    CCalculationConverter(const CCalculationConverter&) = delete;
    CCalculationConverter& operator=(const CCalculationConverter&) = delete;

    // The whole conversion, scale data and/or transmitter values.
    void ConvertCalculation(int convertScale, int convertTransmitter);

    // ---- Steps (each 1 to go on, 0 to stop) ------------------------------------------------------
    // Every device's first scale data set complete; otherwise question 391 decides.
    int CheckScales();
    int GetBaseCalculationIndex() const;
    // The new calculation: a copy of the base with empty results, named and marked as converted.
    int InitNewCalculation();
    int ChooseNewSubstance();
    // Which SKT series is converted; asked only when every device has a usable second one.
    int ChooseScaleDataIdx();
    // The point tables of the stored scale and linearisation points with their new flows.
    void ConvertLinearization();
    // The base range's deltas under the new substance: the new q max and q min.
    int CalculateNewFlowRange();
    int AdjustFlowRange();
    int ChooseNewScale();
    // The rows of the new results for a division (1 ten-part, 2 and up a series of the division
    // list): 1 when the key gave flows, 0 (nothing changed) when it gave none.
    int ApplyNewScale(int scaleType);
    void MarkBaseCalculation();
    void ConvertScaleData(int scaleDataIndex);
    void ConvertTransmitterData();
    void StoreNewCalculation();
    // Discards the new calculation and lets the open wizards close.
    void Abort();

    // ---- Core access (the device is always the document's DeviceDataId) --------------------------
    int SetCoreInputs(int fromBase);
    int GetDelta(double normFlow, double* delta, int* code);
    int GetFlow(double delta, double* normFlow, int* code);
    int GetDeltaAndAlpha(double normFlow, ResultRow* row, int* code);
    // The core's error text of a code in the program's language.
    static QString CoreErrorText(int code);

    // ---- Point tables ---------------------------------------------------------------------------
    void ClearPointTables();
    ConversionPoint InterpolateAtDelta(double delta, const ConversionPointTable& table);
    ConversionPoint InterpolateAtNormFlow(double normFlow, const ConversionPointTable& table) const;
    // Scale value and current at a flow: the line through the neighbouring points, or through the
    // two nearest points beyond the table's ends; Flow -1.0 when the table cannot tell.
    static ConversionPoint InterpolateAtFlow(double flow, const ConversionPointTable& table);
    // The flows of a division of the range, largest first; none for a key without a series.
    static QList<double> DivisionFlows(int scaleType, double maxFlow, double minFlow);

    // The index of a linearisation value's row when its name holds the series key at position 1
    // or later ("TavorDX.Linearization.Q_07" and "Linearization.Q_" give 7), else -1.
    static int SeriesRow(const QString& name, const QString& key);

    CTqsData* Document() const { return m_pData; }
    CMirentol32Dlg* MainWindow() const { return m_pMainWindow; }

    int m_convertScale = 0;
    int m_convertTransmitter = 0;
    int m_scaleDataIndex = 0;
    int m_baseIndex = -1;
    CalculationData m_newCalculation;
    QList<ConversionPointTable> m_scalePoints;
    QList<ConversionPointTable> m_linearizationPoints;

private:
    QString Text(int id) const;
    uint32_t MessageBox(const QString& text, int kindId, uint32_t style) const;
    CalculationData* BaseCalculation();
    // CalculateSingleFlow in a mode ("flow" or "delta") and the named results after it.
    int QueryCore(const char* mode, double value, const QList<QPair<const char*, double*>>& doubles, int* code);

    CTraceLogger m_logger;
    CMirentol32Dlg* m_pMainWindow = nullptr;
    CTqsData* m_pData = nullptr;
};
