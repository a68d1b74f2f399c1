// The output of a reference scale: preview and printer, EPS file, laser marking, HPGL plotter and
// marking controller all implement this class. A job is Begin, the geometry setters, Output with the
// scale, End. The base keeps the common geometry, dispatches objects by kind, renders symbols
// through their sub-objects and runs the common frame of RenderScale; it also finds the file of an
// installed font by its face name.
//
// The common transform (every renderer but the screen renderer):
//   TransformX(x) = trunc((x + shift x + zero point x) * zoom)
//   TransformY(y) = trunc((y + zero point y) * zoom) + shift y
#pragma once

#include "FontFiles.h"
#include "WinTypes.h"

#include <QList>
#include <QPoint>
#include <QString>

#include <functional>

class CScale;
class CScaleCircle;
class CScaleLayer;
class CScaleLine;
class CScaleObject;
class CScaleSymbol;
class CScaleText;

class CScaleRenderer
{
public:
    CScaleRenderer();
    virtual ~CScaleRenderer();
    CScaleRenderer(const CScaleRenderer&) = delete;
    CScaleRenderer& operator=(const CScaleRenderer&) = delete;

    // Starts a job; TRUE on success.
    virtual BOOL Begin() = 0;
    // Finishes a job and releases what Begin took.
    virtual BOOL End() = 0;
    // Dispatches by kind ("LINE", "CIRCLE", "TEXT", "SYMBOL", exact); FALSE for no object or another
    // kind.
    virtual BOOL RenderObject(const CScaleObject* object);
    // The common frame: FALSE without a scale; SetScaleSize with the scale's size; the zero point
    // moved by the scale's offsets and by PlacementShift; BeginScale; every object of the layers
    // that ShowsLayer accepts, in layer and list order, through RenderObject; EndScale; the zero
    // point restored; TRUE. Renderers fill in the middle through the hooks below.
    virtual BOOL RenderScale(const CScale* scale);
    virtual BOOL RenderLine(const CScaleLine* line) = 0;
    virtual BOOL RenderCircle(const CScaleCircle* circle) = 0;
    virtual BOOL RenderText(const CScaleText* text) = 0;
    // Renders each sub-object through RenderObject (they were placed when loaded); TRUE, FALSE for
    // no symbol.
    virtual BOOL RenderSymbol(const CScaleSymbol* symbol);
    // Renders the scale and delivers the result (file, printer, device). Callers pass flag 0.
    virtual BOOL Output(CScale* scale, int flag) = 0;
    virtual int TransformX(int x) const;
    virtual int TransformY(int y) const;

    void SetScaleSize(int width, int height);
    void SetShift(int x, int y);
    void SetZeroPoint(int x, int y);
    void SetZoom(double zoom) { m_zoom = zoom; }
    double GetZoom() const { return m_zoom; }
    int GetScaleWidth() const { return m_scaleWidth; }
    int GetScaleHeight() const { return m_scaleHeight; }
    QPoint GetShift() const { return QPoint(m_shiftX, m_shiftY); }
    QPoint GetZeroPoint() const { return QPoint(m_zeroPointX, m_zeroPointY); }

    // The file name of the installed font with that face name (exact, case-sensitive), as the
    // system's font table stores it; FALSE, with fileName emptied, for an empty face name or an
    // unknown face. The table is read on first use and kept for the process.
    static BOOL FindFontFile(const QString& faceName, QString& fileName);
    // Where FindFontFile takes the font table from (fontconfig by default); tests hand in a list.
    // Empties the map, so the next lookup reads the new source.
    using FontFileSource = std::function<QList<Platform::FontFileValue>()>;
    static void SetFontFileSource(FontFileSource source);

protected:
    // Whether RenderScale draws a layer (by default: when it is printable).
    virtual bool ShowsLayer(const CScaleLayer& layer) const;
    // Added to the zero point during RenderScale after the scale's offsets: the placement of the
    // scale inside the output's maximum size (none by default).
    virtual QPoint PlacementShift(const CScale& scale) const;
    // Called by RenderScale with the job's geometry in place, before the first and after the last
    // object.
    virtual void BeginScale(const CScale& scale);
    virtual void EndScale(const CScale& scale);
    // A length (pen width, radius, text size) in output units: trunc(length * zoom).
    int ScaleLength(int length) const;

private:
    int m_scaleWidth = -1;
    int m_scaleHeight = -1;
    int m_shiftX = 0;
    int m_shiftY = 0;
    int m_zeroPointX = 0;
    int m_zeroPointY = 0;
    double m_zoom = 1.0;
};
