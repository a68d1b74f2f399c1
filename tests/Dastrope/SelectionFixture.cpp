/*
 * Gives each test a fresh selection database and the program's shared objects running on it. SetUp
 * writes the schema and rows through Exec, one statement per call, and then lets
 * StartProgramObjects open the substance, program and selection databases in that order. The rows
 * must be complete before that step, because Exec works on the file through a connection of its
 * own. TearDown takes everything down in reverse.
 */
#include "SelectionFixture.h"

#include "DastropeApp.h"
#include "DastropeObjects.h"
#include "DastropeSubstanceTexts.h"
#include "DpxDb.h"
#include "SubstanceControls.h"
#include "SubstanceDb.h"
#include "Tqs32Db.h"
#include "TqsData.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace DastropeTest
{
QByteArray WrappedBitmap()
{
    QImage image(20, 30, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 200));
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    // The wrapping of an embedded object before the bitmap: a short header, then the class name with
    // its terminating zero.
    const char wrapping[] = "\x15\x1c\x2f\x00"
                            "Bitmap Image";
    // The size comes from sizeof because the header holds a zero byte that would end a strlen
    // count: 4 header bytes, 12 letters and the terminating zero make 17. The literal is in two
    // pieces so that the B is not read as a further hex digit of \x00.
    return QByteArray(wrapping, sizeof wrapping) + bmp;
}

void SelectionFixture::Exec(const QString& sql, const QVariantList& values)
{
    const QString name = QStringLiteral("selection-fixture");
    {
        // The inner block destroys the query and the connection before removeDatabase, which Qt
        // requires of a connection name being removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(SelectionDbPath());
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString();
        for (const QVariant& value : values)
            query.addBindValue(value);
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString() << " " << sql.toStdString();
    }
    QSqlDatabase::removeDatabase(name);
}

void SelectionFixture::SetUp()
{
    m_folder = std::make_unique<DastropeFolder>();
    m_folder->Remove(QStringLiteral("Dastrope.mdb"));
    QFile schema(QStringLiteral(MIRENTOL_SOURCE_DIR "/Data/schema/Dastrope.sql"));
    ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
    // Comments go first: they may hold the statement separator.
    QString text;
    // Only the text before the first -- of a line is kept, so the schema must not use -- or a
    // semicolon inside a string literal.
    for (const QString& line : QString::fromUtf8(schema.readAll()).split(QLatin1Char('\n')))
        text += line.section(QStringLiteral("--"), 0, 0) + QLatin1Char('\n');
    for (const QString& statement : text.split(QLatin1Char(';')))
        if (!statement.trimmed().isEmpty())
            Exec(statement);
    // The BM marker is there but no valid bitmap follows it, so family 2 has a picture that cannot
    // be loaded.
    const QByteArray broken = QByteArray("wrapperBM") + QByteArray(40, 'x');
    const char* insert = "INSERT INTO DeviceFamilies (Id, VNumberMask, TypeId, Picture, EL_output, de_name, en_name, de_desc, "
                         "en_desc, de_tip, en_tip) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    Exec(QString::fromLatin1(insert), {1, "VX70*", "4", WrappedBitmap(), -1, "VX70", "VX70", "%DPX_DATA%\\docs\\vx70.pdf",
                                       "", "<b>VX70</b> de", "<b>VX70</b> en"});
    Exec(QString::fromLatin1(insert),
         {2, "VX72*;VX75*", "5;6", broken, 0, "VX72/VX75", "VX72/VX75", "", "", "", "<b>VX72</b> en"});
    Exec(QString::fromLatin1(insert), {3, "QR99*", "9", WrappedBitmap(), -1, "", "Unknown QR", "", "Data/qr.htm#top", "", ""});
    const char* message = "INSERT INTO Messages (\"Key\", Language, Message) VALUES (?, ?, ?)";
    Exec(QString::fromLatin1(message), {"Update_URL", "de", "https://update.example/de"});
    // The doubled backslashes store a backslash and a letter as two characters; turning them into
    // control characters is left to the reader of the message.
    Exec(QString::fromLatin1(message), {"Two \"quoted\" words", "de", "Eins\\nZwei\\tDrei\\rVier \\x"});
    Exec(QString::fromLatin1(message), {"Maker", "de", "TERVAN und Tervan und tervan"});
    Exec(QString::fromLatin1(message), {"Temperature_out_of_range", "de", "Temperatur ausserhalb"});
    Exec(QString::fromLatin1(message), {"Pressure_out_of_range", "de", "Druck ausserhalb"});
    Exec(QString::fromLatin1(message), {"Contact_for_out_of_range_data", "de", "Bitte Vertrieb fragen"});

    // Installed before the start, so that questions asked while the objects are built are answered
    // too.
    m_scope = std::make_unique<Platform::CPromptAnswererScope>(&m_answerer);
    QString failure;
    m_objects = StartProgramObjects(failure);
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
}

// The first database that fails ends the chain and sets the text. On success the text is not
// touched, so it must be empty on entry; the objects are returned either way.
std::unique_ptr<CDastropeObjects> StartProgramObjects(QString& failure)
{
    auto objects = std::make_unique<CDastropeObjects>(false);
    CDastropeApp& app = objects->App();
    app.SetDefaultLanguage(QStringLiteral("de"));
    app.InitFramework();
    app.SetLanguage(QStringLiteral("de"));
    // As the program's start does: the shared substance lists and messages in this program's texts.
    InstallDastropeSubstanceTexts();
    g_data->m_pUserUnits = g_userUnits;
    g_data->NewDocument(false);
    if (g_substanceDb->Open(1) < 0)
        failure = QStringLiteral("the substance database does not open");
    else if (FAILED(g_tqsDb->Open(1)))
        failure = QStringLiteral("the program database does not open: ") + g_tqsDb->GetErrorText();
    else if (g_dpxDb->Open(QString()) < 0)
        failure = QStringLiteral("the selection database does not open: ") + g_dpxDb->GetErrorText();
    return objects;
}

void SelectionFixture::TearDown()
{
    // The objects go while prompts are still answered, and the folder with the database files goes
    // last.
    SubstanceUi::SetTextSource(nullptr);
    m_objects.reset();
    m_scope.reset();
    m_folder.reset();
}
} // namespace DastropeTest
