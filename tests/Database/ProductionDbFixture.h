// A production database on a fresh test database of each engine: opened through the test's
// data-link file, with the schema's tables created.
#pragma once

#include "DbTestFixture.h"
#include "TqsData.h"
#include "TqsProductionDb.h"

#include <memory>

class ProductionDbFixture : public DbTest::DbTestFixture
{
protected:
    void SetUp() override
    {
        DbTestFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_db = std::make_unique<CTqsProductionDb>();
        ASSERT_TRUE(SUCCEEDED(m_db->Open(DataLinkFile()))) << qPrintable(m_db->GetErrorText());
        if (m_createTables)
        {
            ASSERT_TRUE(m_db->CreateTables());
        }
    }
    void TearDown() override
    {
        m_db.reset();
        DbTestFixture::TearDown();
    }

    CTqsProductionDb& Db() { return *m_db; }
    // The number of rows a query counts (first column of the first row); -1 when it fails.
    int Count(const QString& sql, const QVariantList& params = {})
    {
        CDynamicRecordSetOleDb rs;
        if (!rs.Open(Session(), sql, params) || !rs.MoveNext())
            return -1;
        return rs.GetLong(1);
    }
    // A trigger "fail_<table>_<event>" that makes statements on the table fail (event "INSERT" or
    // "DELETE") when the condition on the row (NEW.x or OLD.x) holds.
    bool FailingTrigger(const QString& table, const QString& event, const QString& condition)
    {
        const QString name = QStringLiteral("fail_%1_%2").arg(table, event.toLower());
        if (GetEngine() == DbTest::Engine::SQLite)
            return Exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 WHEN %4 BEGIN SELECT RAISE(ABORT, 'injected failure'); END")
                            .arg(name, event, table, condition));
        return Exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW BEGIN IF %4 THEN "
                                   "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected failure'; END IF; END")
                        .arg(name, event, table, condition));
    }

    bool m_createTables = true;
    std::unique_ptr<CTqsProductionDb> m_db;
};
