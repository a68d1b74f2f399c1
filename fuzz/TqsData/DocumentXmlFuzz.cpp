// Reads any bytes as a calibration document file. A file that is refused must leave the document in
// memory as it was; a file that is read must come back unchanged through a save and a second read.
#include "TqsData.h"
#include "TqsDataXml.h"

#include <cstdint>
#include <cstdlib>

namespace
{
// The document in memory before each read: one calculation, one device.
void FillBefore(CTqsData& doc)
{
    doc.Reset(false);
    CalculationData c;
    SetWaterDefaults(&c, 0, false);
    SetAirDefaults(&c, 1, false);
    c.Name = "vorher";
    doc.m_CurrentCalculation = doc.AddCalculation(&c);
    DeviceEntry d;
    d.TagNo = "FT-1";
    d.Transmitter.SetString("TavorDX.Device.SerialNo", "S1");
    doc.AddDevice(&d);
    doc.m_Commission.Remarks = "vorher";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CTqsData before;
    static bool filled = false;
    if (!filled)
    {
        FillBefore(before);
        filled = true;
    }
    CTqsData doc;
    FillBefore(doc);
    QString error;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (CTqsDataXml::Read(input, doc, error) != CTqsDataXml::ReadResult::Read)
    {
        if (error.isEmpty() || !doc.HasSameContent(before))
            std::abort();
        return 0;
    }
    // The first read may normalise (memory-only transmitter values, empty scale property items);
    // from then on the content is stable.
    CTqsData second;
    if (CTqsDataXml::Read(CTqsDataXml::Write(doc, false), second, error) != CTqsDataXml::ReadResult::Read)
        std::abort();
    CTqsData third;
    if (CTqsDataXml::Read(CTqsDataXml::Write(second, false), third, error) != CTqsDataXml::ReadResult::Read ||
        !third.HasSameContent(second))
        std::abort();
    return 0;
}
