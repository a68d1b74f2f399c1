// The scale definitions shipped beside the programs: the program database names them, each loads
// without losing an object, saves to a well-formed file that reads back the same, and carries the
// marks of typical flow tables. Each built scale is drawn to build/screenshots for people to look at.
#include "ScaleCircle.h"
#include "ScaleLine.h"
#include "ScaleSymbol.h"
#include "ScalePanel.h"
#include "ScaleTestSupport.h"
#include "ScaleText.h"

#include "Prompt.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>
#include <tinyxml.h>

namespace
{
// What a reader of the file must get back, object by object.
QString Describe(const CScaleObject& object)
{
    // The shared fields come first and the branch for the object's class adds its own. An object
    // of another class is described by the shared fields alone, so a new class needs a branch here
    // before the read-back test can notice its losses.
    QString text = QStringLiteral("%1 id %2 sort %3 at %4,%5 access %6")
                       .arg(object.GetType())
                       .arg(object.GetId())
                       .arg(object.GetSortOrder())
                       .arg(object.GetX())
                       .arg(object.GetY())
                       .arg(object.GetAccessLevel());
    if (const auto* line = dynamic_cast<const CScaleLine*>(&object))
        text += QStringLiteral(" to %1,%2 pen %3 colour %4")
                    .arg(line->GetX2())
                    .arg(line->GetY2())
                    .arg(line->GetPenWidth())
                    .arg(line->GetColor());
    else if (const auto* circle = dynamic_cast<const CScaleCircle*>(&object))
        text += QStringLiteral(" r %1 from %2 to %3 pen %4 colour %5 points %6")
                    .arg(circle->GetRadius())
                    .arg(circle->GetAlpha1())
                    .arg(circle->GetAlpha2())
                    .arg(circle->GetPenWidth())
                    .arg(circle->GetColor())
                    .arg(circle->GetPoints().size());
    else if (const auto* t = dynamic_cast<const CScaleText*>(&object))
        text += QStringLiteral(" '%1' var %2 '%3' box %4x%5 size %6 %7 align %8 turn %9 colour %10")
                    .arg(t->GetText(), t->GetVariable(), t->GetFriendlyName())
                    .arg(t->GetWidth())
                    .arg(t->GetHeight())
                    .arg(t->GetTextSize())
                    .arg(t->GetFontName())
                    .arg(t->GetAlign())
                    .arg(t->GetOrientation())
                    .arg(t->GetColor());
    else if (const auto* symbol = dynamic_cast<const CScaleSymbol*>(&object))
    {
        text += QStringLiteral(" %1 at %2,%3 angle %4 zoom %5:")
                    .arg(symbol->GetFileName())
                    .arg(symbol->GetSymbolX())
                    .arg(symbol->GetSymbolY())
                    .arg(symbol->GetAngle())
                    .arg(symbol->GetZoomFactor());
        // Sub-objects go through the same function, so a symbol within a symbol is described to
        // its full depth.
        for (const auto& sub : symbol->GetSubObjects())
            text += QStringLiteral(" [") + Describe(*sub) + u']';
    }
    return text;
}

QStringList Describe(const CScale& scale)
{
    // One line per scale, layer and object lets a failed comparison point at the item that
    // differs. The order of layers and objects counts too, because the lists are compared place by
    // place.
    QStringList lines{QStringLiteral("scale %1x%2 offset %3,%4 language %5")
                          .arg(scale.GetWidth())
                          .arg(scale.GetHeight())
                          .arg(scale.GetOffsetX())
                          .arg(scale.GetOffsetY())
                          .arg(scale.GetLanguage())};
    for (int i = 0; i < scale.GetLayerCount(); ++i)
    {
        const CScaleLayer& layer = *scale.GetLayer(i);
        lines.append(QStringLiteral("layer %1 '%2' sort %3 visible %4 printable %5 border %6")
                         .arg(layer.GetId())
                         .arg(layer.GetName())
                         .arg(layer.GetSortOrder())
                         .arg(layer.IsVisible())
                         .arg(layer.IsPrintable())
                         .arg(layer.IsScaleBorder()));
        for (const auto& object : layer.GetObjects())
            lines.append(QStringLiteral("  ") + Describe(*object));
    }
    return lines;
}

// Number of "scaleobject" elements per "layer" element of the file.
QList<int> ObjectElementsPerLayer(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    TiXmlDocument doc;
    // Parsing with TinyXML directly keeps the count independent of CScale, whose reading it is
    // there to check.
    EXPECT_TRUE(doc.Parse(file.readAll().constData(), nullptr, TIXML_ENCODING_UTF8));
    QList<int> counts;
    // The file must have a "scale" element, since its result is used without a check.
    for (const TiXmlElement* layer = doc.FirstChildElement("scale")->FirstChildElement("layer"); layer;
         layer = layer->NextSiblingElement("layer"))
    {
        int count = 0;
        // Only direct children of the layer are counted; elements nested inside an object are not.
        for (const TiXmlElement* o = layer->FirstChildElement("scaleobject"); o; o = o->NextSiblingElement("scaleobject"))
            ++count;
        counts.append(count);
    }
    return counts;
}

// A copy of the shipped folder, so that saved files find their symbol files beside them.
QString CopyShippedFolder(const TestSupport::TempDir& dir)
{
    // The slash at the end lets callers append a file name directly.
    const QString folder = dir.Path() + QStringLiteral("/Scales/");
    QDir().mkpath(folder);
    const QDir shipped(ScaleTest::ShippedScalesDir());
    // Only plain files are copied, not subfolders. QFile::copy refuses to overwrite, so the target
    // must be a new folder.
    for (const QString& name : shipped.entryList(QDir::Files))
        EXPECT_TRUE(QFile::copy(shipped.filePath(name), folder + name)) << name.toStdString();
    return folder;
}

void SaveScreenshot(const CScale& scale, const QString& name)
{
    const double zoom = 0.1; // 10 pixels per millimetre
    // The extra pixel makes room for the far edge: a width of 4000 gives 401 columns, and the
    // coordinate 4000 falls on column 400.
    QImage image(static_cast<int>(scale.GetWidth() * zoom) + 1, static_cast<int>(scale.GetHeight() * zoom) + 1,
                 QImage::Format_RGB32);
    ScaleTest::CRecordingRenderer renderer(&image);
    renderer.SetZoom(zoom);
    // The recording renderer keeps the base class's choice of layers, so the picture shows the
    // printable ones.
    ASSERT_TRUE(renderer.RenderScale(&scale));
    const QString folder = QStringLiteral(MIRENTOL_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + QStringLiteral("/Scale_") + name + QStringLiteral(".png")));
}
} // namespace

TEST(ShippedScales, TheProgramDatabaseNamesEachDefinition)
{
    const QStringList shipped = ScaleTest::ShippedDefinitions();
    ASSERT_FALSE(shipped.isEmpty()) << "no definitions in " << ScaleTest::ShippedScalesDir().toStdString();
    QStringList named;
    {
        // The inner block ends the life of the query and the database handle before removeDatabase
        // is called; Qt warns that the connection is still in use when a handle remains.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ShippedScales"));
        // The file is opened as an SQLite database in spite of its ending.
        db.setDatabaseName(ScaleTest::ShippedScalesDir() + QStringLiteral("/../TQS32DB.mdb"));
        // Connect options take effect only if they are set before open.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        ASSERT_TRUE(db.open());
        // A query built with its text and a database runs at once, so next can follow without
        // exec.
        QSqlQuery query(QStringLiteral("SELECT SDFName FROM TQS_SDF_Name ORDER BY SDFName"), db);
        while (query.next())
            named.append(query.value(0).toString());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("ShippedScales"));
    // Both lists are sorted by name, so a definition missing on either side, or named twice in the
    // table, fails here.
    EXPECT_EQ(named, shipped);
}

TEST(ShippedScales, LoadSaveAndReadBack)
{
    // Questions raised while loading or saving are answered without a person and noted, so that
    // the check after the loop can demand that there were none.
    Platform::CDefaultButtonAnswerer answerer;
    Platform::CPromptAnswererScope scope(&answerer);
    TestSupport::TempDir dir;
    // The test saves beside the definitions, so it works in a copy and leaves the shipped folder
    // unchanged.
    const QString folder = CopyShippedFolder(dir);
    for (const QString& name : ScaleTest::ShippedDefinitions())
    {
        SCOPED_TRACE(name.toStdString());
        CScale scale;
        ASSERT_TRUE(scale.Load(folder + name, true, QStringLiteral("de")));
        // The counts come straight after loading, before any marks are built, so they must match
        // the elements in the file layer by layer. An object the reader rejects shows up as a
        // smaller number in its layer.
        QList<int> loaded;
        for (int i = 0; i < scale.GetLayerCount(); ++i)
            loaded.append(scale.GetLayer(i)->GetObjectCount());
        EXPECT_EQ(loaded, ObjectElementsPerLayer(folder + name)) << "objects dropped";
        // The scale reports the language written in its file, not the code "de" passed to Load.
        EXPECT_EQ(scale.GetLanguage(), QStringLiteral("german"));
        // The marks test builds on these two: a data set with a known base type and the layer that
        // receives its marks.
        EXPECT_NE(scale.GetDataSet(0).baseType, DynamicDataSet::kBaseUndefined);
        EXPECT_NE(scale.FindLayer(QStringLiteral("_DYNAMIC1_")), nullptr);
        for (int i = 0; i < scale.GetLayerCount(); ++i)
            EXPECT_NE(scale.GetLayer(i)->GetName(), QStringLiteral("?"));
        for (const CScaleVariable& variable : scale.GetVariables())
            EXPECT_NE(variable.m_text, QStringLiteral("?")) << variable.m_name.toStdString();

        // The new ending keeps the copied definition from being overwritten, and the same folder
        // keeps the symbol files within reach when the saved file is loaded.
        const QString saved = folder + QFileInfo(name).completeBaseName() + QStringLiteral(".skl");
        ASSERT_TRUE(scale.Save(saved));
        QProcess xmllint;
        // An outside parser judges the file, so a mistake shared by the program's own writer and
        // reader still shows. With --noout it prints errors but not the document.
        xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), saved});
        // waitForFinished also returns false when the tool could not be started.
        ASSERT_TRUE(xmllint.waitForFinished(30000)) << "xmllint (scripts/deps/scale.txt) did not run";
        EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();

        // Reading into a new scale makes sure that nothing left over from the first load can hide
        // a loss.
        CScale back;
        ASSERT_TRUE(back.Load(saved, false, QStringLiteral("de")));
        EXPECT_EQ(Describe(back), Describe(scale));
        // The writer leaves the data sets, row data and extras out.
        EXPECT_EQ(back.GetDataSet(0).baseType, DynamicDataSet::kBaseUndefined);
    }
    EXPECT_TRUE(answerer.asked.isEmpty());
}

TEST(ShippedScales, MarksOfTypicalFlowTables)
{
    // Labels are measured with this face, so without it the layout of the marks would differ
    // between machines.
    ScaleTest::RequirePinnedFont();
    for (const QString& name : ScaleTest::ShippedDefinitions())
    {
        SCOPED_TRACE(name.toStdString());
        CScale scale;
        ASSERT_TRUE(ScaleTest::LoadShippedWithMarks(scale, name));
        // The second set is checked only where the definition has one. Eleven flow values give 11
        // marks and 11 labels, and at least one intermediate mark in each of the ten gaps brings
        // the minimum to 32 objects.
        for (int set = 1; set <= (scale.HasSecondDataSet() ? 2 : 1); ++set)
        {
            const CScaleLayer* layer = scale.FindLayer(QStringLiteral("_DYNAMIC%1_").arg(set));
            ASSERT_NE(layer, nullptr);
            // Eleven flow marks with labels and the intermediate marks between them.
            EXPECT_GE(layer->GetObjectCount(), 22 + 10) << "set " << set;
            // Every mark lies on the scale.
            for (const auto& object : layer->GetObjects())
            {
                // The four checks look at the object's own position; the far end of a line or the
                // extent of a text is not covered.
                EXPECT_GE(object->GetX(), 0);
                EXPECT_GE(object->GetY(), 0);
                EXPECT_LE(object->GetX(), scale.GetWidth());
                EXPECT_LE(object->GetY(), scale.GetHeight());
            }
        }
        SaveScreenshot(scale, QFileInfo(name).completeBaseName());

        // The same scale in the editor's preview, fitted into its window.
        QWidget parent;
        // The panel is declared after its parent, so it is destroyed first and leaves the parent's
        // list of children. In the other order the parent would try to delete an object on the
        // stack.
        CScalePanel panel(&parent);
        panel.SetScale(&scale);
        // Fitting brings the whole scale into the 700 by 500 panel, whatever the size of the
        // definition.
        panel.SetAutoFit(TRUE);
        panel.resize(700, 500);
        // Showing the parent shows the panel too, as a child that was not hidden explicitly.
        parent.show();
        const QPixmap preview = panel.grab();
        const QImage picture = preview.toImage();
        // A blank preview must fail. Every second pixel in both directions is looked at, about 350
        // by 250 samples at one device pixel per unit, and more than 200 of them must be dark.
        int ink = 0;
        for (int y = 0; y < picture.height(); y += 2)
            for (int x = 0; x < picture.width(); x += 2)
                ink += qGray(picture.pixel(x, y)) < 100;
        EXPECT_GT(ink, 200);
        const QString file = QFileInfo(name).completeBaseName();
        // SaveScreenshot has already created the folder, and the different prefix keeps the two
        // pictures of a definition apart.
        EXPECT_TRUE(preview.save(QStringLiteral(MIRENTOL_SCREENSHOT_DIR "/ScalePreview_") + file + ".png", "PNG"));
    }
}
