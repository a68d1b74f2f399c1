// Data-link files and init strings as the installation hands them in, and statements through the
// dialect translation (also as a server reads a script): any bytes must give a result or a clear
// refusal, never a crash.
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
    // A script's statement, read by a server's mode and version.
    SqlReading script;
    script.engine = Platform::DataLinkEngine::MySql;
    script.backslashEscapes = size % 2 == 0;
    script.ansiQuotes = size % 3 == 0;
    script.serverVersion = 101119;
    script.script = true;
    const QString asRead = CSqlDialect::Translate(text, script);
    QStringList literals;
    const QStringList words = CSqlDialect::StatementWords(text, script, &literals);
    if (placeholders > text.size() || sqlite.isEmpty() != text.isEmpty() || mysql.isEmpty() != text.isEmpty() ||
        asRead.isEmpty() != text.isEmpty() || literals.size() > words.size())
        __builtin_trap();
    return 0;
}
