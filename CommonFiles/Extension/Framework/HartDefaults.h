// What the device modules' production and host defaults share: the sender of named values (one
// synchronous message per value to the window that stores them in the current device), the
// rows of the linearisation table that the defaults fill (scale values packed with the rest point,
// currents of the flow points, and the flow points themselves) and the whole pass of the
// flow-meter transmitters that differ only in a few choices.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class CHartCommandHolder;
class CTqsData;
class CUnitTableReader;
struct CalculationData;
struct DeviceEntry;

// Sends the named values "<model>.<group>.<name>" through a page's holder; counts what it sent.
//
// A value the document cannot give is not sent: the document keeps what the device gave for it,
// the page shows it unchanged, and no write carries it. An empty text (a tag, a serial number, an
// order number the document lacks) is left so without a word; a choice the document does not
// hold (a catalogue entry of the device selection nobody chose) is withheld and kept for the
// operator's note (CHartDeviceModule::TellNotTransferred). So is a value the calculation did not
// give (a density or viscosity of 0, an I/O conversion factor without a norm density, a flow point
// without its factor): a 0 there is no number of the physics, and the device keeps its own.
struct HartDefaultRow;

class CNamedValueEmitter
{
public:
    CNamedValueEmitter(const CHartCommandHolder* holder, QString model);

    // The value under model, group and name.
    void Send(const QString& group, const QString& name, const QString& value);
    // A number as decimal integer.
    void Send(const QString& group, const QString& name, int value);
    // The value under the whole key.
    void SendKey(const QString& key, const QString& value, int tqsId = -1);
    // The value when it is not empty; an empty one is not sent.
    void SendGiven(const QString& group, const QString& name, const QString& value);
    // A choice the document does not hold: nothing is sent, the key is kept.
    void Withhold(const QString& group, const QString& name);
    void WithholdKey(const QString& key);
    // A value the calculation did not give: nothing is sent, the key is kept.
    void NotCalculated(const QString& group, const QString& name);
    // A number of the calculation as text: sent, or kept as not calculated when it is 0 (a 0
    // there is none the calculation gave).
    void SendCalculated(const QString& group, const QString& name, double value, const QString& text);
    // A table row under "<column>_nn": sent, or kept as not calculated.
    void SendRow(const QString& group, const char* column, const HartDefaultRow& row);
    QString Key(const QString& group, const QString& name) const;
    const QString& Model() const { return m_model; }
    int GetSentCount() const { return m_sent; }
    // The keys withheld, in order.
    const QStringList& GetWithheld() const { return m_withheld; }
    // The keys of values the calculation did not give, in order.
    const QStringList& GetNotCalculated() const { return m_notCalculated; }

private:
    const CHartCommandHolder* m_holder;
    QString m_model;
    int m_sent = 0;
    QStringList m_withheld;
    QStringList m_notCalculated;
};

// Whether a catalogue id of the document's device selection names a choice: the catalogues
// number their entries from 1, so 0 (a new document, a selection handed over without that part)
// and -1 (no entry marked in a list) name none.
constexpr bool IsChosenCatalogueId(int id) { return id > 0; }

// The order and position of a device as the defaults send them ("<PA number>.<device, 3 digits>",
// CTqsData::GetDeviceCommissionNo); empty when the document has no PA number (none, or a new
// document's "0").
QString HartDefaultOrderPosition(const CTqsData& data, int deviceIndex);

// One send of a table row: the row index and its text.
struct HartDefaultRow
{
    int index = 0;
    QString text;
    // False for a value the calculation did not give (text empty): it is not sent.
    bool calculated = true;
    bool operator==(const HartDefaultRow&) const = default;
};

// Number of rows of the linearisation tables.
constexpr int HartDefaultRowCount = 13;

// The text of a number in the defaults ("%d"-like for whole numbers, a point as separator).
QString HartDefaultNumber(double value, int digits = -1);

// The scale values (0 marks an unused place) followed by the rest point, packed from row 0
// upwards; the rows behind them empty. Every row is sent once in order; a value that moves to a
// lower row is sent there first.
std::vector<HartDefaultRow> PackScaleRows(const QList<double>& scaleValues, const QString& restPoint,
                                          int rows = HartDefaultRowCount);
// The currents of the flow points: rows 0 to pointCount take value(i), the others are empty.
std::vector<HartDefaultRow> CurrentRows(int pointCount, const std::function<QString(int)>& value,
                                        int rows = HartDefaultRowCount);
// The flow points: below the count each point (with a factor, point 0 is the maximum and the
// others are divided by the factor, 5 significant digits), at the count "0", behind it empty.
// Without a maximum (0: none calculated, or none the transmitter's unit can take, with a factor of
// 0) no row up to the count is one the calculation gave: not calculated.
std::vector<HartDefaultRow> FlowPointRows(const QList<double>& points, double maximum, bool withFactor, double factor,
                                          int rows = HartDefaultRowCount);

// The name of a table row's value: column and two-digit row ("Q_07").
QString HartDefaultRowName(const char* column, int row);
// The scale values of the device's first scale packed with its rest point ("_RP1_SKT_").
std::vector<HartDefaultRow> DeviceScaleRows(const DeviceEntry& device);
// The currents of the flow points as last loaded or saved (the snapshot), never computed: the
// table of the model ("<model>.Linearization."), else the working copy's ("TEMP.Linearization."),
// read from that one place. A current goes only against the flow it was measured at
// (LinearizationSeries::ReadTableCurrents, in the unit the table stores, read with the unit
// tables): a row of the calculation that no stored row stands at stays empty, the rest point's
// current goes to the row after the calculation's where a row of its table counts.
std::vector<HartDefaultRow> StoredCurrentRows(const DeviceEntry& device, const QString& model,
                                              const CalculationData& calculation, CUnitTableReader* units);

// The transmitter's indices of the operating fluid's references, sent with the process conditions
// and again with the linearisation.
struct FlowMeterReferences
{
    int pressure = -1;
    int density = -1;
    int flowType = -1;
    int flowVolume = -1;
};

// The choices in which the flow-meter transmitters' production defaults differ; the pass itself is
// CHartDeviceModule::LoadFlowMeterDefaults.
struct FlowMeterDefaults
{
    // First part of every key ("<model>.<group>.<name>"), also the unit column of the conversions.
    QString model;
    // "Device.SerialNo": the order and position of the device (else its lifetime serial number).
    bool serialFromOrder = false;
    // "Device.TypeCode": the device type's description and the indicator's (else the type's alone).
    bool typeCodeWithIndicator = true;
    // "PocessConditions.Message": "P/A: " with order and position (else "S/N: " with the lifetime
    // serial number, and nothing at all without one).
    bool messageWithOrder = true;
    // "Linearization.SKT_nn": the scale values packed with the rest point.
    bool scaleRows = true;
    // The transmitter's HART tag takes this many characters of the order's tag number, its
    // descriptor the rest.
    int tagLength = 8;
};
