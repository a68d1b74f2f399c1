// Fuzz target of the response side: frame verification, status evaluation and the spreading of the
// response data over a command's fields. The first input byte picks the command (with the next
// byte for the extended ones), the rest is what came over the line.
#include "HartCommunication.h"
#include "HartDriver.h"
#include "ModuleResources.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
struct Context
{
    Context()
    {
        Platform::CModuleResources resources(QStringLiteral("HartResponseFuzz"));
        driver.LoadDriverDataFromResource(resources, 1545, QStringLiteral("en"), FALSE);
        driver.LoadDriverDataFromResource(resources, 1546, QStringLiteral("en"), TRUE);
        numbers = driver.GetCommandNumbers();
        const BYTE address[5] = {0x26, 0xBE, 0x01, 0x02, 0x03};
        std::memcpy(port.m_longAddress, address, 5);
    }
    CHartCommunication port;
    CHartDriver driver{&port, FALSE};
    std::vector<int> numbers;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Context context;
    if (size < 2 || context.numbers.empty())
        return 0;
    const int number = context.numbers[((data[0] << 8) | data[1]) % context.numbers.size()];
    data += 2;
    size -= 2;
    CHartCommand command;
    context.driver.GetCommand(number, command);

    const int received = static_cast<int>(std::min<size_t>(size, CHartDriver::BufferSize - 1));
    std::memcpy(context.driver.ReceiveBuffer(), data, static_cast<size_t>(received));
    const int length = context.driver.ParseFrame(number, received);
    if (length >= 0)
    {
        context.driver.EvaluateResponse(&command, FALSE);
        command.ParseResponse(context.driver.ReceiveBuffer(), length);
    }
    // The data alone as a response of the command.
    CHartCommand direct;
    context.driver.GetCommand(number, direct);
    direct.ParseResponse(data, static_cast<int>(std::min<size_t>(size, 255)));
    for (const auto& field : direct.GetFields())
    {
        QString text;
        direct.GetValueText(field.name, text);
        direct.SetValueText(field.name, text, TRUE);
    }
    direct.Dump(TRUE, TRUE, TRUE);
    return 0;
}
