// Data-link files and init strings as the installation hands them in, and statements through the
// dialect translation: any bytes must give a result or a clear refusal, never a crash.
#include "DataLink.h"
#include "SqlDialect.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const QString init = Platform::CDataLink::InitStringFromText(bytes, error);
    Platform::DataLinkProperties link;
    Platform::CDataLink::ParseInitString(init.isEmpty() ? QString::fromUtf8(bytes) : init, link, error, QStringLiteral("/nonexistent"));
    (void)link.Describe();
    const QString text = QString::fromUtf8(bytes);
    int placeholders = 0;
    const QString sqlite = CSqlDialect::Translate(text, Platform::DataLinkEngine::SQLite, &placeholders);
    const QString mysql = CSqlDialect::Translate(text, Platform::DataLinkEngine::MySql);
    if (placeholders > text.size() || sqlite.isEmpty() != text.isEmpty() || mysql.isEmpty() != text.isEmpty())
        __builtin_trap();
    return 0;
}
