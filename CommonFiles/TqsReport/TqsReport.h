// The report field set of the calibration protocol: a report document that fills the variables
// of the protocol definitions (as "TQS_Calibration_Report.xml" in the folder "Reports") from the
// calibration document. Fields the fill does not set stay in the variable map (loading the
// definition empties it).
//
// Filled so far: the header ("Language", "CALC_NAME", "DATE") and the order and device numbers
// ("PA_NO", "VK_NO", "POS_NO", "SERIAL_NO", "REVISION", "REMARKS", "DEVICE_IDX", "DEVICE_SERIAL").
// The device data, substance, flow table and message fields of the protocol join here.
#pragma once

#include "ReportDocument.h"
#include "TraceLog.h"

#include <QString>

class CTqsData;
struct CalculationData;

class CTqsReport : public CReportDocument
{
public:
    CTqsReport();

    // Fills the fields from the document (none: the header alone), one of its calculations, the
    // device at the index (outside the list: no device fields), in the language given; withZeroRow
    // adds a zero row to the flow table.
    void FillFields(const CTqsData* data, const CalculationData* calculation, int deviceIndex, const QString& language,
                    int withZeroRow);
    // FillFields with the document's current calculation and device; nothing without a document or
    // a current calculation.
    void FillFromData(const CTqsData* data, const QString& language, int withZeroRow);

private:
    CTraceLogger m_logger;
};
