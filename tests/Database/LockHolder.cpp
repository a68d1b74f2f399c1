// Another bench in the middle of writing an order revision: opens the production database of a
// data-link file, begins a transaction and writes the revision's order row (which locks it on a
// server and takes the whole file's write lock on SQLite), says "holding", and keeps the lock until
// a line arrives on its input; then it rolls back and says "released".
#include "ProductionTransaction.h"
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
        std::fprintf(stderr, "usage: LockHolder <data-link file> <BARC> <KOMN> <POSI> <Revision>\n");
        return 2;
    }
    CTqsProductionDb db;
    if (FAILED(db.Open(QString::fromLocal8Bit(argv[1]))))
    {
        std::fprintf(stderr, "%s\n", qPrintable(db.GetErrorText()));
        return 1;
    }
    CTraceLogger logger;
    {
        CProductionTransaction transaction(db.GetSession(), logger);
        CDynamicRecordSetOleDb rs;
        if (!transaction.IsActive() ||
            !rs.Open(db.GetSession(), QStringLiteral("UPDATE tqs_orders SET Remarks=Remarks WHERE BARC=? AND KOMN=? AND POSI=? AND Revision=?"),
                     {QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]), std::atoi(argv[5])}))
        {
            std::fprintf(stderr, "cannot hold the revision: %s %s\n", qPrintable(transaction.ErrorText()), qPrintable(rs.GetErrorText()));
            return 1;
        }
        std::cout << "holding" << std::endl;
        std::string line;
        std::getline(std::cin, line);
    }
    std::cout << "released" << std::endl;
    return 0;
}
