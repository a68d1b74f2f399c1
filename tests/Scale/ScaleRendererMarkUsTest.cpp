// The marking controller: the LOADJOB client against a scripted controller on port 3000 (reply
// table, escaping, replies in pieces, silent and closing controllers), and the job renderer (the
// template split, the elements, the files it writes and the load request it makes).
#include "MarkUsPeer.h"
#include "MarkUsSocket.h"
#include "ScaleRendererMarkUs.h"

#include "ScaleLayer.h"
#include "ScaleLine.h"
#include "ScaleTestSupport.h"
#include "ScaleText.h"

#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using ScaleTest::CMarkUsPeer;

namespace
{
// The 0 is the piece's delay in milliseconds, so the whole reply goes out in one go.
CMarkUsPeer::Script Reply(const QByteArray& bytes)
{
    CMarkUsPeer::Script script;
    script.reply = {{bytes, 0}};
    return script;
}

// A client connected to the peer, with short time-outs.
bool ConnectedClient(CMarkUsSocket& socket, const CMarkUsPeer& peer)
{
    // The three values are the connect time-out, the limit for a whole reply and the pause that
    // ends a reply, in milliseconds. The 150 ms pause has to stay above the gaps between the
    // pieces of a scripted reply: the table below uses gaps of 60 ms, and a shorter pause would
    // cut such a reply in two.
    socket.SetTimeouts(2000, 1500, 150);
    return socket.Create() && socket.Connect(peer.Address(), CMarkUsSocket::kPort);
}

// The set named "Other" comes first, with the same content element inside, so a renderer that took
// the first set or the first content would put the elements in the wrong place. The "Scale" set
// has its name as the second attribute, so the name has to be found wherever it stands in the tag.
const char kMarkUsTemplate[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                               "<MarkJob Version=\"2\">\r\n"
                               "\t<MarkSet Name=\"Other\">\r\n"
                               "\t\t<MarkContent Version=\"2\">\r\n"
                               "\t\t</MarkContent>\r\n"
                               "\t</MarkSet>\r\n"
                               "\t<MarkSet Version=\"2\" Name=\"Scale\">\r\n"
                               "\t\t<MarkContent Version=\"2\">\r\n"
                               "\t\t</MarkContent>\r\n"
                               "\t</MarkSet>\r\n"
                               "</MarkJob>\r\n";

// With --noout xmllint only parses the file, so this proves well-formed XML, not that the elements
// suit the controller. The exit code starts at -1 so that a run that never sets it cannot pass for
// success; the tool's messages are left in output for the failure text.
bool XmlLintAccepts(const QString& file, QByteArray& output)
{
    int exitCode = -1;
    return ScaleTest::RunTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file}, output, exitCode) &&
           exitCode == 0;
}

// Lengths are hundredths of a millimetre: the text stands at 10 mm, 20 mm and is 2.5 mm in size.
// The font name carries an ampersand and quotes because it ends up in an XML attribute, where both
// must be escaped.
std::unique_ptr<CScaleText> MarkUsText(const QString& text, int orientation = 0, int align = CScaleText::kLeft)
{
    auto object = std::make_unique<CScaleText>(1000, 2000, 400, 300, 250, QStringLiteral("A&B \"Sans\""), text, QString(),
                                               QString(), 0);
    object->SetOrientation(orientation);
    object->SetAlign(align);
    return object;
}
} // namespace

TEST(MarkUsSocket, RequestAndReplyTable)
{
    // The colon separates the command from its parameter and the backslash is the escape
    // character, so both get a backslash in front when they belong to the path.
    EXPECT_EQ(CMarkUsSocket::EscapePath(QStringLiteral("C:\\Jobs\\x.mjb")), QByteArray("C\\:\\\\Jobs\\\\x.mjb"));

    // The pieces the controller sends, the result LoadJob must return, and the exact error text,
    // which is empty after a successful load.
    struct Case
    {
        QList<CMarkUsPeer::Piece> reply;
        bool loaded;
        QString error;
    };
    // Error texts quote the command as it was sent, with the path escaped, but without the line
    // end.
    const QString command = QStringLiteral("LOADJOB:C\\:\\\\Jobs\\\\x.mjb");
    // The rows follow the ways a reply can fail. A status may have a known reason (-2), be a
    // failure with no reason text, so that the message stops after the line break (-6), or be
    // unknown (7). The others are malformed: two parameters, too short, no separator, or another
    // command's name. "OK" has no separator either but is reported by its length, so the length
    // check comes first. Replies are accepted with and without a line end.
    const Case cases[] = {
        {{{"LOADJOB:1\r\n", 0}}, true, QString()},
        // A reply in pieces is put together.
        {{{"LOAD", 0}, {"JOB:", 60}, {"1\r\n", 60}}, true, QString()},
        {{{"LOADJOB:-2\r\n", 0}},
         false,
         "Der Befehl '" + command + "' hat folgenden Fehler verursacht:\nFile not found - the specified Job file does not exist"},
        {{{"LOADJOB:-6", 0}}, false, "Der Befehl '" + command + "' hat folgenden Fehler verursacht:\n"},
        {{{"LOADJOB:7", 0}}, false, "Der Befehl '" + command + "' hat einen unbekannten Fehler mit Status '7' verursacht"},
        {{{"LOADJOB:1;2", 0}}, false, "Die Antwort '1;2' für Befehl '" + command + "' enthält zu viele Parameter."},
        {{{"OK", 0}}, false, QStringLiteral("Es wurde eine ungültige Antwort 'OK' der Länge 2 empfangen.")},
        {{{"LOADJOB1", 0}}, false, QStringLiteral("In der Antwort 'LOADJOB1' fehlt das Befehlstrennzeichen ':'.")},
        {{{"LOADJOBS:1", 0}},
         false,
         QStringLiteral("Die empfangene Antwort 'LOADJOBS:1' ist für den Befehl 'LOADJOBS'. Es wurde aber eine Antwort für "
                        "den Befehl 'LOADJOB' erwartet.")},
    };
    // One peer serves all the cases; only its script changes, and it does so before the case's
    // client connects.
    CMarkUsPeer peer;
    ASSERT_TRUE(peer.Start({})) << "no loopback address with a free port 3000";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reply.first().bytes.toStdString());
        CMarkUsPeer::Script script;
        script.reply = c.reply;
        peer.SetScript(script);
        // Each case needs a client of its own, because error texts add up on a client and the
        // comparison below is for the exact text.
        CMarkUsSocket socket;
        ASSERT_TRUE(ConnectedClient(socket, peer));
        EXPECT_EQ(socket.LoadJob(QStringLiteral("C:\\Jobs\\x.mjb")), c.loaded);
        EXPECT_EQ(socket.GetErrorText(), c.error);
    }
    // Every case asks for the same path, so the first request stands for all of them. It shows the
    // line end that the quoted command leaves out.
    EXPECT_EQ(peer.Requests().first(), QByteArray("LOADJOB:C\\:\\\\Jobs\\\\x.mjb\r\n"));
}

TEST(MarkUsSocket, FaultsEndInClearErrors)
{
    CMarkUsPeer peer;
    ASSERT_TRUE(peer.Start({})) << "no loopback address with a free port 3000";

    // A silent controller: the reply time-out ends the wait, reported as an empty reply.
    CMarkUsPeer::Script silent;
    silent.holdMs = 60000; // far longer than both waits below
    peer.SetScript(silent);
    {
        CMarkUsSocket socket;
        ASSERT_TRUE(ConnectedClient(socket, peer));
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(socket.LoadJob(QStringLiteral("a.mjb")));
        // The limit lies between the 1.5 s reply time-out and the 60 s the controller stays
        // silent, with ample room for a slow machine.
        EXPECT_LT(timer.elapsed(), 20000) << "the reply time-out ends the wait, not the controller";
        // A second failure on the same client adds a line.
        EXPECT_FALSE(socket.LoadJob(QStringLiteral("a.mjb")));
        const QString once = QStringLiteral("Es wurde eine ungültige Antwort '' der Länge 0 empfangen.");
        EXPECT_EQ(socket.GetErrorText().toStdString(), (once + u'\n' + once).toStdString());
    }
    // A controller that closes without answering.
    CMarkUsPeer::Script closing;
    closing.closeAtOnce = true;
    peer.SetScript(closing);
    {
        CMarkUsSocket socket;
        ASSERT_TRUE(ConnectedClient(socket, peer));
        EXPECT_FALSE(socket.LoadJob(QStringLiteral("a.mjb")));
        // Only the start is compared, which leaves the reported length open.
        EXPECT_TRUE(socket.GetErrorText().startsWith(QStringLiteral("Es wurde eine ungültige Antwort ''")));
    }
    // A controller that never takes the connection (its queue is full): the connect time-out ends
    // the wait.
    {
        // A bare listener that never calls accept, so finished connections pile up in its queue.
        // The port stays 0 in the address, which lets the system pick a free one; getsockname then
        // reads it back.
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // A backlog of 0 asks for the shortest queue, but the system may still let a connection or
        // more in. That is why the loop below tries up to six clients until one is left waiting.
        ASSERT_EQ(::listen(listener, 0), 0);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        // The clients that did connect are kept open while the next ones try, so that the queue
        // stays full.
        std::vector<std::unique_ptr<CMarkUsSocket>> waiting;
        bool timedOut = false;
        QElapsedTimer timer;
        for (int i = 0; i < 6 && !timedOut; ++i)
        {
            auto socket = std::make_unique<CMarkUsSocket>();
            socket->SetTimeouts(300, 300, 100);
            ASSERT_TRUE(socket->Create());
            // Restarted for each client, so the check after the loop measures only the last
            // attempt, the one that timed out.
            timer.start();
            timedOut = !socket->Connect(QStringLiteral("127.0.0.1"), ntohs(address.sin_port));
            waiting.push_back(std::move(socket));
        }
        EXPECT_TRUE(timedOut);
        EXPECT_LT(timer.elapsed(), 20000) << "the connect time-out ends the wait, long before the system's own";
        ::close(listener);
    }
    // Nobody listens on another loopback address; an unknown host name.
    CMarkUsSocket refused;
    refused.SetTimeouts(2000, 1000, 100);
    ASSERT_TRUE(refused.Create());
    EXPECT_FALSE(refused.Connect(QStringLiteral("127.0.0.1"), 1));
    // The top-level domain "invalid" is reserved and never resolves, so this fails in the name
    // lookup, before any connection is tried.
    EXPECT_FALSE(refused.Connect(QStringLiteral("no-such-host.invalid"), CMarkUsSocket::kPort));
    // A send on a client that never connected is reported at once.
    CMarkUsSocket unconnected;
    EXPECT_FALSE(unconnected.LoadJob(QStringLiteral("a.mjb")));
    // The length -1 tells this case from a silent controller, whose empty reply has the length 0.
    EXPECT_EQ(unconnected.GetErrorText(), QStringLiteral("Es wurde eine ungültige Antwort '' der Länge -1 empfangen."));
}

TEST(MarkUsSocket, NeitherADrippingControllerNorASilentResolverHoldsTheProgram)
{
    // A controller that sends its reply one byte every quarter second, for a minute.
    CMarkUsPeer peer;
    CMarkUsPeer::Script dripping;
    // 9 characters and 231 blanks make 240 pieces of 250 ms each, which is 60 s.
    for (char c : QByteArray("LOADJOB:1") + QByteArray(231, ' '))
        dripping.reply.append({QByteArray(1, c), 250});
    ASSERT_TRUE(peer.Start(dripping)) << "no loopback address with a free port 3000";
    {
        // ConnectedClient is of no use here: its 150 ms pause is shorter than the drip's 250 ms
        // and would end the reply between two bytes.
        CMarkUsSocket socket;
        // The pause that ends a reply is longer than the drip's: only the deadline ends it.
        socket.SetTimeouts(2000, 3000, 1000);
        ASSERT_TRUE(socket.Create() && socket.Connect(peer.Address(), CMarkUsSocket::kPort));
        QElapsedTimer timer;
        timer.start();
        // In the 3 s allowed about 12 bytes arrive, so the complete "LOADJOB:1" is already among
        // them. The load still fails: a reply cut off by the deadline is not taken as an answer,
        // even if its beginning would be a good one.
        EXPECT_FALSE(socket.LoadJob(QStringLiteral("a.mjb")));
        EXPECT_LT(timer.elapsed(), 20000) << "the reply's time limit holds for the whole reply";
        EXPECT_TRUE(socket.GetErrorText().startsWith(QStringLiteral("Es wurde eine ungültige Antwort 'LOADJOB")))
            << socket.GetErrorText().toStdString();
    }

    // A name whose lookup does not come back: the connect time-out ends the wait.
    static std::atomic<int> lookups{0};
    // The lookup sleeps for 5 s, well past the 1 s connect time-out. Its counter is static so that
    // the lambda needs no capture and the counter still exists however late a lookup touches it.
    CMarkUsSocket::SetNameLookup([](const char*, const char*, const addrinfo*, addrinfo**) {
        ++lookups;
        std::this_thread::sleep_for(std::chrono::seconds(5));
        return EAI_AGAIN;
    });
    CMarkUsSocket socket;
    socket.SetTimeouts(1000, 1000, 100);
    ASSERT_TRUE(socket.Create());
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(socket.Connect(QStringLiteral("marking-controller.example"), CMarkUsSocket::kPort));
    EXPECT_LT(timer.elapsed(), 20000) << "the name lookup counts against the connect time-out";
    // A lookup waited out for its full 5 s would also pass the 20 s check, so the error code is
    // the stricter sign of a time-out.
    EXPECT_EQ(socket.GetLastError(), ETIMEDOUT);
    EXPECT_EQ(lookups, 1);
    // The replacement is set for the class, not for one client, and would otherwise also serve the
    // clients of later tests.
    CMarkUsSocket::SetNameLookup(nullptr);
}

TEST(ScaleRendererMarkUs, JobElements)
{
    TestSupport::TempDir dir;
    dir.Write(QStringLiteral("default.mjb"), kMarkUsTemplate);
    CScale scale;
    scale.SetSize(5000, 3000);
    CScaleLayer* layer = scale.AddLayer(QStringLiteral("L"));
    layer->AddObject(std::make_unique<CScaleLine>(0, 0, 1000, 0, 0, 50), FALSE);
    layer->AddObject(MarkUsText(QStringLiteral("a<b & c")), FALSE);
    layer->AddObject(MarkUsText(QString::fromLatin1("\xe4"), 90), FALSE);
    // kTop is a vertical alignment; the count of "Left" further down shows that such a text still
    // gets the horizontal default.
    auto odd = MarkUsText(QStringLiteral("x"), 0, CScaleText::kTop);
    layer->AddObject(std::move(odd), FALSE);

    CScaleRendererMarkUs renderer;
    renderer.SetTemplatePath(dir.Path());
    renderer.SetZeroPoint(0, 0);
    renderer.SetPlacement(0, 3);
    ASSERT_TRUE(renderer.Begin());
    ASSERT_TRUE(renderer.RenderScale(&scale));
    const QByteArray job = renderer.GetJob();
    // The template has CRLF line ends, the job has LF only, hence the carriage returns removed
    // from the expected text. The first 8 lines reach down to the opening content tag of the
    // "Scale" set.
    const QList<QByteArray> lines = job.split('\n');

    // The template up to the scale set's content, the elements, then the rest of the template.
    EXPECT_EQ(lines.mid(0, 8).join('\n'), QByteArray(kMarkUsTemplate).replace("\r", "").split('\n').mid(0, 8).join('\n'));
    EXPECT_TRUE(job.endsWith("\n\t\t</MarkContent>\n\t</MarkSet>\n</MarkJob>\n"));
    // A line 0.5 mm wide with an 0.08 mm beam: 7 strokes, the first 0.24 mm below the line, moved by
    // one beam width because the scale has no offset.
    EXPECT_EQ(job.count("<MarkPolyline Version=\"2\" Name=\"Polyline 3\">"), 7);
    // 0.24 mm is three beam widths, so Y is -0.24 + 0.08 = -0.16. The X values are the line's ends
    // at 0 and 10 mm, each moved by the same 0.08 mm.
    EXPECT_TRUE(job.contains("\t\t\t\t<Point X=\"0.080000000000\" Y=\"-0.160000000000\" />\n"
                             "\t\t\t\t<Point X=\"10.080000000000\" Y=\"-0.160000000000\" />\n"));
    // All three texts get the same name, so the name does not identify an element within the job.
    EXPECT_EQ(job.count("<MarkText Version=\"2\" Name=\"Text 1\" Type=\"Freeform\">"), 3);
    EXPECT_TRUE(job.contains("<Content>a&lt;b &amp; c</Content>"));
    EXPECT_TRUE(job.contains("<Content>\xc3\xa4</Content>"));
    // Turned by 90 degrees, the text's origin moves right by its size: 10 + 0.08 + 2.50 = 12.58,
    // while Y stays at 20 + 0.08. It is the text size of 250 that counts here, not the object's
    // height of 300.
    EXPECT_TRUE(job.contains("<Transform>0.0 -1.0 1.0 0.0 12.58 20.08</Transform>"));
    EXPECT_TRUE(job.contains("<Transform>1.0 0.0 0.0 1.0 10.08 20.08</Transform>"));
    EXPECT_TRUE(job.contains("Name=\"A&amp;B &quot;Sans&quot;\" Encoding=\"Unicode\" Size=\"2.50\""));
    EXPECT_EQ(job.count("<HAlignment>Left</HAlignment>"), 3);

    // The job is well-formed XML.
    const QString file = dir.Write(QStringLiteral("job.mjb"), job);
    QByteArray output;
    EXPECT_TRUE(XmlLintAccepts(file, output)) << output.toStdString();

    // Without a scale mark set the elements follow the whole template.
    dir.Write(QStringLiteral("plain.mjb"), "<MarkJob>\n</MarkJob>\n");
    CScale plain;
    plain.SetSize(100, 100);
    ASSERT_TRUE(ScaleTest::ReadScaleText(
        plain, "<scale width=\"100\" height=\"100\"><fobaextras markustemplate=\"plain.mjb\"/>"
               "<layer id=\"1\" name_de=\"L\" printable=\"TRUE\"><scaleobject type=\"LINE\" x=\"0\" y=\"0\" x2=\"10\" y2=\"0\" penwidth=\"1\"/>"
               "</layer></scale>"));
    ASSERT_TRUE(renderer.RenderScale(&plain));
    // The renderer is the one used above, so a match at the very start also shows that RenderScale
    // replaces the previous job instead of adding to it.
    EXPECT_TRUE(renderer.GetJob().startsWith("<MarkJob>\n</MarkJob>\n\t\t<MarkPolyline"));
}

TEST(ScaleRendererMarkUs, OutputWritesSendsAndCleansUp)
{
    TestSupport::TempDir dir;
    TestSupport::ScopedEnv runtime("MIRENTOL_RUNTIME_DIR", QFile::encodeName(dir.Path()).constData());
    dir.Write(QStringLiteral("default.mjb"), kMarkUsTemplate);
    // The jobs get a folder of their own, because the template and the runtime copy lie in the
    // outer one and would spoil the checks for an empty folder.
    const QString jobs = dir.Path() + QStringLiteral("/jobs");
    QDir().mkpath(jobs);
    CMarkUsPeer peer;
    ASSERT_TRUE(peer.Start(Reply("LOADJOB:1\r\n"))) << "no loopback address with a free port 3000";

    CScale scale;
    scale.SetSize(1000, 1000);
    scale.AddLayer(QStringLiteral("L"))->AddObject(std::make_unique<CScaleLine>(0, 0, 10, 10, 0, 1), FALSE);
    CScaleRendererMarkUs renderer;
    renderer.SetTemplatePath(dir.Path());
    renderer.SetLaserAddress(peer.Address());
    renderer.SetSocketTimeouts(2000, 2000);
    // Save path and load path stand for the same folder as seen from two sides: the renderer
    // writes the file under the save path, and the controller is told to load it from the load
    // path.
    renderer.SetLoadPath(QStringLiteral("D:\\Jobs"));

    // Not open, then no save path: errors after the copy in the runtime folder was written.
    const QString copy = dir.File(QStringLiteral("TQS_MARKUS.mjb"));
    EXPECT_FALSE(renderer.Output(&scale, 0));
    EXPECT_EQ(renderer.GetErrors(), QStringLiteral("Das MarkUs-System ist nicht initialisiert."));
    EXPECT_TRUE(QFile::exists(copy));
    renderer.Begin();
    EXPECT_FALSE(renderer.Output(&scale, 0));
    EXPECT_EQ(renderer.GetErrors(), QStringLiteral("Es ist kein Speicherpfad für MarkUs angegeben."));

    // Loaded: the controller was asked for the file under the load path, which is gone afterwards.
    renderer.SetSavePath(jobs);
    ASSERT_TRUE(renderer.Output(&scale, 0)) << renderer.GetErrors().toStdString();
    const QString name = renderer.GetLastJobFile();
    // The name is the local time down to the millisecond. No number follows, because the name was
    // still free.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d{3}\\.mjb$")).match(name).hasMatch())
        << name.toStdString();
    EXPECT_EQ(peer.Requests().last(), "LOADJOB:D\\:\\\\Jobs\\\\" + name.toLatin1() + "\r\n");
    // Deleting the file after the job is the default; nothing has asked for it up to here.
    EXPECT_TRUE(QDir(jobs).isEmpty());

    // Kept when asked; a job never overwrites another one of the same second.
    renderer.SetDeleteFileAfterJob(FALSE);
    // Every name of this second and the next is taken, however long the writing of them takes.
    const QDateTime now = QDateTime::currentDateTime();
    // Counts the seconds filled so far, so now plus this value is the first second not yet taken.
    // The loop condition always holds after the first round, so at least two seconds are filled;
    // if the writing is slow, further rounds catch up with the clock.
    int seconds = 0;
    do
    {
        // One file for each millisecond, padded to three digits as in the renderer's own names,
        // leaves no free name whatever the moment of the output.
        for (int ms = 0; ms < 1000; ++ms)
            dir.Write(QStringLiteral("jobs/%1-%2.mjb")
                          .arg(now.addSecs(seconds).toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss")))
                          .arg(ms, 3, 10, QChar(u'0')),
                      "old");
        ++seconds;
    } while (now.addSecs(seconds) <= QDateTime::currentDateTime().addSecs(1));
    ASSERT_TRUE(renderer.Output(&scale, 0)) << renderer.GetErrors().toStdString();
    // A taken name gets a counter that starts at 2, so "...-123.mjb" becomes "...-123-2.mjb".
    EXPECT_TRUE(renderer.GetLastJobFile().endsWith(QStringLiteral("-2.mjb"))) << renderer.GetLastJobFile().toStdString();
    QByteArray output;
    EXPECT_TRUE(XmlLintAccepts(jobs + u'/' + renderer.GetLastJobFile(), output)) << output.toStdString();
    // All the old files and the new one: nothing was overwritten, and the job was kept.
    EXPECT_EQ(QDir(jobs).entryList(QDir::Files).size(), seconds * 1000 + 1);

    // A refusing controller: its reason; the file is deleted all the same.
    renderer.SetDeleteFileAfterJob(TRUE);
    QDir(jobs).removeRecursively();
    // removeRecursively deletes the folder itself as well, and the renderer's save path still
    // points to it.
    QDir().mkpath(jobs);
    peer.SetScript(Reply("LOADJOB:-5\r\n"));
    EXPECT_FALSE(renderer.Output(&scale, 0));
    // Only the end is compared, since the text before it quotes the command with a file name made
    // from the time.
    EXPECT_TRUE(renderer.GetErrors().endsWith(
        QStringLiteral("System is busy - A new job cannot be loaded while another job is processed")));
    EXPECT_TRUE(QDir(jobs).isEmpty());

    // Nobody at the address.
    renderer.SetLaserAddress(QStringLiteral("127.0.0.1"));
    // Template and save path are unchanged since the successful outputs, so what fails here is
    // reaching the controller.
    EXPECT_FALSE(renderer.Output(&scale, 0));
}

TEST(ScaleRendererMarkUs, TemplateMustBeReadableAndInsideItsFolder)
{
    TestSupport::TempDir dir;
    // A complete, readable template, so only its place outside the template folder can be the
    // reason for turning it down.
    dir.Write(QStringLiteral("secret.mjb"), kMarkUsTemplate);
    QDir().mkpath(dir.Path() + QStringLiteral("/templates"));
    CScaleRendererMarkUs renderer;
    renderer.Begin();
    renderer.SetTemplatePath(dir.Path() + QStringLiteral("/templates"));
    for (const char* name : {"../secret.mjb", "missing.mjb"})
    {
        CScale scale;
        ASSERT_TRUE(ScaleTest::ReadScaleText(scale, QByteArray("<scale width=\"100\" height=\"100\"><fobaextras "
                                                              "markustemplate=\"") +
                                                        name + "\"/></scale>"));
        EXPECT_FALSE(renderer.Output(&scale, 0));
        // No save path is set, yet the template is what gets reported, so it is read before the
        // save path is checked. The path appears as it was joined, with the ".." left in. The
        // exact match in the second round shows that the first round's error is gone by then.
        EXPECT_EQ(renderer.GetErrors(),
                  QStringLiteral("Die MarkUs-Vorlage '%1' konnte nicht gelesen werden.")
                      .arg(QDir::toNativeSeparators(dir.Path() + QStringLiteral("/templates/") + QString::fromLatin1(name))));
    }
}

TEST(ScaleRendererMarkUs, XmlLintAcceptsTheJobOfEveryShippedDefinition)
{
    ScaleTest::RequirePinnedFont();
    TestSupport::TempDir dir;
    for (const QString& name : ScaleTest::ShippedDefinitions())
    {
        SCOPED_TRACE(name.toStdString());
        CScale scale;
        ASSERT_TRUE(ScaleTest::LoadShippedWithMarks(scale, name));
        CScaleRendererMarkUs renderer;
        renderer.SetTemplatePath(ScaleTest::ShippedScalesDir());
        // RenderScale works without Begin; only Output insists on it.
        ASSERT_TRUE(renderer.RenderScale(&scale)) << renderer.GetErrors().toStdString();
        // Guards against a job that is well-formed merely because hardly anything was drawn.
        EXPECT_GT(renderer.GetJob().count("<MarkText "), 10);
        const QString file = dir.Write(name + QStringLiteral(".mjb"), renderer.GetJob());
        QByteArray output;
        EXPECT_TRUE(XmlLintAccepts(file, output)) << output.toStdString();
    }
}
