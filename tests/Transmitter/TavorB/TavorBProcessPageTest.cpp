// The TavorB process-conditions page against the simulated transmitter: the flow type from the
// transmitter's flow unit, the date of a two-digit year, the unit texts and the aggregate state of
// the reference fluid following the selections, and the fluid write that carries the flow range
// as read (byte for byte) and never a reserved bit.
#include "TavorBFixture.h"

#include "DialogLayoutCheck.h"
#include "HartDriver.h"
#include "TransmitterHartModule.h"

#include <QComboBox>
#include <QLineEdit>

#include <map>

using namespace TavorBTest;

class TavorBProcessPage : public TavorBPlugin
{
protected:
    CDialogPage* Process() { return Page(QStringLiteral("Prozessbedingungen")); }
    // The plug-in's controls by their Qt classes (the plug-in has its own copy of the framework).
    QLineEdit* Edit(int id) { return Platform::FindControl<QLineEdit>(Process(), id); }
    QComboBox* Combo(int id) { return Platform::FindControl<QComboBox>(Process(), id); }
    void Pick(int id, int data) { TavorBPlugin::Pick(Process(), id, data); }
    std::map<QString, QByteArray> LastRequest(int command) const { return profile.LastRequest(command); }
    QString Stored(const QString& key) const { return host->Stored(key); }

    // Controls of the page.
    static constexpr int kDate = 1142;
    static constexpr int kAggregate = 1287;
    static constexpr int kAggregateReference = 1347;
    static constexpr int kPressureUnit = 1314;
    static constexpr int kPressureUnitText = 1330;
    static constexpr int kFlowType = 1188;
};

TEST_F(TavorBProcessPage, ShowsTheFlowTypeOfTheFlowUnitAndTheDateInThisCentury)
{
    const struct
    {
        const char* unitCode;
        const char* flowType; // item text, empty: no selection
    } units[] = {{"75", "Massedurchfluss"}, {"19", "Volumendurchfluss"}, {"201", ""}};
    CreateModule(2);
    for (const auto& u : units)
    {
        ASSERT_TRUE(simulator.SetValueText(203, QStringLiteral("Flow Unit Code"), QLatin1String(u.unitCode)));
        ASSERT_TRUE(module->ReadAll(Process()));
        QComboBox* flowType = Combo(kFlowType);
        ASSERT_NE(flowType, nullptr);
        EXPECT_EQ(flowType->currentIndex() >= 0 ? flowType->currentText() : QString(), QLatin1String(u.flowType))
            << u.unitCode;
    }
    // The device's 01.02.49 is of this century, on the page and in the document.
    EXPECT_EQ(Edit(kDate)->text(), QStringLiteral("01.02.2049"));
    EXPECT_EQ(Stored(QStringLiteral("TavorB.PocessConditions.Date")), QStringLiteral("01.02.2049"));
    ShowPage(Process());
    TestSupport::SaveScreenshot(Process(), QStringLiteral("TavorBProcessPage"));
}

TEST_F(TavorBProcessPage, WritesTheFluidWithTheFlowRangeAsReadAndTheUnitAsText)
{
    const struct
    {
        const char* field;
        const char* value;
    } range[] = {{"Lower Flow Range", "1.5"}, {"Upper Flow Range", "123.5"}, {"Upper Flow Limit", "130"},
                 {"Flow Unit Code", "19"}};
    for (const auto& r : range)
        ASSERT_TRUE(simulator.SetValueText(203, QLatin1String(r.field), QLatin1String(r.value))) << r.field;
    // Bit 3 of the flag is set in the device; no write of the page sends it.
    ASSERT_TRUE(simulator.SetValueText(203, QStringLiteral("Phase-Reference Flag"), QStringLiteral("8")));
    CreateModule(2);
    {
        // Before a read the flow range is unknown: the fluid is not written.
        Edit(kDate)->setText(QStringLiteral("01.02.2020"));
        Pick(kAggregate, 1);
        Platform::CDefaultButtonAnswerer answers;
        Platform::CPromptAnswererScope scope(&answers);
        EXPECT_FALSE(module->WriteAll(Process()));
        ASSERT_EQ(answers.asked.size(), 1);
        EXPECT_TRUE(answers.asked[0].text.startsWith(QStringLiteral("Die Werte des Ger\u00E4ts wurden nicht gelesen.")));
        EXPECT_TRUE(LastRequest(211).empty());
    }
    ASSERT_TRUE(module->ReadAll(Process()));
    // Gaseous fluid: the reference fluid follows; bar as pressure unit, with its text.
    Pick(kAggregate, 1);
    EXPECT_EQ(Combo(kAggregateReference)->currentData().toInt(), 1);
    Pick(kPressureUnit, 7);
    EXPECT_EQ(Edit(kPressureUnitText)->text(), Combo(kPressureUnit)->currentText());
    profile.ClearEvents();
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    EXPECT_TRUE(module->WriteAll(Process()));
    EXPECT_TRUE(answers.asked.isEmpty());
    // The device now holds what was written: the range as read, the states, the unit and its text.
    CHartCommand fluid;
    ASSERT_TRUE(module->GetDriver()->GetCommand(203, fluid));
    ASSERT_TRUE(module->GetDriver()->SendCommand(&fluid, FALSE, -1, 3));
    for (const auto& r : range)
    {
        QString text;
        ASSERT_TRUE(fluid.GetValueText(QLatin1String(r.field), text));
        EXPECT_EQ(text.toDouble(), QString::fromLatin1(r.value).toDouble()) << r.field;
    }
    const auto written = LastRequest(211);
    ASSERT_FALSE(written.empty());
    const int flag = static_cast<BYTE>(written.at(QStringLiteral("Phase-Reference Flag")).at(0));
    EXPECT_EQ(flag & 0x08, 0);
    EXPECT_EQ(flag & 0x03, 0x03);
    EXPECT_EQ(static_cast<int>(written.at(QStringLiteral("Pressure Unit Code")).at(0)), 7);
    const auto texts = LastRequest(213);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(QString::fromLatin1(texts.at(QStringLiteral("Pressure"))).trimmed().remove(QChar(0)),
              Combo(kPressureUnit)->currentText());
}

TEST_F(TavorBProcessPage, AFluidWriteSendsTheFlowRangeByteForByte)
{
    // Values the table's five digits would round (1234.6, 0.012346) if they went through text.
    const struct
    {
        const char* field;
        float value;
    } range[] = {{"Lower Flow Range", 0.0123456f}, {"Upper Flow Range", 1234.567f}, {"Upper Flow Limit", 1234.567f}};
    CreateModule(2);
    CHartCommand fluid;
    ASSERT_TRUE(module->GetDriver()->GetCommand(203, fluid));
    std::map<QString, QByteArray> held;
    for (const auto& r : range)
    {
        const QString field = QLatin1String(r.field);
        BYTE* data = nullptr;
        int size = 0;
        ASSERT_TRUE(fluid.SetFloat(field, r.value));
        ASSERT_TRUE(fluid.GetFieldData(field, &data, &size));
        held[field] = QByteArray(reinterpret_cast<const char*>(data), size);
        ASSERT_TRUE(simulator.SetRawField(203, field, held[field]));
    }
    ASSERT_TRUE(module->ReadAll(Process()));
    // Only the fluid's state changes.
    Pick(kAggregate, Combo(kAggregate)->currentData().toInt() == 1 ? 0 : 1);
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    EXPECT_TRUE(module->WriteAll(Process()));
    const auto written = LastRequest(211);
    ASSERT_FALSE(written.empty());
    for (const auto& [field, bytes] : held)
        EXPECT_EQ(written.at(field).toHex(), bytes.toHex()) << field.toStdString();
}
