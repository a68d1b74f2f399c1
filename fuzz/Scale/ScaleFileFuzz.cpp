// Reads any bytes as a scale definition, builds the marks of a fixed flow table into it, hit-tests
// every object, writes it as a scale file and reads that back, which must succeed. Labels measure no width
// here (no GUI application), which leaves every other step of the build in place.
#include "Scale.h"

#include <QFile>
#include <QTemporaryDir>

#include <tinyxml.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
void Write(const QString& path, const char* data, size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(data, static_cast<qint64>(size));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    static const QString input = dir.filePath(QStringLiteral("fuzz.ska"));
    static const QString output = dir.filePath(QStringLiteral("fuzz.skl"));
    static const bool symbolWritten = [] {
        const char symbol[] = "<scalesymbol>"
                              "<scaleobject type=\"LINE\" x=\"0\" y=\"0\" x2=\"1000\" y2=\"0\" penwidth=\"30\"/>"
                              "<scaleobject type=\"CIRCLE\" x=\"400\" y=\"0\" radius=\"400\" alpha1=\"0\" alpha2=\"360\"/>"
                              "<scaleobject type=\"TEXT\" x=\"-160\" y=\"-90\" width=\"480\" height=\"180\" text=\"CAL\"/>"
                              "</scalesymbol>";
        Write(dir.filePath(QStringLiteral("Pfeil.sym")), symbol, sizeof symbol - 1);
        return true;
    }();
    (void)symbolWritten;
    Write(input, reinterpret_cast<const char*>(data), size);

    CScale scale;
    if (!scale.Load(input, true, QStringLiteral("de")))
        return 0;
    for (int set = 0; set < 2; ++set)
    {
        DynamicDataSet& dataSet = scale.GetDataSet(set);
        for (int p = 0; p <= 10; ++p)
            dataSet.points[p] = ScalePoint{100.0 - 10 * p, dataSet.sktMax - (dataSet.sktMax - dataSet.sktMin) * p / 10};
    }
    scale.BuildDynamicLayers(true, true, nullptr);
    for (int i = 0; i < scale.GetLayerCount(); ++i)
        for (const auto& object : scale.GetLayer(i)->GetObjects())
            object->HitTest(QPoint(object->GetX(), object->GetY()));
    // What Save writes, without its sync to disk (which would take most of the time here).
    TiXmlDocument doc;
    auto root = std::make_unique<TiXmlElement>("scale");
    scale.WriteXml(*root);
    doc.LinkEndChild(root.release());
    TiXmlPrinter printer;
    doc.Accept(&printer);
    Write(output, printer.CStr(), printer.Size());
    CScale back;
    if (!back.Load(output, false, QStringLiteral("de")))
        std::abort();
    return 0;
}
