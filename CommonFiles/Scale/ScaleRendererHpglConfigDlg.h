// Settings page of the HPGL plotter (template 305): placement (the maximum size is shown but not
// edited here), the pen width and whether thick lines are drawn as several strokes, the pen of
// each colour, the serial port, the texts replaced in labels, extra initialisation commands and
// the size and pacing of the data blocks. Element "hpglrenderer" of the settings file.
//
// The two tables are grids made over the hidden frames 502 and 504. When the page changes its
// height, the pen table (with its group 503) grows by half the change and the replacement table
// (with its group 513) moves down by that half and grows by the other; their widths stay.
#pragma once

#include "ScaleRendererConfigDlg.h"

class CGridCtrl;
struct HpglRendererSettings;

class CScaleRendererHpglConfigDlg : public CScaleRendererConfigDlg
{
    Q_OBJECT

public:
    static constexpr int IDD = 305;
    enum : int
    {
        IDC_BAUD = 311,
        IDC_COMPORT = 319,
        IDC_DATABITS = 335,
        IDC_EXTRAINITCOMMANDS = 399,
        IDC_PARITY = 405,
        IDC_MAXDATABLOCKSIZE = 454,
        IDC_DATABLOCKDELAY = 455,
        IDC_STOPBITS = 459,
        IDC_PENWIDTH = 500,
        IDC_EMULATETHICKPEN = 501,
        IDC_PENGRID = 502,
        IDC_PENGROUP = 503,
        IDC_SUBSTITUTIONGRID = 504,
        IDC_SUBSTITUTIONGROUP = 513
    };
    // The most characters of the extra initialisation commands.
    static constexpr int kMaxExtraInitCommands = 500;
    // Empty rows below the entries of a table, for new ones.
    static constexpr int kEmptyGridRows = 10;

    CScaleRendererHpglConfigDlg(CProgramSettings* settings, QWidget* parent);
    ~CScaleRendererHpglConfigDlg() override;

    // The pen table into the pen grid: one row per pen from 1 on ("%d", "#rrggbb"), then empty rows.
    void FillPenGrid(const HpglRendererSettings& hpgl);
    // The pen grid into the pen table: empty rows are passed over; a row without a pen of 1 or
    // more, or whose colour is not "#" and six hexadecimal digits, is left out; a later row with
    // the same colour or pen wins. Returns every row left out, in row order, each told with why.
    QStringList ReadPenGrid(HpglRendererSettings& hpgl);
    // The replacements into their grid (one row per text to replace), then empty rows.
    void FillSubstitutionGrid(const HpglRendererSettings& hpgl);
    // The grid into the replacements: every row with a text to replace; a later row with the same
    // text wins, an empty replacement removes that text from labels.
    void ReadSubstitutionGrid(HpglRendererSettings& hpgl);

    CGridCtrl* GetPenGrid() const { return m_penGrid; }
    CGridCtrl* GetSubstitutionGrid() const { return m_substitutionGrid; }

protected:
    bool OnInitDialog() override;
    QList<int> NumberFieldIds() const override;
    // The maximum size is read-only, and so is the pen width unless thick lines are simulated.
    void ShowSettings(const CProgramSettings& settings) override;
    // The maximum size stays as it was; the pen rows left out are what the warning says.
    QString ReadSettings(CProgramSettings& settings) override;

private:
    // The thick-pen box was clicked: the pen width is read-only unless it is ticked.
    void OnEmulateThickPen();
    CGridCtrl* CreateGridOverFrame(int id);
    void PrepareGrid(CGridCtrl& grid, const QString& first, UINT firstFormat, const QString& second);

    CGridCtrl* m_penGrid = nullptr;
    CGridCtrl* m_substitutionGrid = nullptr;
};
