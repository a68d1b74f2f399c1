// Writes the empty production database that a new bench starts with: an SQLite file with every
// table of the production database, created by the production database's own table creation (so
// the schema exists once, in its resource). Usage: MakeProductionDb <file>. The file is made under a
// temporary name and renamed into place; exit code 0 when it was made.
#include "TqsProductionDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // One file name; an option ("--help") is no file to make.
    if (argc != 2 || argv[1][0] == '-')
    {
        std::fprintf(stderr, "usage: MakeProductionDb <file>\n");
        return 2;
    }
    const QString target = QFileInfo(QFile::decodeName(argv[1])).absoluteFilePath();
    const QString temporary = target + QStringLiteral(".tmp");
    const QString link = target + QStringLiteral(".tmp.udl");
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(temporary);

    bool made = false;
    {
        QFile database(temporary);
        QFile dataLink(link);
        if (database.open(QIODevice::WriteOnly) && dataLink.open(QIODevice::WriteOnly))
        {
            database.close();
            dataLink.write("[oledb]\n; Everything after this line is an OLE DB initstring\nProvider=SQLite;Data Source=\"" +
                           QFile::encodeName(temporary) + "\"\n");
            dataLink.close();
            CTqsProductionDb db;
            if (SUCCEEDED(db.Open(link)))
                made = db.CreateTables() && db.CheckTables();
            else
                std::fprintf(stderr, "%s\n", qPrintable(db.GetErrorText()));
            db.Close();
        }
    }
    QFile::remove(link);
    if (made)
    {
        QFile::remove(target);
        made = QFile::rename(temporary, target);
    }
    if (!made)
    {
        QFile::remove(temporary);
        std::fprintf(stderr, "MakeProductionDb: %s could not be made\n", argv[1]);
        return 1;
    }
    return 0;
}
