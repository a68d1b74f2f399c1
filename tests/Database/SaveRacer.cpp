// A bench of the save race: opens the production database of a data-link file and, once its input
// says "go", saves (or loads) orders for the given number of rounds. A saver stores its own order
// (4711 / K-<bench> / 7) again and again, a loader reads the savers' orders in turn, and a bench
// that saves new orders stores a new order each round, its number next to the other benches'
// (order <round * benches + bench> / K-NEW / 7, as benches number new orders one after another).
// Writes one line per failed round, "<round> <result> <error text>", and "done <failures>" at the
// end.
#include "ProductionSample.h"

#include "TqsProductionDb.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 6)
    {
        std::fprintf(stderr, "usage: SaveRacer <data-link file> save|load|new <bench> <savers> <rounds>\n");
        return 2;
    }
    CTqsProductionDb db;
    if (FAILED(db.Open(QString::fromLocal8Bit(argv[1]))))
    {
        std::fprintf(stderr, "%s\n", qPrintable(db.GetErrorText()));
        return 1;
    }
    const std::string mode = argv[2];
    const int bench = std::atoi(argv[3]);
    const int savers = std::atoi(argv[4]);
    const int rounds = std::atoi(argv[5]);
    std::cout << "ready" << std::endl;
    std::string go;
    if (!(std::cin >> go))
        return 1;
    int failures = 0;
    for (int round = 0; round < rounds; ++round)
    {
        CTqsData doc;
        int result = 0;
        if (mode == "new")
        {
            ProductionSample::Fill(doc, 1, 1, 5);
            doc.m_Commission.PaNo = QString::number(100000 + round * savers + bench);
            doc.m_Commission.VkNo = QStringLiteral("K-NEW");
            result = db.SaveOrder(&doc);
        }
        else if (mode == "save")
        {
            ProductionSample::Fill(doc, 2, 2, 10);
            doc.m_Commission.VkNo = QStringLiteral("K-%1").arg(bench);
            doc.m_Commission.Remarks = QStringLiteral("round %1").arg(round);
            result = db.SaveOrder(&doc);
        }
        else
        {
            doc.m_Commission.PaNo = QStringLiteral("4711");
            doc.m_Commission.VkNo = QStringLiteral("K-%1").arg(round % savers);
            doc.m_Commission.PositionNo = 7;
            result = db.LoadOrder(&doc) ? 0 : 1;
        }
        if (result != 0)
        {
            ++failures;
            std::cout << round << ' ' << result << ' ' << qUtf8Printable(db.GetErrorText()) << std::endl;
        }
    }
    std::cout << "done " << failures << std::endl;
    return 0;
}
