// The server's trace log as a service engineer finds it: without a configuration beside the
// program every run is framed by its start and end lines, and the lines that say why a run failed
// are there.
#include "ServerFixture.h"
#include "TraceLogCapture.h"

#include "Registry.h"

#include <QFile>

#include <functional>

namespace
{
// Moves the server's ".logcfg" aside for the life of the object, so that the defaults apply.
class WithoutLogConfiguration
{
public:
    WithoutLogConfiguration() : m_path(ServerFixture::ProgramFolder() + QStringLiteral("/Mirentol32_Core.logcfg"))
    {
        m_moved = QFile::rename(m_path, m_path + QStringLiteral(".off"));
    }
    ~WithoutLogConfiguration()
    {
        if (m_moved)
            QFile::rename(m_path + QStringLiteral(".off"), m_path);
    }
    bool Moved() const { return m_moved; }

private:
    QString m_path;
    bool m_moved = false;
};
} // namespace

TEST_F(ServerTest, WithoutALogConfigurationEachRunIsFramedAndItsFailuresSaid)
{
    WithoutLogConfiguration defaults;
    ASSERT_TRUE(defaults.Moved());
    struct Case
    {
        const char* action;
        std::function<void()> run;
        std::vector<std::pair<const char*, const char*>> lines; // level, text
    };
    const QString coreKey = QStringLiteral("SOFTWARE\\TERVAN\\TQS32-Core");
    TestSupport::TempDir empty;
    const Case cases[] = {
        {"a registration",
         [] { EXPECT_EQ(ServerFixture::RunServer({QStringLiteral("-RegServer")}), 0); },
         {{"info", "TraceLog START PID="}, {"info", "TraceLog END"}}},
        {"a start without a database",
         [&] {
             ASSERT_TRUE(Platform::CRegistry::WriteString(Platform::RegHive::LocalMachine, coreKey, QStringLiteral("Path"),
                                                          empty.Path()));
             EXPECT_EQ(ServerFixture::RunServer({}), 255);
             Platform::CRegistry::DeleteKey(Platform::RegHive::LocalMachine, QStringLiteral("SOFTWARE"));
         },
         {{"info", "TraceLog START PID="},
          {"error", "Opening DB failed with hr=0x"},
          {"error", "Error message: Could not open the Database!"},
          {"info", "TraceLog END"}}},
    };
    const QString log = ServerFixture::LogPath();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.action);
        // Without its configuration a run starts the log afresh.
        c.run();
        const QStringList lines = LinesAfter(log, 0);
        for (const auto& [level, text] : c.lines)
        {
            const QString tag = QStringLiteral("[%1]").arg(QLatin1String(level));
            const QLatin1String word(text);
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                    [&](const QString& l) { return l.contains(tag) && l.contains(word); }))
                << tag.toStdString() << " " << text << "\n" << lines.join(QLatin1Char('\n')).toStdString();
        }
        EXPECT_TRUE(lines.filter(QStringLiteral("[trace]")).isEmpty()) << "trace lines only when configured";
    }
}
