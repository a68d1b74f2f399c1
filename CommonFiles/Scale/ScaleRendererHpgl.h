// The scale for a pen plotter that speaks HP-GL. The document scales the plotter so that one user
// unit is 0.01 mm; it is cut into data blocks of whole commands, written to "TQS_PLOT.hgl" in the
// user's runtime folder, and sent block by block to a serial port with a pause after each block.
// Colours map to pens through the pen table (pen 1 when a colour has none); lines wider than the
// pen can be drawn as parallel strokes; label texts pass through the character replacement table
// and end with the label terminator (ETX).
#pragma once

#include "ScaleOutputRenderer.h"
#include "TraceLog.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

class CScaleRendererHpgl : public CScaleOutputRenderer
{
public:
    static constexpr const char* kPlotFileName = "TQS_PLOT.hgl";
    // Ends a label.
    static constexpr char kLabelTerminator = '\x03';

    CScaleRendererHpgl();
    ~CScaleRendererHpgl() override;

    // Empties the data blocks.
    BOOL Begin() override;
    // Forgets the current pen, size and direction and empties the pen table.
    BOOL End() override;
    BOOL RenderScale(const CScale* scale) override;
    BOOL RenderLine(const CScaleLine* line) override;
    BOOL RenderCircle(const CScaleCircle* circle) override;
    BOOL RenderText(const CScaleText* text) override;
    // Builds the whole document and writes the plot file; FALSE only without a scale (a plot file
    // that cannot be written is logged, the blocks can still be sent).
    BOOL Output(CScale* scale, int flag) override;

    // Sends every block in order to COM<port> (Windows parity and stop-bit codes); stops at the
    // first failure. TRUE when every block went out.
    BOOL SendToPort(int port, int baud, int dataBits, int stopBits, int parity);
    BOOL SendBlock(const QByteArray& block, int port, int baud, int dataBits, int stopBits, int parity);

    void SetMaxDataBlockSize(int size) { m_maxDataBlockSize = size; }
    void SetDataBlockDelay(int milliseconds) { m_dataBlockDelay = milliseconds; }
    void SetExtraInitCommands(const QString& commands) { m_extraInitCommands = commands; }
    void SetPenWidth(int width) { m_penWidth = width; }
    void SetEmulateThickPen(BOOL emulate) { m_emulateThickPen = emulate; }
    void SetPen(COLORREF color, int pen) { m_penTable.insert(color, pen); }
    void ClearPenTable() { m_penTable.clear(); }
    void SetCharReplacement(const QMap<QString, QString>& replacement) { m_charReplacement = replacement; }

    // Appends a command (blanks removed when asked) to the last block, or starts a new block when
    // it does not fit.
    void AddCommand(const QByteArray& command, BOOL removeBlanks);
    // Selects the colour's pen when it is not the current one.
    void SelectPen(COLORREF color);
    const QList<QByteArray>& GetDataBlocks() const { return m_dataBlocks; }
    // The whole document.
    QByteArray GetDocument() const;

protected:
    QPoint PlacementShift(const CScale& scale) const override;

private:
    void AddStrokes(QPoint start, QPoint end, int width, bool firstMove);
    void AppendCommand(const char* command, qsizetype size);
    void AddMove(const char* command, int x, int y);

    CTraceLogger m_log;
    QList<QByteArray> m_dataBlocks;
    int m_maxDataBlockSize = 128;
    int m_dataBlockDelay = 1000;
    QString m_extraInitCommands;
    int m_currentPen = 0;
    int m_currentCharSize = 0;
    int m_currentDirection = 0;
    int m_penWidth = 50;
    BOOL m_emulateThickPen = FALSE;
    QMap<COLORREF, int> m_penTable;
    QMap<QString, QString> m_charReplacement;
};
