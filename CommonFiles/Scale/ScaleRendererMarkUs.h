// The scale as an XML mark job for the laser-marking controller: the job template's lines are
// copied as they stand, with one element per stroke and per text inserted into the template's mark
// set "Scale"; the job is written into the controller's job folder under a name of its own, the
// controller is asked to load it (CMarkUsSocket, port 3000) and the file is deleted afterwards when
// so configured. A copy of every job goes to "TQS_MARKUS.mjb" in the user's runtime folder.
//
// Errors are collected as texts (GetErrors) for one message to the operator and go to the trace
// log as well.
#pragma once

#include "ScaleOutputRenderer.h"
#include "TraceLog.h"

#include <QByteArray>
#include <QString>

class CScaleRendererMarkUs : public CScaleOutputRenderer
{
public:
    static constexpr const char* kDefaultTemplate = "default.mjb";
    static constexpr const char* kCopyFileName = "TQS_MARKUS.mjb";

    CScaleRendererMarkUs();
    ~CScaleRendererMarkUs() override;

    BOOL Begin() override;
    BOOL End() override;
    BOOL IsOpen() const { return m_open; }
    BOOL RenderScale(const CScale* scale) override;
    BOOL RenderLine(const CScaleLine* line) override;
    BOOL RenderCircle(const CScaleCircle* circle) override;
    BOOL RenderText(const CScaleText* text) override;
    // Renders, writes and loads the job; TRUE when the controller loaded it.
    BOOL Output(CScale* scale, int flag) override;

    QString GetErrors() const { return m_errorText; }
    void AddError(const QString& text, BOOL append);
    // Asks the controller to load the job file of that name from the load path.
    BOOL SendJob(const QString& fileName);
    // Indentation tabs, the line and, when asked, a line feed onto the job.
    void AppendLine(const QByteArray& line, int indentation, BOOL lineFeed);
    // ISO 8859-1 to UTF-8, up to the first zero byte.
    static QByteArray Latin1ToUtf8(const QByteArray& text);
    // The text as XML content: "&", ">", "<", '"' and "'" as entities, then UTF-8 (up to a zero
    // character).
    static QByteArray XmlContent(const QString& text);

    void SetBeamWidth(int width) { m_beamWidth = width; }
    void SetLaserAddress(const QString& address) { m_laserAddress = address; }
    void SetTemplatePath(const QString& path) { m_templatePath = path; }
    void SetSavePath(const QString& path) { m_savePath = path; }
    void SetLoadPath(const QString& path) { m_loadPath = path; }
    void SetDeleteFileAfterJob(BOOL remove) { m_deleteFileAfterJob = remove; }
    // Connect and reply time-outs of the controller connection (milliseconds; 5 s and 30 s).
    void SetSocketTimeouts(int connectMs, int replyMs)
    {
        m_connectTimeoutMs = connectMs;
        m_replyTimeoutMs = replyMs;
    }
    // The job of the last RenderScale (UTF-8 where the template is, line feeds).
    const QByteArray& GetJob() const { return m_job; }
    // The name of the last job file written into the save path.
    const QString& GetLastJobFile() const { return m_lastJobFile; }

protected:
    QPoint PlacementShift(const CScale& scale) const override;

private:
    void Fail(const QString& message, int line);
    void AddPolylines(QPoint start, QPoint end, int width);
    // The lines after an element's transform up to the end of its mark steps (a fill step for
    // texts).
    void AppendMarkSteps(int indentation, bool fill);
    // Reads the template into head and tail; FALSE (with the error added) when it cannot be read.
    BOOL ReadTemplate(const CScale& scale, QByteArray& tail);

    CTraceLogger m_log;
    BOOL m_open = FALSE;
    QByteArray m_job;
    int m_indentation = 2;
    QString m_errorText;
    int m_beamWidth = 8;
    QString m_laserAddress;
    QString m_templatePath;
    QString m_savePath;
    QString m_loadPath;
    BOOL m_deleteFileAfterJob = TRUE;
    int m_connectTimeoutMs = 5000;
    int m_replyTimeoutMs = 30000;
    QString m_lastJobFile;
    // The lines of a stroke element up to its first point.
    QByteArray m_polylineHead;
};
