// The record set on both engines: moves, the conversion rules, binding, the dialect, errors.
#include "DbTestFixture.h"

#include "DynamicRecordSetOleDb.h"

#include <gtest/gtest.h>

#include <cmath>

using DbTest::DbTestFixture;

namespace
{
// One table, conv, with a column for each kind of value these tests convert. Row and Select use
// ASSERT inside void functions, so a failure there is recorded and leaves the helper, but the
// calling test runs on.
class RecordSet : public DbTestFixture
{
protected:
    void SetUp() override
    {
        DbTestFixture::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone; without this
        // check the CREATE TABLE would go to a session that was never opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The order counts: Row fills the columns after id in this order, and
        // ColumnTypesFollowTheDeclarations checks SELECT * by position.
        ASSERT_TRUE(Exec("CREATE TABLE [conv] ([id] INTEGER, [i] INTEGER, [d] DOUBLE, [t] VARCHAR(50), [b] BOOLEAN, "
                         "[m] BLOB, [dt] DATETIME, [u] INT UNSIGNED, [big] BIGINT)"));
    }

    // Inserts one row: id and the values of the other columns (missing ones stay NULL).
    void Row(int id, const QVariantList& values)
    {
        // Stands in the order of the values, so at most eight may be given. Row(2, {QVariant(),
        // 2.5}) builds INSERT INTO [conv] ([id], [d]) VALUES (?, ?) with 2 and 2.5 bound.
        static const char* const columns[] = {"i", "d", "t", "b", "m", "dt", "u", "big"};
        QString names = "[id]";
        QString marks = "?";
        QVariantList params{id};
        for (int k = 0; k < values.size(); ++k)
        {
            if (!values[k].isValid())
                continue;
            names += QString(", [%1]").arg(columns[k]);
            marks += ", ?";
            params << values[k];
        }
        ASSERT_TRUE(Exec(QString("INSERT INTO [conv] (%1) VALUES (%2)").arg(names, marks), params));
    }

    // Opens "SELECT <columns> FROM conv WHERE id=<id>" and moves to the row.
    void Select(CDynamicRecordSetOleDb& rs, const QString& columns, int id)
    {
        // Only the id is bound; columns goes into the statement as text. Ordinals used afterwards
        // count within this list, not within the table.
        ASSERT_TRUE(rs.Open(Session(), QString("SELECT %1 FROM [conv] WHERE [id]=?").arg(columns), {id})) << rs.GetErrorText().toStdString();
        ASSERT_TRUE(rs.MoveNext()) << columns.toStdString();
    }
};

TEST_P(RecordSet, ColumnTypesFollowTheDeclarations)
{
    Row(1, {1, 1.5, "x", true, QByteArray("z"), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), 7, 8});
    CDynamicRecordSetOleDb prepared;
    Select(prepared, "*", 1);
    CDynamicRecordSetOleDb plain; // without values to bind (MariaDB's text protocol)
    ASSERT_TRUE(plain.Open(Session(), "SELECT * FROM [conv]"));
    const struct
    {
        const char* name;
        DBTYPE type;
    } expected[] = {{"id", DBTYPE_I4}, {"i", DBTYPE_I4},       {"d", DBTYPE_R8},    {"t", DBTYPE_WSTR},  {"b", DBTYPE_BOOL},
                    {"m", DBTYPE_IUNKNOWN}, {"dt", DBTYPE_DATE}, {"u", DBTYPE_UI4}, {"big", DBTYPE_I8}};
    for (CDynamicRecordSetOleDb* rs : {&prepared, &plain})
    {
        ASSERT_EQ(rs->GetColumnCount(), 9);
        for (int k = 0; k < 9; ++k)
        {
            DBTYPE type = 0;
            ASSERT_TRUE(rs->GetColumnType(k + 1, &type));
            EXPECT_EQ(type, expected[k].type) << expected[k].name;
            EXPECT_EQ(rs->GetColumnName(k + 1).toStdString(), expected[k].name);
            DBORDINAL ordinal = 0;
            EXPECT_TRUE(rs->GetOrdinal(expected[k].name, &ordinal));
            EXPECT_EQ(ordinal, k + 1);
        }
    }
    CDynamicRecordSetOleDb& rs = plain;
    DBTYPE type = 0;
    EXPECT_FALSE(rs.GetColumnType(0, &type));
    EXPECT_FALSE(rs.GetColumnType(10, &type));
    EXPECT_TRUE(rs.GetColumnName(10).isEmpty());
}

TEST_P(RecordSet, ConversionRules)
{
    // Rows 1 and 2 hold the same memo "Abc" in two forms, as six bytes of UTF-16 and as three
    // 8-bit characters. The byte count is given because the UTF-16 form contains zeros, at which a
    // plain literal would end.
    Row(1, {-7, 2.9, "12abc", -1, QByteArray("\x41\x00\x62\x00\x63\x00", 6), QVariant(), 4294967295u});
    Row(2, {QVariant(), -2.9, "2.5", 1, QByteArray("Abc")});
    Row(3, {QVariant(), 1.5, " -3.5e2xyz", 0, QByteArray()});
    CDynamicRecordSetOleDb rs;

    Select(rs, "[i], [d], [t], [b], [m], [u]", 1);
    EXPECT_EQ(rs.GetLong(1), -7);
    EXPECT_EQ(rs.GetLong(2), 2);           // a double truncates toward zero
    EXPECT_EQ(rs.GetLong(3), 12);          // the leading integer of a text
    EXPECT_EQ(rs.GetLong(3, 0), 0);        // ... only with the convert flag
    EXPECT_EQ(rs.GetBool(4), 1);           // a stored -1 is true
    EXPECT_EQ(rs.GetLong(4), 0);           // a boolean is no number
    EXPECT_EQ(rs.GetString(5), "Abc");     // UTF-16 memo
    // The bits of 4294967295 read as a signed 32-bit number are -1; GetDouble keeps the unsigned
    // value.
    EXPECT_EQ(rs.GetString(6), "-1");      // 4294967295 as "%d"
    EXPECT_EQ(rs.GetDouble(6), 4294967295.0);
    // 2.9 is cut to 2 and handed on as such, so callers should test for nonzero and not compare
    // with 1.
    EXPECT_EQ(rs.GetBool(2), 2);           // a double as truth value, truncated
    EXPECT_EQ(rs.GetBool(2, 0), 0);
    EXPECT_EQ(rs.GetLongByName("i"), -7);
    EXPECT_EQ(rs.GetStringByName("I"), ""); // names compare exactly
    EXPECT_EQ(rs.GetLong(7), 0);            // out of range
    EXPECT_EQ(rs.GetString(0), "");

    Select(rs, "[i], [d], [t], [b], [m]", 2);
    EXPECT_EQ(rs.GetLong(2), -2);
    EXPECT_DOUBLE_EQ(rs.GetDouble(3), 2.5);
    EXPECT_EQ(rs.GetDouble(3, 0), 0.0);
    EXPECT_EQ(rs.GetBool(4), 1);           // the engines' own TRUE (1) is true as well
    EXPECT_EQ(rs.GetString(5), "Abc");     // 8-bit memo
    // [i] was left out of row 2 and is NULL. The getters do not tell that from a stored 0;
    // GetStatus does.
    EXPECT_EQ(rs.GetLong(1), 0);           // NULL reads as the cleared value
    EXPECT_EQ(rs.GetString(1), "0");

    Select(rs, "[d], [t], [m], [b]", 3);
    EXPECT_EQ(rs.GetBool(4), 0);           // only 0 is false
    EXPECT_EQ(rs.GetString(1), "1.500000");
    EXPECT_EQ(rs.GetString(1, 0), "");
    // The same text " -3.5e2xyz" gives -350 as a double, since the exponent counts, but -3 as an
    // integer, whose reading ends at the point. Both skip the leading blank and ignore the letters
    // behind.
    EXPECT_DOUBLE_EQ(rs.GetDouble(2), -350.0);
    EXPECT_EQ(rs.GetLong(2), -3);
    EXPECT_EQ(rs.GetString(3), "");
    QByteArray bytes("old");
    EXPECT_TRUE(rs.GetBinary(3, bytes));
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_FALSE(rs.GetBinary(2, bytes)); // only long binary columns
}

TEST_P(RecordSet, ValuesFromOutsideAreBoundNotSqlText)
{
    // Holds pieces that mean something in SQL or to the dialect: both kinds of quote, a statement
    // end, a comment, brackets, TRUE and backslashes. It must come back unchanged, and conv must
    // still be there.
    const QString hostile = "O'Brien\"); DROP TABLE [conv]; -- [x] TRUE \\' \\";
    const QByteArray blob("\0\1\2\xff'\"", 6);
    const QDateTime when(QDate(2031, 12, 31), QTime(23, 59, 58));
    Row(1, {42, 0.1, hostile, true, blob, when});
    CDynamicRecordSetOleDb rs;
    ASSERT_TRUE(rs.Open(Session(), "SELECT [t], [m], [dt], [b] FROM [conv] WHERE [t]=? AND [b]=TRUE", {hostile}));
    ASSERT_TRUE(rs.MoveNext());
    EXPECT_EQ(rs.GetString(1), hostile);
    QByteArray back;
    EXPECT_TRUE(rs.GetBinary(2, back));
    EXPECT_EQ(back, blob);
    EXPECT_EQ(rs.GetDateTime(3), when);
    EXPECT_EQ(rs.GetDateTimeByName("dt"), when);
    EXPECT_EQ(rs.GetBool(4), 1);
    EXPECT_FALSE(rs.MoveNext());
    // QuoteSqlText is for texts the code composes itself.
    EXPECT_EQ(QuoteSqlText("it's 'x'"), "it''s ''x''");
    EXPECT_EQ(QuoteSqlText("plain"), "plain");
    // The same text as a literal must find the one row, which shows that its backslashes survive
    // this way too, not just its quotes.
    ASSERT_TRUE(rs.Open(Session(), QString("SELECT COUNT(*) FROM [conv] WHERE [t]='%1'").arg(QuoteSqlText(hostile))));
    ASSERT_TRUE(rs.MoveNext());
    EXPECT_EQ(rs.GetLong(1), 1);
}

TEST_P(RecordSet, DateTimes)
{
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 59));
    Row(1, {QVariant(), QVariant(), "2024-02-29 23:59:59", QVariant(), QVariant(), when});
    Row(2, {QVariant(), QVariant(), "kein Datum"});
    CDynamicRecordSetOleDb rs;
    Select(rs, "[dt], [t]", 1);
    EXPECT_EQ(rs.GetDateTime(1), when);
    EXPECT_FALSE(rs.GetDateTime(2).isValid()) << "a text column holds no date-time, even one that looks like it";
    EXPECT_EQ(rs.GetString(1), "");     // a date-time is no text
    Select(rs, "[dt], [t]", 2);
    EXPECT_EQ(rs.GetDateTime(1), QDateTime(QDate(1899, 12, 30), QTime(0, 0))); // NULL: the cleared date
    EXPECT_FALSE(rs.GetDateTime(2).isValid());
    if (GetEngine() == DbTest::Engine::SQLite)
    {
        // SQLite can hold the Jet form of a date: an OLE automation date number.
        ASSERT_TRUE(Exec("UPDATE [conv] SET [dt]=? WHERE [id]=2", {45351.75}));
        // 45351 days after 1899-12-30 is 2024-02-29, and .75 of a day is 18:00.
        Select(rs, "[dt]", 2);
        EXPECT_EQ(rs.GetDateTime(1), QDateTime(QDate(2024, 2, 29), QTime(18, 0)));
        ASSERT_TRUE(Exec("UPDATE [conv] SET [dt]=? WHERE [id]=2", {-1.25}));
        Select(rs, "[dt]", 2);
        // Before day zero the fraction still counts forward from midnight: -1.25 is day -1,
        // 1899-12-29, plus a quarter of a day, 06:00, and not one and a quarter days back.
        EXPECT_EQ(rs.GetDateTime(1), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    }
}

// The cursor has two places without a row, before the first and after the last, and this walks
// into and out of both. There the getters give cleared values.
TEST_P(RecordSet, MovesAndClearedValues)
{
    CDynamicRecordSetOleDb rs;
    // An empty result: MoveNext is false at once, MoveFirst succeeds, getters give cleared values.
    ASSERT_TRUE(rs.Open(Session(), "SELECT [i], [d], [t], [dt] FROM [conv]"));
    EXPECT_FALSE(rs.MoveNext());
    // A success code, so FAILED(m_hr) cannot tell the end; the false result of MoveNext does.
    EXPECT_EQ(rs.m_hr, DB_S_ENDOFROWSET);
    EXPECT_TRUE(rs.MoveFirst());
    EXPECT_EQ(rs.GetLong(1), 0);
    EXPECT_EQ(rs.GetDouble(2), 0.0);
    EXPECT_EQ(rs.GetString(3), "");
    EXPECT_EQ(rs.GetDateTime(4), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    EXPECT_TRUE(rs.MoveLast());
    rs.Close();
    EXPECT_TRUE(rs.m_strSQL.isEmpty());
    EXPECT_EQ(rs.m_hr, 0);

    for (int id = 1; id <= 4; ++id)
        Row(id, {id * 10});
    ASSERT_TRUE(rs.Open(Session(), "SELECT [i] FROM [conv] ORDER BY [id]"));
    EXPECT_EQ(rs.m_strSQL, "SELECT [i] FROM [conv] ORDER BY [id]");
    QList<int> seen;
    while (rs.MoveNext())
        seen << rs.GetLong(1);
    EXPECT_EQ(seen, (QList<int>{10, 20, 30, 40}));
    EXPECT_EQ(rs.GetLong(1), 0); // after the last row
    ASSERT_TRUE(rs.MoveFirst());
    EXPECT_EQ(rs.GetLong(1), 10);
    ASSERT_TRUE(rs.MoveNext());
    EXPECT_EQ(rs.GetLong(1), 20);
    ASSERT_TRUE(rs.MovePrev());
    EXPECT_EQ(rs.GetLong(1), 10);
    // Unlike MoveNext at the end, this returns true; m_hr is what shows that no row is current.
    EXPECT_TRUE(rs.MovePrev()); // before the first row: success without a row
    EXPECT_EQ(rs.m_hr, DB_S_ENDOFROWSET);
    EXPECT_EQ(rs.GetLong(1), 0);
    ASSERT_TRUE(rs.MoveNext());
    EXPECT_EQ(rs.GetLong(1), 10);
    ASSERT_TRUE(rs.MoveLast());
    EXPECT_EQ(rs.GetLong(1), 40);
    ASSERT_TRUE(rs.MovePrev());
    EXPECT_EQ(rs.GetLong(1), 30);
    ASSERT_TRUE(rs.MoveNext());
    EXPECT_FALSE(rs.MoveNext());
    ASSERT_TRUE(rs.MovePrev()); // from after the end back to the last row
    EXPECT_EQ(rs.GetLong(1), 40);
}

// The setters change the values held for the current row, not the database. Here i goes from 5 to
// 99 and reads back as 99, the move to row 2 shows 6, and a new SELECT gives 5 for row 1 again.
TEST_P(RecordSet, SettersChangeTheCurrentRowOnly)
{
    Row(1, {5, 1.0, "t", 0});
    Row(2, {6});
    CDynamicRecordSetOleDb rs;
    ASSERT_TRUE(rs.Open(Session(), "SELECT [i], [d], [t], [b], [m], [dt] FROM [conv] ORDER BY [id]"));
    ASSERT_TRUE(rs.MoveNext());
    EXPECT_TRUE(rs.SetLong(1, 99));
    EXPECT_TRUE(rs.SetDoubleByName("d", 2.25));
    EXPECT_TRUE(rs.SetString(3, "neu"));
    EXPECT_TRUE(rs.SetBool(4, 1));
    EXPECT_TRUE(rs.SetString(5, "Abc"));
    const QDateTime when(QDate(2020, 5, 6), QTime(7, 8, 9));
    EXPECT_TRUE(rs.SetDateTime(6, when));
    EXPECT_EQ(rs.GetLong(1), 99);
    EXPECT_EQ(rs.GetDouble(2), 2.25);
    EXPECT_EQ(rs.GetString(3), "neu");
    EXPECT_EQ(rs.GetBool(4), 1);
    EXPECT_EQ(rs.GetString(5), "Abc");
    QByteArray bytes;
    EXPECT_TRUE(rs.GetBinary(5, bytes));
    // SetString stores text in a long binary column as UTF-16 LE, two bytes for each of these
    // characters, so three characters make six bytes.
    EXPECT_EQ(bytes, QByteArray("A\0b\0c\0", 6));
    EXPECT_EQ(rs.GetDateTime(6), when);
    // Types that do not take the value, unknown columns.
    EXPECT_FALSE(rs.SetLong(3, 1));
    // The value must fit the column's type: even a whole number given as a double is refused by
    // the integer column.
    EXPECT_FALSE(rs.SetDouble(1, 1.0));
    EXPECT_FALSE(rs.SetBinary(3, "x"));
    EXPECT_FALSE(rs.SetDateTime(1, when));
    EXPECT_FALSE(rs.SetLongByName("nope", 1));
    EXPECT_FALSE(rs.SetLong(7, 1));
    // The next row shows the database again, and nothing was written.
    ASSERT_TRUE(rs.MoveNext());
    EXPECT_EQ(rs.GetLong(1), 6);
    ASSERT_TRUE(rs.Open(Session(), "SELECT [i] FROM [conv] WHERE [id]=1"));
    ASSERT_TRUE(rs.MoveNext());
    EXPECT_EQ(rs.GetLong(1), 5);
}

TEST_P(RecordSet, LongValuesGoThroughStreamsAndNullsHaveTheirStatus)
{
    Row(1, {5, QVariant(), QVariant(), QVariant(), QByteArray("old")});
    Row(2, {6});
    CDynamicRecordSetOleDb rs;
    ASSERT_TRUE(rs.Open(Session(), "SELECT [i], [d], [m] FROM [conv] ORDER BY [id]"));
    DBSTATUS status = 99;
    EXPECT_TRUE(rs.GetStatus(1, &status));
    EXPECT_EQ(status, DBSTATUS_S_ISNULL) << "before the first row";
    ASSERT_TRUE(rs.MoveNext());
    const struct
    {
        DBORDINAL ordinal;
        DBSTATUS status;
    } stored[] = {{1, DBSTATUS_S_OK}, {2, DBSTATUS_S_ISNULL}, {3, DBSTATUS_S_OK}};
    for (const auto& k : stored)
    {
        ASSERT_TRUE(rs.GetStatus(k.ordinal, &status));
        EXPECT_EQ(status, k.status) << k.ordinal;
    }
    EXPECT_FALSE(rs.GetStatus(4, &status));

    // A value far above one read chunk replaces the stored one, byte for byte.
    QByteArray big(200000, '\0');
    // i * 7 cut to one byte runs through all 256 values before it repeats, zeros included; 37 * 7
    // = 259 is stored as 3.
    for (int i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(rs.SetBinary(3, big));
    QByteArray bytes;
    ASSERT_TRUE(rs.GetBinary(3, bytes));
    EXPECT_EQ(bytes, big);
    ASSERT_TRUE(rs.SetBinary(3, QByteArray()));
    ASSERT_TRUE(rs.GetBinary(3, bytes));
    EXPECT_TRUE(bytes.isEmpty());
    ASSERT_TRUE(rs.GetStatus(3, &status));
    EXPECT_EQ(status, DBSTATUS_S_OK) << "an empty value is no NULL";
    const BYTE raw[] = {0x41, 0x00, 0x62, 0x00};
    EXPECT_TRUE(rs.WriteStream(3, raw, 4));
    EXPECT_EQ(rs.GetString(3), "Ab");
    // A refused call still changes the row: the "Ab" of the call before is gone and the column is
    // NULL.
    EXPECT_FALSE(rs.WriteStream(3, nullptr, 4)) << "no bytes to take";
    ASSERT_TRUE(rs.GetStatus(3, &status));
    EXPECT_EQ(status, DBSTATUS_S_ISNULL);
    // GetBinary succeeds with no bytes for NULL just as for the empty value above, so GetStatus is
    // the way to tell them apart.
    EXPECT_TRUE(rs.GetBinary(3, bytes));
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_FALSE(rs.WriteStream(1, raw, 4)) << "only long binary columns take a stream";
    // The next row shows the database again.
    ASSERT_TRUE(rs.MoveNext());
    ASSERT_TRUE(rs.GetStatus(3, &status));
    EXPECT_EQ(status, DBSTATUS_S_ISNULL);
    EXPECT_EQ(rs.GetLong(1), 6);
}

TEST_P(RecordSet, StatementsWithoutRowsAndTheirCounts)
{
    CDynamicRecordSetOleDb rs;
    for (int id = 1; id <= 3; ++id)
        Row(id, {id});
    // Rows 2 and 3 match. Their b is NULL before, so the count is 2 whether the engine counts
    // matched or changed rows.
    ASSERT_TRUE(rs.Open(Session(), "UPDATE [conv] SET [b]=TRUE WHERE [i]>=?", {2}));
    EXPECT_EQ(rs.GetRowsAffected(), 2);
    EXPECT_FALSE(rs.MoveNext());
    EXPECT_EQ(rs.GetColumnCount(), 0);
    ASSERT_TRUE(rs.Open(Session(), "SELECT DISTINCTROW [b] FROM [conv] WHERE [b]=TRUE"));
    ASSERT_TRUE(rs.MoveNext());
    EXPECT_EQ(rs.GetLong(1), 0);
    EXPECT_EQ(rs.GetBool(1), 1);
    EXPECT_FALSE(rs.MoveNext());
    // Jet double-quoted literals.
    ASSERT_TRUE(rs.Open(Session(), "SELECT COUNT(*) FROM [conv] WHERE [t] IS NULL AND \"a\"=\"a\""));
    // t is NULL in all three rows, so 3 comes out only if "a" is taken as a text and not as the
    // name of a missing column.
    ASSERT_TRUE(rs.MoveNext());
    EXPECT_EQ(rs.GetLong(1), 3);
}

TEST_P(RecordSet, InsertsReportTheirNewKey)
{
    ASSERT_TRUE(Exec("CREATE TABLE [keyed] ([ID] INTEGER PRIMARY KEY AUTOINCREMENT, [Name] VARCHAR(20))"));
    CDynamicRecordSetOleDb rs;
    for (qlonglong expected : {1, 2})
    {
        ASSERT_TRUE(rs.Open(Session(), "INSERT INTO [keyed] ([Name]) VALUES (?)", {QString("n%1").arg(expected)}));
        EXPECT_EQ(rs.GetRowsAffected(), 1);
        EXPECT_EQ(rs.GetLastInsertId().toLongLong(), expected);
    }
}

TEST_P(RecordSet, FailuresAreReportedNotThrown)
{
    CDynamicRecordSetOleDb rs;
    EXPECT_FALSE(rs.Open(Session(), "SELECT * FROM [no_such_table]"));
    EXPECT_TRUE(FAILED(rs.m_hr));
    EXPECT_TRUE(rs.GetErrorText().contains("no_such_table")) << rs.GetErrorText().toStdString();
    // After a failed Open the statement text stays readable next to the error, while moves fail
    // and getters give cleared values.
    EXPECT_EQ(rs.m_strSQL, "SELECT * FROM [no_such_table]");
    EXPECT_FALSE(rs.MoveNext());
    EXPECT_FALSE(rs.MoveFirst());
    EXPECT_EQ(rs.GetLong(1), 0);
    EXPECT_FALSE(rs.Open(Session(), "SELEC nonsense"));
    EXPECT_FALSE(rs.Open(Session(), "SELECT [i] FROM [conv] WHERE [i]=?", {})); // a missing value
    CSession closed;
    EXPECT_FALSE(rs.Open(closed, "SELECT 1"));
    EXPECT_TRUE(FAILED(rs.m_hr));
    // The session still works after the failures.
    EXPECT_TRUE(rs.Open(Session(), "SELECT COUNT(*) FROM [conv]"));

    // A text holding two statements is refused whole, on either engine: neither runs, and no
    // answer of the second is dropped unread.
    Row(1, {5});
    // The second statement would succeed in the first text and fail in the other, so a refusal
    // cannot come just from an error in it. The row still holding 5, alone in the table, shows
    // that the UPDATE did not run either.
    EXPECT_FALSE(rs.Open(Session(), "UPDATE [conv] SET [i]=6; INSERT INTO [conv] ([id]) VALUES (2)"));
    EXPECT_FALSE(rs.Open(Session(), "UPDATE [conv] SET [i]=6; INSERT INTO [no_such_table] ([id]) VALUES (2)"));
    ASSERT_TRUE(rs.Open(Session(), "SELECT [id], [i] FROM [conv]") && rs.MoveNext());
    EXPECT_EQ(rs.GetLong(1), 1);
    EXPECT_EQ(rs.GetLong(2), 5);
    EXPECT_FALSE(rs.MoveNext());
}

// Row writes through this same session, so its inserts fall into the open transaction: row 1 goes
// with the Abort, row 2 stays with the Commit. MariaDB commits implicitly on CREATE TABLE, so a
// table must not be made between StartTransaction and Abort.
TEST_P(RecordSet, TransactionsKeepAllOrNothing)
{
    ASSERT_EQ(Session().StartTransaction(), S_OK);
    Row(1, {1});
    ASSERT_EQ(Session().Abort(), S_OK);
    ASSERT_EQ(Session().StartTransaction(), S_OK);
    Row(2, {2});
    ASSERT_EQ(Session().Commit(), S_OK);
    CDynamicRecordSetOleDb rs;
    ASSERT_TRUE(rs.Open(Session(), "SELECT [id] FROM [conv]"));
    ASSERT_TRUE(rs.MoveNext());
    EXPECT_EQ(rs.GetLong(1), 2);
    EXPECT_FALSE(rs.MoveNext());
}
} // namespace

MIRENTOL_DB_ENGINES(RecordSet);
