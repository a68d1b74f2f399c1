// The scale handed to the laser-marking program as one text of its marking commands ("*po=",
// "*li=", "*mi=", "*tt=", "*param="), through its automation object "Foba.Document". A copy of the
// text goes to "TQS_FOBA.bia" in the user's runtime folder.
//
// A "*" ends a command in that language: a scale whose texts (or parameter set or font) hold one
// would let its text become marking commands, so such an output is refused with a message before
// anything is handed over. Texts go in the Windows code page the laser program reads (1252).
//
// A call the program does not take (it went away, it failed) ends the renderer: the next output
// starts the program again.
#pragma once

#include "FobaDocument.h"
#include "ScaleOutputRenderer.h"
#include "TraceLog.h"

#include <QByteArray>
#include <QString>

#include <memory>

class CScaleRendererFoba : public CScaleOutputRenderer
{
public:
    static constexpr const char* kCopyFileName = "TQS_FOBA.bia";

    CScaleRendererFoba();
    ~CScaleRendererFoba() override;

    // Creates the automation object; FALSE when the program is not there.
    BOOL Begin() override;
    BOOL IsOpen() const { return m_open; }
    // Releases the automation object.
    BOOL End() override;
    BOOL RenderScale(const CScale* scale) override;
    BOOL RenderLine(const CScaleLine* line) override;
    BOOL RenderCircle(const CScaleCircle* circle) override;
    BOOL RenderText(const CScaleText* text) override;
    // Renders, writes the copy and hands the text to the program: TRUE once both methods
    // succeeded; FALSE without a scale, when the object is not open (the copy is written all the
    // same), when a call fails (the object is released), or when a "*" in the scale's texts
    // refuses the output.
    BOOL Output(CScale* scale, int flag) override;

    void SetBeamWidth(int width) { m_beamWidth = width; }
    // The command text of the last RenderScale (line feeds, Windows-1252).
    const QByteArray& GetCommandText() const { return m_commandText; }
    // Why the last output failed, for the operator: a refused scale or a failed call; empty when
    // it did not fail or the object was not open.
    const QString& GetFailure() const { return m_failure; }

protected:
    QPoint PlacementShift(const CScale& scale) const override;

private:
    void AddStrokes(QPoint start, QPoint end, int width);
    // Appends a value of the scale into the text, noting a "*" in it.
    void AppendValue(const QString& value);

    CTraceLogger m_log;
    QByteArray m_commandText;
    std::unique_ptr<IFobaDocument> m_document;
    BOOL m_open = FALSE;
    int m_beamWidth = 8;
    // The first value with a "*" met by the last RenderScale.
    QString m_starValue;
    QString m_failure;
};
