// Another bench in the middle of writing an order revision: opens the production database of a
// data-link file, begins a transaction and writes the revision's order row (which locks it on a
// server and takes the whole file's write lock on SQLite), says "holding", and keeps the lock until
// a line arrives on its input; then it rolls back and says "released". With "lock" after the key
// it writes the revision's lock row instead, as a bench of the user "schulz" that takes the lock
// (a server then holds the row's key; other benches' locks of it wait). With "holdlock" it writes
// the revision's lock row that is there already (as another program under the lock's user name
// saving the record does): the row's taking again and its release wait.
#include "ProductionTransaction.h"
#include "TqsProductionDb.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string mode = argc == 7 ? argv[6] : "";
    if (argc != 6 && !(argc == 7 && (mode == "lock" || mode == "holdlock")))
    {
        std::fprintf(stderr, "usage: LockHolder <data-link file> <BARC> <KOMN> <POSI> <Revision> [lock | holdlock]\n");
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
        const QVariantList key{QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]), std::atoi(argv[5])};
        const QString sql =
            mode == "lock" ? QStringLiteral("INSERT INTO tqs_record_locks (BARC, KOMN, POSI, Revision, UserName, ComputerName, "
                                            "LockingTime) VALUES (?, ?, ?, ?, 'schulz', 'PC-7', '2024-03-05 06:07:08')")
            : mode == "holdlock"
                ? QStringLiteral("UPDATE tqs_record_locks SET LockingTime=LockingTime WHERE BARC=? AND KOMN=? AND POSI=? AND "
                                 "Revision=?")
                : QStringLiteral("UPDATE tqs_orders SET Remarks=Remarks WHERE BARC=? AND KOMN=? AND POSI=? AND Revision=?");
        if (!transaction.IsActive() || !rs.Open(db.GetSession(), sql, key))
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
