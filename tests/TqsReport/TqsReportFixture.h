// The protocol's sample order on a small program and substance database (both engines), the test's
// application object with the program's German texts and its English language library, and golden
// variable maps read from "golden/<name>.txt".
#pragma once

#include "DbTestFixture.h"
#include "SubstanceDb.h"
#include "Tqs32Db.h"
#include "TqsData.h"
#include "TqsReport.h"
#include "WinAppEx.h"

#include <QDate>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace TqsReportFixture
{
using VariableMap = QMap<QString, QString>;

// The date as a protocol in a language ("de" or "en") prints it, whatever the desktop's locale: the
// day, the month's name and the year in four digits.
QString ProtocolDate(const QDate& date, const QString& language);
// A golden map: lines "NAME=value" ("#" starts a comment line; "\n" in a value is a line feed;
// "{today}" and "{date:yyyy-MM-dd}" become protocol dates in the language the name ends with,
// "document_de": German).
VariableMap ReadGolden(const QString& name);

// Every variable the field set can fill, numbered ones by their base ("FlowTable.SubstanceFlow").
QSet<QString> KnownVariableNames();

// The sample calculation: water (50 % H2O) against water, three result rows with the flows 1.5, 10
// and 100.25.
void SetSampleCalculation(CalculationData& calculation);
// The sample order: 123450 / 300400 position 10, revision 2 with two revisions, the sample
// calculation, catalogue entries of the test database, and one device with a linearisation and a
// reference scale.
void SetSampleDocument(CTqsData& data);

// The test's application object: the program's German texts, English beside them.
class CTestApp
{
public:
    CTestApp();
    CWinAppEx& App() { return m_app; }

private:
    CWinAppEx m_app;
};
} // namespace TqsReportFixture

// The sample's catalogues in the program database and a flow unit in the substance database, one
// database on each engine, opened the way the program opens them.
class TqsReportDb : public DbTest::DbTestFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<TqsReportFixture::CTestApp> m_app;
    Tqs32Db m_programDb;
    CSubstanceDb m_substanceDb;
};
