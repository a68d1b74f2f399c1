// One write command per number in the module's list: the record the pages build from the device's
// read values carries every page's marked fields, a later page's over an earlier page's.
#include "TavorBWrites.h"

#include <gtest/gtest.h>

namespace
{
// The linearisation information as the device's read and write commands carry it.
CHartCommand TavorBWritesRecord(int number, bool request)
{
    CHartCommand command;
    command.number = static_cast<WORD>(number);
    const struct
    {
        const char* name;
        BYTE type;
        BYTE size;
    } fields[] = {{"Scale Factor Q", HART_FIELD_TAVORB_FLOAT, 3},
                  {"Linearization Flag", HART_FIELD_INT8, 1},
                  {"Low Flow Cutoff", HART_FIELD_REV_INT16, 2},
                  {"Number of Calibration Points", HART_FIELD_INT8, 1}};
    for (const auto& f : fields)
    {
        HartCommandField field;
        field.name = QLatin1String(f.name);
        field.type = f.type;
        field.size = f.size;
        field.isinrequest = request ? TRUE : FALSE;
        command.AddField(field);
    }
    return command;
}

QString TavorBWritesText(CHartCommand& command, const char* field)
{
    QString text;
    command.GetValueText(QLatin1String(field), text);
    return text;
}
} // namespace

TEST(TavorBWrites, OneRecordCarriesEveryPagesChangeOverTheReadValues)
{
    CHartCommand read = TavorBWritesRecord(202, false);
    // The device's values, and a scale factor whose text form would not survive a round trip.
    const BYTE factor[] = {0x77, 0x48, 0x01};
    ASSERT_TRUE(read.SetFieldData(QStringLiteral("Scale Factor Q"), factor, 3));
    ASSERT_TRUE(read.SetValueText(QStringLiteral("Linearization Flag"), QStringLiteral("6")));
    ASSERT_TRUE(read.SetValueText(QStringLiteral("Low Flow Cutoff"), QStringLiteral("1638")));
    ASSERT_TRUE(read.SetValueText(QStringLiteral("Number of Calibration Points"), QStringLiteral("11")));
    const std::initializer_list<const char*> record = {"Scale Factor Q", "Linearization Flag", "Low Flow Cutoff",
                                                       "Number of Calibration Points"};

    // field an earlier page changed, value; field a later page changed, value -> the record sent
    const struct
    {
        const char* earlierField;
        const char* earlierValue;
        const char* laterField;
        const char* laterValue;
        const char* flag;
        const char* cutoff;
        const char* points;
    } cases[] = {
        {"Linearization Flag.Bit0", "1", "Low Flow Cutoff", "819", "7", "819", "11"},
        {"Low Flow Cutoff", "3277", "Low Flow Cutoff", "819", "6", "819", "11"},
        {"Low Flow Cutoff", "3277", "Number of Calibration Points", "96", "6", "3277", "96"},
    };
    for (const auto& c : cases)
    {
        CHartCommand earlier = TavorBWritesRecord(210, true);
        CHartCommand later = TavorBWritesRecord(210, true);
        TavorBWrites::CopyReadFields(read, earlier, record);
        TavorBWrites::CopyReadFields(read, later, record);
        ASSERT_TRUE(earlier.SetValueText(QLatin1String(c.earlierField), QLatin1String(c.earlierValue), TRUE));
        ASSERT_TRUE(later.SetValueText(QLatin1String(c.laterField), QLatin1String(c.laterValue), TRUE));
        CHartCommand other;
        other.number = 211;
        std::vector<CHartCommand*> list{&other};
        TavorBWrites::Queue(list, &earlier);
        TavorBWrites::Queue(list, &earlier);
        TavorBWrites::Queue(list, &later);
        ASSERT_EQ(list, (std::vector<CHartCommand*>{&other, &earlier})) << c.laterField;
        EXPECT_EQ(TavorBWritesText(earlier, "Linearization Flag"), QLatin1String(c.flag)) << c.laterField;
        EXPECT_EQ(TavorBWritesText(earlier, "Low Flow Cutoff"), QLatin1String(c.cutoff)) << c.laterField;
        EXPECT_EQ(TavorBWritesText(earlier, "Number of Calibration Points"), QLatin1String(c.points)) << c.laterField;
        BYTE* data = nullptr;
        int size = 0;
        ASSERT_TRUE(earlier.GetFieldData(QStringLiteral("Scale Factor Q"), &data, &size));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(data), size),
                  QByteArray(reinterpret_cast<const char*>(factor), 3))
            << c.laterField;
    }
}
