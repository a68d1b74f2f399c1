// Report definitions shared by the report tests.
#pragma once

#include <QByteArray>
#include <QFile>

namespace ReportFixture
{
// One portrait page with texts, an HTML text, lines, rectangles and a multipage table of 10 rows a
// page, then a landscape page; two fonts (resources/Protocol.xml, also the program's data resource
// 500).
inline QByteArray Protocol()
{
    QFile file(QStringLiteral(":/ReportTests/data/500"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Five pages, each with the text "SeiteN".
inline QByteArray FivePages()
{
    QByteArray xml = "<report>";
    for (int i = 1; i <= 5; ++i)
        xml += "<page><text x=\"100\" y=\"100\" width=\"800\" height=\"100\">Seite" + QByteArray::number(i) +
               "</text></page>";
    return xml + "</report>";
}
} // namespace ReportFixture
