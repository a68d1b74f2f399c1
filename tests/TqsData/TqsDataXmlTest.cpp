/*
 * Checks saving and loading of documents as XML. Most round trips fill a document with
 * SampleDocument::Fill, write it, read it into a second CTqsData and compare the two with
 * ExpectSameContent; some also save again and compare the files byte by byte. Layout tests parse
 * the output with TinyXML instead, independently of the reader. Bad files are made by changing
 * valid output through Changed and Renamed, and must leave the target document untouched.
 * CTqsDataXml works on bytes, while WriteXml, ReadXml and AutoSave add files, revisions, snapshots
 * and prompts.
 */
#include "TqsDataXml.h"

#include "DoubleFormat.h"
#include "Prompt.h"
#include "SampleDocument.h"
#include "TestSupport.h"
#include "UserUnitList.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <tinyxml.h>

namespace
{
using TestSupport::TempDir;

// Expect the two documents to hold the same content, naming the first part that differs.
void ExpectSameContent(const CTqsData& a, const CTqsData& b)
{
    EXPECT_EQ(a.m_Commission, b.m_Commission);
    EXPECT_EQ(a.m_DeviceData, b.m_DeviceData);
    EXPECT_EQ(a.m_CurrentCalculation, b.m_CurrentCalculation);
    // The size checks protect the indexed loops. A failing ASSERT leaves only this helper, so the
    // calling test goes on.
    ASSERT_EQ(a.m_Calculations.size(), b.m_Calculations.size());
    for (qsizetype i = 0; i < a.m_Calculations.size(); ++i)
        EXPECT_EQ(a.m_Calculations[i], b.m_Calculations[i]) << "calculation " << i;
    EXPECT_EQ(a.m_CurrentDevice, b.m_CurrentDevice);
    ASSERT_EQ(a.m_Devices.size(), b.m_Devices.size());
    for (qsizetype i = 0; i < a.m_Devices.size(); ++i)
        EXPECT_EQ(a.m_Devices[i], b.m_Devices[i]) << "device " << i;
    EXPECT_EQ(a.m_Security, b.m_Security);
    // The document's own comparison must agree with the comparison by parts above.
    EXPECT_TRUE(a.HasSameContent(b));
}

// The arguments for one call of Fill.
struct Shape
{
    int calculations;
    int devices;
    int rows;
};

TEST(TqsDataXml, DocumentsComeBackFieldForField)
{
    // Covers the empty document, a calculation without result rows, and calculations or devices
    // without the other kind.
    const Shape shapes[] = {{0, 0, 0}, {1, 1, 0}, {3, 2, 5}, {10, 20, 12}, {0, 3, 0}, {4, 0, 1}};
    TempDir dir;
    for (const Shape& shape : shapes)
    {
        SCOPED_TRACE(testing::Message() << shape.calculations << " calculations, " << shape.devices << " devices");
        CTqsData doc;
        SampleDocument::Fill(doc, shape.calculations, shape.devices, shape.rows);
        const QString file = dir.File("doc.xml");
        QString error;
        // The second argument asks for a new revision and the third for transmitter snapshots. A
        // result of 1 means success.
        ASSERT_EQ(1, doc.WriteXml(file, false, true, &error)) << error.toStdString();
        CTqsData back;
        // The login belongs to the session and not to the file, so reading must leave these two
        // values alone.
        back.m_UserName = "login";
        back.m_AccessLevel = 3;
        ASSERT_EQ(1, back.ReadXml(file, &error)) << error.toStdString();
        ExpectSameContent(doc, back);
        EXPECT_EQ("login", back.m_UserName);
        EXPECT_EQ(3, back.m_AccessLevel);
        // After loading, the first entry is current, or -1 stands for an empty list.
        EXPECT_EQ(shape.calculations ? 0 : -1, back.m_CurrentCalculation);
        EXPECT_EQ(shape.devices ? 0 : -1, back.m_CurrentDevice);
    }
}

// What operators type keeps its blanks: leading, trailing and doubled ones in the remarks (the
// commission's text content) and in the names, through a save, a load and a second save.
TEST(TqsDataXml, BlanksInRemarksAndNamesComeBackByteForByte)
{
    TempDir dir;
    CTqsData doc;
    SampleDocument::Fill(doc, 2, 2, 3);
    doc.m_Commission.Remarks = QStringLiteral("  Kunde:  Müller\n  Zeile  2 \t Ende  ");
    doc.m_Calculations[0].Name = QStringLiteral(" Kalibrierung  1 ");
    doc.m_Calculations[1].Substance[0].Name = QStringLiteral("  Wasser  entsalzt ");
    doc.m_DeviceData.DeviceTypeName = QStringLiteral(" VX  100 ");
    doc.m_Devices[0].TagNo = QStringLiteral("  FT  101 ");
    // Fill does not set this key, so the call adds a transmitter value whose blanks matter.
    doc.m_Devices[1].Transmitter.SetString(QStringLiteral("TavorDX.Device.Message"), QStringLiteral(" Tank  3  "));
    const QString first = dir.File("first.xml");
    const QString second = dir.File("second.xml");
    QString error;
    ASSERT_EQ(1, doc.WriteXml(first, false, true, &error)) << error.toStdString();
    CTqsData back;
    ASSERT_EQ(1, back.ReadXml(first, &error)) << error.toStdString();
    EXPECT_EQ(back.m_Commission.Remarks, doc.m_Commission.Remarks);
    EXPECT_EQ(back.m_Calculations[0].Name, doc.m_Calculations[0].Name);
    EXPECT_EQ(back.m_Calculations[1].Substance[0].Name, doc.m_Calculations[1].Substance[0].Name);
    EXPECT_EQ(back.m_DeviceData.DeviceTypeName, doc.m_DeviceData.DeviceTypeName);
    EXPECT_EQ(back.m_Devices[0].TagNo, doc.m_Devices[0].TagNo);
    ExpectSameContent(doc, back);
    ASSERT_EQ(1, back.WriteXml(second, false, true, &error)) << error.toStdString();
    // Equal bytes show that loading and saving again changes nothing in the file, including order
    // and number format.
    EXPECT_EQ(TestSupport::ReadFile(second), TestSupport::ReadFile(first));
}

// A text that begins with a byte order mark (U+FEFF, pasted from a file) keeps it, wherever it
// stands in the document: as an attribute (names, tag, scale variable, transmitter value, revision
// user) and as the remarks' text, through a save, a load and a second save.
TEST(TqsDataXml, TextsBeginningWithAByteOrderMarkComeBackAsTheyWere)
{
    TempDir dir;
    // Built from the code unit, so the mark is visible in the source and does not depend on how
    // the source file is decoded.
    const QString mark(QChar(0xFEFF));
    CTqsData doc;
    SampleDocument::Fill(doc, 1, 1, 2);
    // Two marks, so that a reader which strips just one is noticed as well.
    doc.m_Commission.Remarks = mark + mark + QStringLiteral("Kunde Meier");
    doc.m_Commission.PaNo = mark + QStringLiteral("PA-1");
    doc.m_Calculations[0].Name = mark + QStringLiteral("Rechnung");
    doc.m_Calculations[0].Substance[0].Name = mark + QStringLiteral("Wasser");
    doc.m_DeviceData.DeviceTypeName = mark + QStringLiteral("VX 100");
    doc.m_Devices[0].TagNo = mark + QStringLiteral("FT-101");
    doc.m_Devices[0].Scale.Variables.insert(QStringLiteral("_TEXT_"), mark + QStringLiteral("Tank 3"));
    doc.m_Devices[0].Transmitter.SetString(QStringLiteral("TavorDX.Device.Message"), mark + QStringLiteral("Tank"));
    doc.AddRevision(mark + QStringLiteral("Prüfer"), QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9)),
                    QStringLiteral("1.0"));
    const QString first = dir.File("first.xml");
    const QString second = dir.File("second.xml");
    QString error;
    ASSERT_EQ(1, doc.WriteXml(first, false, true, &error)) << error.toStdString();
    CTqsData back;
    ASSERT_EQ(1, back.ReadXml(first, &error)) << error.toStdString();
    EXPECT_EQ(back.m_Commission.Remarks, doc.m_Commission.Remarks);
    // value(0) yields a default device if the list came back empty, so the comparison fails
    // instead of indexing out of range.
    EXPECT_EQ(back.m_Devices.value(0).TagNo, doc.m_Devices[0].TagNo);
    ExpectSameContent(doc, back);
    ASSERT_EQ(1, back.WriteXml(second, false, true, &error)) << error.toStdString();
    EXPECT_EQ(TestSupport::ReadFile(second), TestSupport::ReadFile(first));
}

TEST(TqsDataXml, FileLayout)
{
    CTqsData doc;
    SampleDocument::Fill(doc, 1, 2, 1);
    // A cleared transmitter must produce no element at all, which is checked on the second device
    // below.
    doc.m_Devices[1].Transmitter.Clear(true);
    const QByteArray text = CTqsDataXml::Write(doc, false);
    EXPECT_TRUE(text.startsWith("<Mirentol32 Version=\"0.3\">")) << text.left(60).constData();

    TiXmlDocument xml;
    xml.Parse(text.constData());
    const TiXmlElement* root = xml.RootElement();
    QStringList children;
    // The names are collected in file order, so the comparison covers the order of the elements as
    // well as their presence.
    for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement())
        children << e->Value();
    EXPECT_EQ(QStringList({"Comission", "Calculation", "DeviceData", "Device", "Device", "Security"}), children);
    const TiXmlElement* device = root->FirstChildElement("Device");
    // The transmitter element must follow directly after the scale.
    EXPECT_STREQ("transmitter", device->FirstChildElement("scale")->NextSiblingElement()->Value());
    EXPECT_EQ(nullptr, device->NextSiblingElement("Device")->FirstChildElement("transmitter"));

    const TiXmlElement* pressure = root->FirstChildElement("Calculation")->FirstChildElement("Substance")
                                       ->FirstChildElement("Pressure");
    QStringList attributes;
    // Attribute order is part of the layout; Reference comes last and is written for the pressure
    // but not for the viscosity.
    for (const TiXmlAttribute* a = pressure->FirstAttribute(); a; a = a->Next())
        attributes << a->Name();
    EXPECT_EQ(QStringList({"Value", "MinRange", "MaxRange", "NormValue", "UnitName", "UnitIndex", "ConversionFlags",
                           "ConversionFactor", "ConversionOffset", "Reference"}),
              attributes);
    EXPECT_EQ(nullptr, pressure->NextSiblingElement("Viscosity")->Attribute("Reference"));
    EXPECT_STREQ("2024-03-05 07:08:09",
                 root->FirstChildElement("Security")->FirstChildElement("Revision")->Attribute("Date"));

    // An empty document still writes these three elements, because the reader refuses a file that
    // lacks one of them.
    CTqsData empty;
    const QByteArray bare = CTqsDataXml::Write(empty, false);
    TiXmlDocument bareXml;
    bareXml.Parse(bare.constData());
    children.clear();
    for (const TiXmlElement* e = bareXml.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement())
        children << e->Value();
    EXPECT_EQ(QStringList({"Comission", "DeviceData", "Security"}), children);
}

TEST(TqsDataXml, NumbersKeepEveryValueAndTheOlderFormReads)
{
    CTqsData doc;
    SampleDocument::Fill(doc, 1, 0, 0);
    PhysicalValue& v = doc.m_Calculations[0].Substance[0].Temperature;
    // These values cover the number forms: a tiny one takes an exponent, whole numbers get a
    // trailing .0, and 0.0181 stays as short as it is.
    v.Value = 1e-12;
    v.MinRange = 20.0;
    v.MaxRange = 0.0181;
    v.NormValue = 1000.0;
    const QByteArray text = CTqsDataXml::Write(doc, false);
    EXPECT_TRUE(text.contains("Value=\"1e-12\" MinRange=\"20.0\" MaxRange=\"0.0181\" NormValue=\"1000.0\""));

    CTqsData back;
    QString error;
    ASSERT_EQ(CTqsDataXml::ReadResult::Read, CTqsDataXml::Read(text, back, error)) << error.toStdString();
    EXPECT_EQ(1e-12, back.m_Calculations[0].Substance[0].Temperature.Value);

    // The older fixed form with ten decimals.
    QByteArray old = text;
    // The first value is replaced by one of ten decimals, which must read as 1e-10. The second
    // read into the same document replaces what the first one left there.
    old.replace("Value=\"1e-12\"", "Value=\"0.0000000001\"");
    ASSERT_EQ(CTqsDataXml::ReadResult::Read, CTqsDataXml::Read(old, back, error)) << error.toStdString();
    EXPECT_EQ(1e-10, back.m_Calculations[0].Substance[0].Temperature.Value);
}

// A valid file with one change.
QByteArray Changed(const char* from, const char* to)
{
    CTqsData doc;
    SampleDocument::Fill(doc, 2, 2, 2);
    QByteArray text = CTqsDataXml::Write(doc, false);
    // Only the first hit is changed, so an edit to a repeated attribute lands in the first
    // calculation or device, and the expected messages name number 1.
    const qsizetype at = text.indexOf(from);
    // A text that is not found would make the case meaningless. EXPECT is used because ASSERT
    // needs a function that returns void.
    EXPECT_GE(at, 0) << from;
    return text.replace(at, qstrlen(from), to);
}

// A valid file in which every element of one name carries another.
QByteArray Renamed(const char* element, const char* name)
{
    CTqsData doc;
    SampleDocument::Fill(doc, 2, 2, 2);
    QByteArray text = CTqsDataXml::Write(doc, false);
    // The character after the name ends the match; without it, renaming Device would also hit
    // DeviceData.
    for (const char* end : {" ", ">", "/"})
    {
        text.replace(QByteArray("<") + element + end, QByteArray("<") + name + end);
        text.replace(QByteArray("</") + element + end, QByteArray("</") + name + end);
    }
    return text;
}

TEST(TqsDataXml, BadInputLeavesTheDocumentAsItWas)
{
    // what labels the case in a failure, and message is a part of the error text that must appear.
    struct Case
    {
        const char* what;
        QByteArray text;
        const char* message;
    };
    // The version is compared as text, so 0.30 is refused although it equals 0.3 as a number.
    // Numbers must be complete: 12.5mm and nan fail. 65536 is one above the largest position, and
    // the huge row count must be refused instead of creating two billion rows.
    const Case cases[] = {
        {"empty file", "", "not valid XML"},
        {"malformed", "<Mirentol32 Version=\"0.3\"><Comission>", "not valid XML"},
        {"wrong root", "<Mirentol Version=\"0.3\"/>", "root element 'Mirentol32' is missing"},
        {"version 0.30", Changed("Version=\"0.3\"", "Version=\"0.30\""), "version '0.30'"},
        {"version 0.2", Changed("Version=\"0.3\"", "Version=\"0.2\""), "version '0.2'"},
        {"no version", Changed("Version=\"0.3\"", ""), "version ''"},
        {"no Comission", Renamed("Comission", "Commission"), "element 'Comission' is missing"},
        {"no Security", Renamed("Security", "Sicherheit"), "element 'Security' is missing"},
        {"no DeviceData", Renamed("DeviceData", "Device_Data"), "element 'DeviceData' is missing"},
        {"no Reference", Renamed("Reference", "Referenz"), "Calculation 1: element 'Reference' is missing"},
        {"no Viscosity", Renamed("Viscosity", "Viskositaet"),
         "Calculation 1/Substance: element 'Viscosity' is missing"},
        {"text for a number", Changed("Concentration=\"96.5\"", "Concentration=\"viel\""),
         "Calculation 1/Substance: attribute 'Concentration' is not a number: 'viel'"},
        {"text after a number", Changed("FloatDiameter=\"12.5\"", "FloatDiameter=\"12.5mm\""),
         "DeviceData: attribute 'FloatDiameter' is not a number"},
        {"nan", Changed("PressureDrop=\"0.0321\"", "PressureDrop=\"nan\""), "'PressureDrop' is not a number"},
        {"text for an integer", Changed("UnitIndex=\"27\"", "UnitIndex=\"kg\""), "'UnitIndex' is not an integer"},
        {"position out of range", Changed("PositionNo=\"65535\"", "PositionNo=\"65536\""), "'PositionNo'"},
        {"point", Changed("skt=\"0.0\"", "skt=\"-\""), "Device 1/scale/scaledata 1/point 1: attribute 'skt'"},
        {"result rows", Changed("NumData=\"2\"", "NumData=\"2000000000\""), "'NumData'"},
    };
    TempDir dir;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Answers prompts in place of an operator and records them in asked. The scope object
        // installs it for one pass of the loop.
        Platform::CDefaultButtonAnswerer answerer;
        const Platform::CPromptAnswererScope scope(&answerer);
        CTqsData doc;
        SampleDocument::Fill(doc, 1, 1, 3);
        doc.m_Calculations[0].Name = "im Speicher";
        CTqsData before;
        // Filled the same way as doc, so it serves as the expected state after the failed read.
        // The bad files hold two calculations, so a partial load would show.
        SampleDocument::Fill(before, 1, 1, 3);
        before.m_Calculations[0].Name = "im Speicher";

        const QString file = dir.Write("bad.xml", c.text);
        QString error;
        EXPECT_EQ(0, doc.ReadXml(file, &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.message))) << error.toStdString();
        ExpectSameContent(before, doc);
        // Only a file that is no XML at all is told to the operator by the reader.
        const bool malformed = QByteArray(c.message) == "not valid XML";
        // The other cases are well-formed XML with wrong content; for these the caller gets the
        // error text and no prompt appears.
        ASSERT_EQ(malformed ? 1 : 0, answerer.asked.size());
        if (malformed)
        {
            EXPECT_EQ(QString::fromUtf8("Die Datei konnte nicht geladen werden, da das Dateiformat ungültig ist."),
                      answerer.asked[0].text);
            EXPECT_EQ("Fehler", answerer.asked[0].caption);
        }
    }
    // A file that does not exist fails with an error text and one prompt. The answerers of the
    // loop are gone by now, so a new one is installed.
    Platform::CDefaultButtonAnswerer answerer;
    const Platform::CPromptAnswererScope scope(&answerer);
    CTqsData doc;
    QString error;
    EXPECT_EQ(0, doc.ReadXml(dir.File("missing.xml"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(1, answerer.asked.size());
}

TEST(TqsDataXml, ReaderRulesForOlderAndHandWrittenFiles)
{
    // Collects odd but acceptable input: missing attributes, words for flags, fewer rows than
    // announced, and entries the reader drops. The checks below follow the order of this text.
    const QByteArray text =
        "<Mirentol32 Version=\"0.3\"><Comission PaNo=\"1\" VkNo=\"2\">alt</Comission>"
        "<Calculation Name=\"c\" Type=\"7\" IoMassFlowUnitId=\"x\">"
        "<Substance><Temperature/><Pressure/><Density/><Viscosity/><MaxFlow/></Substance>"
        "<Reference><Temperature/><Pressure/><Density/><Viscosity/><MaxFlow/></Reference>"
        "<Results NumData=\"3\" WasTemperatureCorrectionApplied=\"true\"><ResultData Delta=\"0.5\"/></Results>"
        "</Calculation>"
        "<DeviceData UseStandardData=\"\" DampingManually=\"True\"/>"
        "<Device><scale scaledefinitionid=\"0\">"
        "<scalelayers><layer id=\"0\" visible=\"1\"/><layer id=\"3\" visible=\"1\" printable=\"yes\"/></scalelayers>"
        "<scalevariables><variable name=\"_RP1_SKT_\" value=\"12.5\"/><variable name=\"a\" value=\"1.5\"/>"
        "</scalevariables>"
        "<scaleproperties><property layerid=\"1\" objectid=\"-1\"><propertyitem name=\"n\" value=\"v\"/></property>"
        "<property layerid=\"1\" objectid=\"2\"><propertyitem name=\"n\" value=\"\"/></property>"
        "<property layerid=\"1\" objectid=\"3\"><propertyitem name=\"n\" value=\"v\"/></property></scaleproperties>"
        "<scaledata idx=\"2\" calculation=\"5\"><point q=\"1\" skt=\"2\"/></scaledata>"
        "<scaledata idx=\"1\" calculation=\"0\" subdivisions=\"4\"><point q=\"1\" skt=\"2\"/></scaledata>"
        "</scale></Device>"
        "<Security OverrideRuMin=\"5\"><Revision User=\"u\" Date=\"kein Datum\"/></Security></Mirentol32>";
    // With a comma as separator the test can tell values that are localised from those that are
    // kept as written.
    SetDecimalSeparator(QLatin1Char(','));
    CTqsData doc;
    QString error;
    const bool read = CTqsDataXml::Read(text, doc, error) == CTqsDataXml::ReadResult::Read;
    // The separator is global, so it is restored before the first assertion can leave the test.
    SetDecimalSeparator(QLatin1Char('.'));
    ASSERT_TRUE(read) << error.toStdString();

    EXPECT_EQ("alt", doc.m_Commission.Remarks);
    const CalculationData& c = doc.m_Calculations[0];
    // Type 7 and the unit id x fall back to 0 without failing the file, while a bad UnitIndex is
    // an error.
    EXPECT_EQ(0, c.Type);
    EXPECT_EQ(0, c.IoMassFlowUnitId);
    // NumData decides the row count: one row is given and the other two keep their default values.
    ASSERT_EQ(3, c.Results.ResultData.size());
    EXPECT_EQ(0.5, c.Results.ResultData[0].Delta);
    EXPECT_EQ(ResultRow(), c.Results.ResultData[2]);
    // Flags accept true and True as 1, and an empty attribute as 0.
    EXPECT_EQ(1, c.Results.WasTemperatureCorrectionApplied);
    EXPECT_EQ(0, doc.m_DeviceData.UseStandardData);
    EXPECT_EQ(1, doc.m_DeviceData.DampingManually);

    const ScaleSettings& s = doc.m_Devices[0].Scale;
    // Definition id 0 is turned into -1, and a missing setting for automatic subdivisions means
    // on.
    EXPECT_EQ(-1, s.ScaleDefinitionId);
    EXPECT_EQ(1, s.AutoSelectSubdivisions);
    // The layer with id 0 is dropped. In layer 3, yes is not taken as true, so printable is 0.
    ASSERT_EQ(1, s.Layers.size());
    EXPECT_EQ((ScaleLayer{3, 1, 0}), s.Layers[0]);
    // This variable is given the current decimal separator; the plain variable a keeps its point.
    EXPECT_EQ("12,5", s.Variables.value("_RP1_SKT_"));
    EXPECT_EQ("1.5", s.Variables.value("a"));
    // The property with object id -1 and the one whose item has an empty value are dropped, which
    // leaves object 3.
    ASSERT_EQ(1, s.Properties.size());
    EXPECT_EQ(3, s.Properties[0].ObjectId);
    // idx counts from 0, so the entry with idx 2 lies outside the two scales and its calculation 5
    // reaches neither. Scale 0 is absent from the file and keeps -1.
    EXPECT_EQ(-1, s.ScaleData[0].CalculationIdx);
    EXPECT_EQ(4, s.ScaleData[1].NumSubdivisions);
    EXPECT_EQ(QList<double>{2.0}, s.ScaleData[1].SktValues);
    // A flag of 5 is reduced to 1. A missing one reads as 0, even for OverrideRuTableMin, which is
    // 1 in a new record.
    EXPECT_EQ(1, doc.m_Security.OverrideRuMin);
    EXPECT_EQ(0, doc.m_Security.OverrideRuTableMin);
    ASSERT_EQ(1, doc.m_Security.Revisions.size());
    // An unreadable date does not lose the revision; the entry stays with an invalid date.
    EXPECT_FALSE(doc.m_Security.Revisions[0].Date.isValid());
}

TEST(TqsDataXml, LegacyCodePageFilesRead)
{
    // The byte f6 is ö in Latin-1 and Windows-1252 but is not valid UTF-8 in this place, so the
    // reader has to fall back to a single-byte code page.
    QByteArray text = "<Mirentol32 Version=\"0.3\"><Comission PaNo=\"1\"/>"
                      "<DeviceData FloatName=\"Schwebek\xf6rper\"/><Security/></Mirentol32>";
    CTqsData doc;
    QString error;
    ASSERT_EQ(CTqsDataXml::ReadResult::Read, CTqsDataXml::Read(text, doc, error)) << error.toStdString();
    EXPECT_EQ(QString::fromUtf8("Schwebekörper"), doc.m_DeviceData.FloatName);
}

TEST(TqsDataXml, SavingTakesSnapshotsAndRecordsRevisions)
{
    TempDir dir;
    CTqsData doc;
    SampleDocument::Fill(doc, 1, 1, 0);
    doc.m_UserName = "pruefer";
    // Changes the current value only; the snapshot taken by Fill still holds 19.
    doc.m_Devices[0].Transmitter.SetInt("TavorDX.Device.Unit", 20);
    const QList<RevisionEntry> revisions = doc.m_Security.Revisions;
    // An empty name selects AutoSave.xml, and true puts a new revision into the written copy.
    ASSERT_EQ(1, doc.AutoSave(dir.Path(), QString(), true));
    EXPECT_TRUE(QFile::exists(dir.File("AutoSave.xml")));
    // The copy carries the revision of this moment; the document keeps its own.
    EXPECT_EQ(doc.m_Security.Revisions, revisions);
    // The automatic save takes no snapshot.
    EXPECT_EQ("19", doc.m_Devices[0].Transmitter.GetSnapshotValue("TavorDX.Device.Unit"));
    ASSERT_EQ(1, doc.WriteXml(dir.File("doc.xml"), false, true));
    EXPECT_EQ("20", doc.m_Devices[0].Transmitter.GetSnapshotValue("TavorDX.Device.Unit"));

    CTqsData back;
    ASSERT_EQ(1, back.ReadXml(dir.File("AutoSave.xml")));
    // The file holds one revision more than the document, appended after the old ones and carrying
    // the login name.
    ASSERT_EQ(back.m_Security.Revisions.size(), revisions.size() + 1);
    EXPECT_EQ(back.m_Security.Revisions.mid(0, revisions.size()), revisions);
    EXPECT_EQ("pruefer", back.GetLastRevision().User);

    // The copy after a database save is named after the order: no way out of the folder.
    QString error;
    for (const char* name : {"../4711_0_0010.xml", "a/b.xml", "a\\b.xml", ".."})
        EXPECT_EQ(0, doc.AutoSave(dir.Path(), name, false, &error)) << name;
    // A folder path with a trailing slash is accepted, and no revision is requested here.
    EXPECT_EQ(1, doc.AutoSave(dir.Path() + "/", "4711_K-0815_0010.xml", false));
    EXPECT_TRUE(QFile::exists(dir.File("4711_K-0815_0010.xml")));
}

TEST(TqsDataXml, FailedWriteIsReportedAndKeepsTheOldFile)
{
    TempDir dir;
    CTqsData doc;
    SampleDocument::Fill(doc, 1, 1, 0);
    QString error;
    // The folder does not exist, so nothing can be written although a new revision was requested.
    EXPECT_EQ(0, doc.WriteXml(dir.File("no/such/folder/doc.xml"), true, false, &error));
    EXPECT_FALSE(error.isEmpty());
    // The revision asked for goes only with a file that was written: the document keeps its two.
    EXPECT_EQ(2, doc.m_Security.Revisions.size());

    // A disk that fills up while the document is written: the old file stays whole.
    const QString file = dir.Write("doc.xml", "old");
    {
        // Limits file size to 64 bytes, far less than the document needs. The limit ends with the
        // block, before the checks below read the folder.
        TestSupport::FileSizeLimit limit(64);
        // Cleared so that the text checked below can come only from the second failure.
        error.clear();
        EXPECT_EQ(0, doc.WriteXml(file, false, false, &error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ("old", TestSupport::ReadFile(file));
    // No partly written or temporary file may remain beside the old one.
    EXPECT_EQ(QStringList{"doc.xml"}, QDir(dir.Path()).entryList(QDir::Files));
}

TEST(TqsDataXml, ReadRegistersTheDocumentsUserUnits)
{
    TempDir dir;
    CTqsData doc;
    SampleDocument::Fill(doc, 1, 0, 0);
    ASSERT_EQ(1, doc.WriteXml(dir.File("doc.xml"), false, false));
    CUserUnitList units;
    CTqsData back;
    // Set before reading, because ReadXml registers the units as part of the load.
    back.m_pUserUnits = &units;
    ASSERT_EQ(1, back.ReadXml(dir.File("doc.xml")));
    // Both viscosities use the same user unit, so it is registered once, in the group of the field
    // it was found in.
    ASSERT_EQ(1, units.GetCount());
    EXPECT_EQ("* Engler", units.GetUnit(0).UnitName);
    EXPECT_EQ(UNIT_GROUP_VISCOSITY, units.GetUnit(0).group);
}
} // namespace
