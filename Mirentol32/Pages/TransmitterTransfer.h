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
    bool plainUnitDigits = false;  // for the reference substance's defaults
};

// Carries the current device's values into the document. False (and nothing changed) when the
// document has no current device, no current calculation or no values for that device.
//
// A device without a linearisation table (no SKT series) leaves the scale's marks and rest point
// as they are, and one without flows (no Q series) the flows and result rows: an empty table is
// nothing to take over. heldTable, when given, tells whether the device held an SKT series.
//
// Without the flows (not full) the device's marks go onto the record's flows by their places: a
// table with another number of marks than the scale has flows (a device linearised elsewhere, or
// with fewer points) would put them against other flows, so it leaves the marks and rest point as
// they are too; fitsRecord, when given, tells whether the table fitted.
bool ToDocument(CTqsData& data, const Options& options, bool* heldTable = nullptr, bool* fitsRecord = nullptr);
} // namespace TransmitterTransfer
