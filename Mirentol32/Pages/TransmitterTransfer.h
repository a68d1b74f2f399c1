// The values read from the transmitter into the calibration document: order and device number,
// device selection, operating substance, flow, result rows, tag number and scale data (the full
// transfer), or only the scale positions and the reference point "_RP1_SKT_".
//
// The values are those of the device that is current when the transfer begins, read from a copy
// of its list: a serial number or an order message that names another device of the document
// makes that device the target of every later write, but never the source of later values.
#pragma once

#include <QString>

class CSession;
class CTqsData;
class CUnitTableReader;

namespace TransmitterTransfer
{
// The model whose values the transfer reads, from the module's device type: the text after its
// last "-" (none when the only "-" is the first character), without "_DEBUG", up to the first
// blank ("TRANSMITTER-HART-TavorDX HART 7" gives "TavorDX"). The partner edition reads its own
// model names as the maker's ("KelvoBX" as "TavorBX", "KelvoB" as "TavorB").
QString DocumentModel(const QString& deviceType, bool partnerEdition);

struct Options
{
    QString model;   // values of other models are skipped; empty: every value is read
    bool full = false; // false: only the scale positions and "_RP1_SKT_"
    CSession* programDb = nullptr; // for the indicator's scale definition; none: left alone
    // The unit tables: the unit the device's table stores its flows in, the unit a full transfer
    // takes for the maximum. None: a table's flows are in no known unit and pair with no flow.
    CUnitTableReader* units = nullptr;
    bool plainUnitDigits = false;  // for the reference substance's defaults
};

// Carries the current device's values into the document. False (and nothing changed) when the
// document has no current device, no current calculation or no values for that device.
//
// A device without a linearisation table (no SKT series) leaves the scale's marks and rest point
// as they are, and one without flows (no Q series) the flows and result rows: an empty table is
// nothing to take over. heldTable, when given, tells whether the device held an SKT series.
//
// Without the flows (not full) the device's marks go onto the record's flows they were measured at:
// a row of the device's table, read in the unit the table stores, gives its mark to the row of the
// calculation with the same flow, wherever it stands, and the table's rest point gives the rest
// point. A table with a row at a flow the record does not have (a device linearised elsewhere, at
// another range) fits the record nowhere: it leaves the marks and rest point as they are, and so
// does a table without flows whose marks are not as many as the scale's; fitsRecord, when given,
// tells whether the table fitted. A table written shorter, or with a row left out, gives the marks
// of its rows; the others stay.
bool ToDocument(CTqsData& data, const Options& options, bool* heldTable = nullptr, bool* fitsRecord = nullptr);
} // namespace TransmitterTransfer
