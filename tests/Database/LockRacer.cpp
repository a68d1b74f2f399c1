// A second bench for the record-lock race: opens the production database of a data-link file and,
// for every line "<revision> <start>" read from its input, waits until the monotonic clock reaches
// start (nanoseconds), locks that revision of order 4711 / K-0815 / 7 for its user and writes
// "<revision> <result>". Ends at the end of its input.
#include "TqsProductionDb.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <iostream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: LockRacer <data-link file> <user>\n");
        return 2;
    }
    CTqsProductionDb db;
    if (FAILED(db.Open(QString::fromLocal8Bit(argv[1]))))
    {
        std::fprintf(stderr, "%s\n", qPrintable(db.GetErrorText()));
        return 1;
    }
    const QString user = QString::fromLocal8Bit(argv[2]);
    std::cout << "ready" << std::endl;
    int revision = 0;
    long long start = 0;
    while (std::cin >> revision >> start)
    {
        while (std::chrono::steady_clock::now().time_since_epoch().count() < start)
        {
        }
        TqsOrderKey key{"4711", "K-0815", 7, revision};
        const int result = db.LockRecord(key, user);
        std::cout << key.Revision << ' ' << result << std::endl;
    }
    return 0;
}
