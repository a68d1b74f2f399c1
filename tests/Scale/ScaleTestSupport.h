// Helpers of the scale tests: scale text read into a document, the shipped definitions, the pinned
// label font, and a renderer that records what it is asked to draw and paints it into an image.
#pragma once

#include "Scale.h"
#include "ScaleRenderer.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

namespace ScaleTest
{
// Reads the XML text's "scale" element into the document (folder: where symbol files are sought).
bool ReadScaleText(CScale& scale, const QByteArray& xml, const QString& languageCode = QStringLiteral("de"),
                   bool keepVariables = false);
// A layer element of a scale with the given objects.
QByteArray ScaleWithLayer(const QByteArray& objects, const QByteArray& layerAttributes = "id=\"1\" name_de=\"L\"");

// The folder of the shipped definitions beside the programs, and their file names.
QString ShippedScalesDir();
QStringList ShippedDefinitions();

// The face every label test measures with: a metric twin of Arial, from the project's font list.
// Fails the calling test when it is not installed.
extern const char* const kPinnedFont;
void RequirePinnedFont();

// A shipped definition loaded with the marks of a typical flow table (maximum 1600, second set 25)
// and every variable filled with its own name in lower case; false when that fails or asks a
// question.
bool LoadShippedWithMarks(CScale& scale, const QString& name);

// Runs a tool of the tests' packages and waits at most timeoutMs; false (with the reason in output)
// when it did not start or did not end. output gets standard output and error together.
bool RunTool(const QString& program, const QStringList& arguments, QByteArray& output, int& exitCode,
             const QByteArray& input = QByteArray(), int timeoutMs = 60000);

// Points q (descending or not) with their scale positions; the rest of the 20 stay free.
void SetPoints(DynamicDataSet& set, const QList<std::pair<double, double>>& points);

// A renderer that notes each call ("LINE x1 y1 x2 y2" in output units, "CIRCLE", "TEXT text") and,
// when given an image, paints lines, arcs and text boxes into it (y upwards, 0.01 mm per pixel
// times the zoom).
class CRecordingRenderer : public CScaleRenderer
{
public:
    explicit CRecordingRenderer(QImage* image = nullptr) : m_image(image) {}
    BOOL Begin() override { return TRUE; }
    BOOL End() override { return TRUE; }
    BOOL RenderLine(const CScaleLine* line) override;
    BOOL RenderCircle(const CScaleCircle* circle) override;
    BOOL RenderText(const CScaleText* text) override;
    BOOL Output(CScale* scale, int) override { return RenderScale(scale); }

    QStringList calls;
    QStringList layerEvents;

protected:
    void BeginScale(const CScale& scale) override;
    void EndScale(const CScale& scale) override;

private:
    QImage* m_image;
};
} // namespace ScaleTest
