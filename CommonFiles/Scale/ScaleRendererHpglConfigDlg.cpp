/*
 * Lets the user edit the HP-GL plotter's settings: placement, pen width, serial port, data blocks,
 * pens and character replacements. The constructor builds the controls and swaps two placeholder
 * frames for grids, and OnInitDialog fills the combo boxes. ShowSettings copies the settings into
 * the controls and ReadSettings copies them back, each handing the tables to a Fill or Read method
 * of its own. Rows of the pen table that cannot be kept do not stop the reading: they are left out
 * and named in the text that ReadSettings returns.
 */
#include "ScaleRendererHpglConfigDlg.h"

#include "DoubleFormat.h"
#include "GridCell.h"
#include "GridCtrl.h"
#include "GridOverFrame.h"
#include "ProgramEnvironment.h"
#include "ProgramSettings.h"
#include "ScaleTexts.h"
#include "WinStyles.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>

using namespace WinStyle;
using Controls::BOTTOM_LEFT;
using Controls::DialogItem;
using Controls::MIDDLE_LEFT;
using Controls::TOP_LEFT;

namespace
{
using Dlg = CScaleRendererHpglConfigDlg;

// clang-format off
const DialogItem kHpglConfigControls[] = {
    {"BUTTON", -1, "Zusätzl. Initialisierungs-Befehle", 7, 163, 170, 32, BS_GROUPBOX},
    {"EDIT", Dlg::IDC_EXTRAINITCOMMANDS, nullptr, 14, 176, 156, 12, WS_BORDER | WS_TABSTOP},

    {"BUTTON", -1, "Stiftdicke", 184, 7, 230, 44, BS_GROUPBOX},
    {"STATIC", -1, "Dicke des Stiftes:", 191, 20, 112, 8, WS_GROUP},
    {"CNumericEdit", Dlg::IDC_PENWIDTH, nullptr, 305, 18, 45, 12, WS_BORDER | WS_TABSTOP},
    {"STATIC", -1, "1/100 mm", 354, 20, 56, 8, WS_GROUP},
    {"BUTTON", Dlg::IDC_EMULATETHICKPEN, "Dicke Linien durch Mehrfachstriche simulieren", 191, 35, 216, 10,
     BS_AUTOCHECKBOX | WS_TABSTOP},

    {"BUTTON", -1, "Schnittstelle", 184, 55, 230, 94, BS_GROUPBOX},
    {"STATIC", -1, "COM-Port:", 191, 68, 112, 8, WS_GROUP},
    {"CNumericEdit", Dlg::IDC_COMPORT, nullptr, 305, 66, 45, 12, WS_BORDER | WS_TABSTOP},
    {"STATIC", -1, "Baud:", 191, 84, 112, 8, WS_GROUP},
    {"CNumericEdit", Dlg::IDC_BAUD, nullptr, 305, 82, 45, 12, WS_BORDER | WS_TABSTOP},
    {"STATIC", -1, "Parität:", 191, 100, 112, 8, WS_GROUP},
    {"COMBOBOX", Dlg::IDC_PARITY, nullptr, 305, 98, 72, 80, WinStyle::CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {"STATIC", -1, "Daten Bits:", 191, 116, 112, 8, WS_GROUP},
    {"CNumericEdit", Dlg::IDC_DATABITS, nullptr, 305, 114, 45, 12, WS_BORDER | WS_TABSTOP},
    {"STATIC", -1, "Stop Bits:", 191, 132, 112, 8, WS_GROUP},
    {"COMBOBOX", Dlg::IDC_STOPBITS, nullptr, 305, 130, 45, 60, WinStyle::CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},

    {"BUTTON", -1, "Datenblöcke", 184, 153, 230, 42, BS_GROUPBOX},
    {"STATIC", -1, "max. Größe:", 191, 166, 112, 8, WS_GROUP},
    {"CNumericEdit", Dlg::IDC_MAXDATABLOCKSIZE, nullptr, 305, 164, 45, 12, WS_BORDER | WS_TABSTOP},
    {"STATIC", -1, "Byte", 354, 166, 56, 8, WS_GROUP},
    {"STATIC", -1, "Verzögerung zw. Datenblocks:", 191, 180, 112, 8, WS_GROUP},
    {"CNumericEdit", Dlg::IDC_DATABLOCKDELAY, nullptr, 305, 178, 45, 12, WS_BORDER | WS_TABSTOP},
    {"STATIC", -1, "ms", 354, 180, 56, 8, WS_GROUP},

    // The tables share the height the page gains: the pens take the first half, the replacements
    // move down by it and take the other half.
    {"BUTTON", Dlg::IDC_PENGROUP, "Stifte", 7, 199, 407, 76, BS_GROUPBOX, TOP_LEFT, MIDDLE_LEFT},
    {"STATIC", Dlg::IDC_PENGRID, nullptr, 14, 211, 393, 58, 0, TOP_LEFT, MIDDLE_LEFT},
    {"BUTTON", Dlg::IDC_SUBSTITUTIONGROUP, "Zeichenersetzung", 7, 279, 407, 76, BS_GROUPBOX, MIDDLE_LEFT, BOTTOM_LEFT},
    {"STATIC", Dlg::IDC_SUBSTITUTIONGRID, nullptr, 14, 291, 393, 58, 0, MIDDLE_LEFT, BOTTOM_LEFT},
};
// clang-format on

constexpr int kPenCellMaxLength = 7;
// Limits both columns of the replacement table, so an original may be a short sequence and not
// just a single character.
constexpr int kSubstitutionCellMaxLength = 5;
const char* const kPenNumberChars = "0123456789";
// Upper-case letters suffice because the colour cells are also switched to upper case.
const char* const kPenColorChars = "#0123456789ABCDEF";

// Writes red first, although a COLORREF keeps red in its lowest byte: 0x000000FF becomes
// "#ff0000".
QString HpglColorText(COLORREF color)
{
    return QString::asprintf("#%02x%02x%02x", GetRValue(color), GetGValue(color), GetBValue(color));
}

// Gives the grid the page's own window colour, so that its empty area blends in with the dialog.
COLORREF HpglGridBackground(const QWidget& page)
{
    const QColor color = page.palette().color(QPalette::Window);
    return RGB(color.red(), color.green(), color.blue());
}

// Sets the input rules of one cell. A cell that is missing or of another class is passed over and
// keeps its behaviour.
void HpglCellOptions(CGridCtrl& grid, int row, int col, int maxLength, BOOL numeric, const QString& allowed,
                     BOOL upperCase)
{
    auto* cell = dynamic_cast<CGridCell*>(grid.GetCell(row, col));
    if (!cell)
        return;
    cell->SetMaxLength(maxLength);
    cell->SetNumericMode(numeric);
    cell->SetAllowedChars(allowed);
    cell->SetUpperCase(upperCase);
}
} // namespace

CScaleRendererHpglConfigDlg::CScaleRendererHpglConfigDlg(CProgramSettings* settings, QWidget* parent)
    : CScaleRendererConfigDlg(IDD, settings, parent)
{
    resize(Controls::CDialogUnits(font()).ToPixels(QSize(421, 362)));
    CreatePlacementControls();
    CreateControls(kHpglConfigControls);
    // The frames come from the control table, so CreateControls has to run before the grids can
    // take their place.
    m_penGrid = CreateGridOverFrame(IDC_PENGRID);
    m_substitutionGrid = CreateGridOverFrame(IDC_SUBSTITUTIONGRID);
    if (auto* commands = Controls::GetDlgItem<QLineEdit>(this, IDC_EXTRAINITCOMMANDS))
        commands->setMaxLength(kMaxExtraInitCommands);
    if (auto* thickPen = Controls::GetDlgItem<QAbstractButton>(this, IDC_EMULATETHICKPEN))
        connect(thickPen, &QAbstractButton::clicked, this, [this] { OnEmulateThickPen(); });
}

CScaleRendererHpglConfigDlg::~CScaleRendererHpglConfigDlg() = default;

CGridCtrl* CScaleRendererHpglConfigDlg::CreateGridOverFrame(int id)
{
    // The grid takes the frame's place, id and anchors; the frame goes.
    CGridCtrl* grid = ReplaceFrameByGrid(this, id, m_layout);
    // Without a grid the member stays null. The Fill and Read methods check for that and leave the
    // stored table untouched.
    if (!grid)
        return nullptr;
    const bool pens = id == IDC_PENGRID;
    AddAnchor(grid, pens ? TOP_LEFT : MIDDLE_LEFT, pens ? MIDDLE_LEFT : BOTTOM_LEFT);
    return grid;
}

bool CScaleRendererHpglConfigDlg::OnInitDialog()
{
    CScaleRendererConfigDlg::OnInitDialog();
    if (auto* parity = Controls::GetDlgItem<QComboBox>(this, IDC_PARITY))
    {
        parity->clear();
        // The names stand in the order of the Windows parity codes, 0 for NOPARITY to 4 for
        // SPACEPARITY, so counting up yields each code. The code is kept as item data and is what
        // the settings store.
        int code = 0;
        for (const char* name : {"NOPARITY", "ODDPARITY", "EVENPARITY", "MARKPARITY", "SPACEPARITY"})
            parity->addItem(QLatin1String(name), code++);
    }
    if (auto* stopBits = Controls::GetDlgItem<QComboBox>(this, IDC_STOPBITS))
    {
        // The item data is the Windows stop-bit code and not the number of bits: 0 means one, 1
        // means one and a half and 2 means two.
        stopBits->clear();
        stopBits->addItem(QStringLiteral("1"), 0);
        stopBits->addItem(FormatSignificant(1.5, -1, true), 1);
        stopBits->addItem(QStringLiteral("2"), 2);
    }
    return true;
}

// Lists the edit fields that hold whole numbers. The combo boxes, the check box, the command text
// and the grids are missing because they are read by other means.
QList<int> CScaleRendererHpglConfigDlg::NumberFieldIds() const
{
    return {IDC_XOFFSET,  IDC_YOFFSET, IDC_XSIZE,    IDC_YSIZE,           IDC_PENWIDTH,
            IDC_COMPORT,  IDC_BAUD,    IDC_DATABITS, IDC_MAXDATABLOCKSIZE, IDC_DATABLOCKDELAY};
}

// The pen width can be edited only while thick lines are emulated. A read-only field keeps its
// number, and ReadSettings still stores it.
void CScaleRendererHpglConfigDlg::OnEmulateThickPen()
{
    if (auto* width = Controls::GetDlgItem<QLineEdit>(this, IDC_PENWIDTH))
        width->setReadOnly(!IsChecked(IDC_EMULATETHICKPEN));
}

void CScaleRendererHpglConfigDlg::ShowSettings(const CProgramSettings& settings)
{
    const HpglRendererSettings& hpgl = settings.m_hpglRenderer;
    ShowPlacement(hpgl);
    // The plotting area is shown for information only, which matches ReadSettings leaving the size
    // out.
    for (int id : {IDC_XSIZE, IDC_YSIZE})
        if (auto* size = Controls::GetDlgItem<QLineEdit>(this, id))
            size->setReadOnly(true);
    SetNumber(IDC_PENWIDTH, hpgl.PenWidth);
    SetCheck(IDC_EMULATETHICKPEN, hpgl.EmulateThickPen);
    // Called directly because Qt's clicked signal reports user clicks and not a state set with
    // setChecked. Without it the pen width field could open in the wrong mode.
    OnEmulateThickPen();
    SetNumber(IDC_COMPORT, hpgl.ComPort);
    SetNumber(IDC_BAUD, hpgl.Baud);
    SelectItemData(IDC_PARITY, hpgl.Parity, false);
    SetNumber(IDC_DATABITS, hpgl.DataBits);
    SelectItemData(IDC_STOPBITS, hpgl.StopBits, false);
    SetText(IDC_EXTRAINITCOMMANDS, hpgl.ExtraInitCommands);
    SetNumber(IDC_MAXDATABLOCKSIZE, hpgl.MaxDataBlockSize);
    SetNumber(IDC_DATABLOCKDELAY, hpgl.DataBlockDelay);
    FillPenGrid(hpgl);
    FillSubstitutionGrid(hpgl);
}

// Stores all fields before it looks at the dropped pen rows. A returned text therefore does not
// mean that nothing was saved: the valid rows and the other fields are already in the settings.
QString CScaleRendererHpglConfigDlg::ReadSettings(CProgramSettings& settings)
{
    HpglRendererSettings& hpgl = settings.m_hpglRenderer;
    // The maximum size is not edited here: it stays as it is.
    ReadPlacement(hpgl, false);
    hpgl.PenWidth = GetNumber(IDC_PENWIDTH);
    hpgl.EmulateThickPen = IsChecked(IDC_EMULATETHICKPEN);
    hpgl.ComPort = GetNumber(IDC_COMPORT);
    hpgl.Baud = GetNumber(IDC_BAUD);
    hpgl.Parity = SelectedItemData(IDC_PARITY, hpgl.Parity);
    hpgl.DataBits = GetNumber(IDC_DATABITS);
    hpgl.StopBits = SelectedItemData(IDC_STOPBITS, hpgl.StopBits);
    // Applies the field's length limit once more, so the stored text keeps to it whatever the
    // control holds.
    hpgl.ExtraInitCommands = GetText(IDC_EXTRAINITCOMMANDS).left(kMaxExtraInitCommands);
    hpgl.MaxDataBlockSize = GetNumber(IDC_MAXDATABLOCKSIZE);
    hpgl.DataBlockDelay = GetNumber(IDC_DATABLOCKDELAY);
    const QStringList dropped = ReadPenGrid(hpgl);
    ReadSubstitutionGrid(hpgl);
    if (dropped.isEmpty())
        return QString();
    return ScaleMessage(QStringLiteral("Diese Zeilen der Stifte werden nicht gespeichert:\n%1")).arg(dropped.join(u'\n'));
}

// Empties a grid and sets up its heading row and two columns. Redrawing is left switched off, so
// the caller must switch it on again after filling the rows.
void CScaleRendererHpglConfigDlg::PrepareGrid(CGridCtrl& grid, const QString& first, UINT firstFormat,
                                              const QString& second)
{
    grid.SetRedraw(FALSE);
    grid.DeleteAllItems();
    grid.SetGridBackgroundColor(HpglGridBackground(*this));
    grid.SetFixedRowCount(1);
    grid.InsertColumn(first, firstFormat);
    grid.InsertColumn(second);
}

// Lists the pens in ascending order, as the map yields them, followed by kEmptyGridRows blank rows
// for new entries.
void CScaleRendererHpglConfigDlg::FillPenGrid(const HpglRendererSettings& hpgl)
{
    if (!m_penGrid)
        return;
    CGridCtrl& grid = *m_penGrid;
    PrepareGrid(grid, ScaleString(kTextPenColumn), DT_RIGHT | DT_VCENTER | DT_SINGLELINE, ScaleString(kTextColorColumn));
    const QMap<int, COLORREF>& pens = hpgl.PenColors;
    for (auto it = pens.cbegin(); it != pens.cend(); ++it)
    {
        // Pen numbers start at 1, and ReadPenGrid would refuse a smaller one.
        if (it.key() < 1)
            continue;
        const int row = grid.InsertRow(QString::number(it.key()));
        grid.SetItemText(row, 1, HpglColorText(it.value()));
    }
    for (int i = 0; i < kEmptyGridRows; ++i)
        grid.InsertRow(QString());
    // Runs after all rows exist, so the blank ones get the same input rules as the filled ones.
    // The heading row is left out.
    for (int row = grid.GetFixedRowCount(); row < grid.GetRowCount(); ++row)
    {
        grid.SetItemFormat(row, 0, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        HpglCellOptions(grid, row, 0, 0, FALSE, QLatin1String(kPenNumberChars), FALSE);
        HpglCellOptions(grid, row, 1, kPenCellMaxLength, FALSE, QLatin1String(kPenColorChars), TRUE);
    }
    grid.AutoSizeColumns();
    grid.SetRedraw(TRUE);
}

// Replaces the stored pens with the valid rows and returns one message for each row that was
// dropped.
QStringList CScaleRendererHpglConfigDlg::ReadPenGrid(HpglRendererSettings& hpgl)
{
    if (!m_penGrid)
        return {};
    CGridCtrl& grid = *m_penGrid;
    // Closes a cell editor that is still open, so that the text being typed is part of what is
    // read.
    grid.EndEditing();
    struct PenRow
    {
        int row;
        int pen;
        COLORREF color;
    };
    // Every row that is not kept, by its number, with why.
    QMap<int, QString> dropped;
    // One colour per pen and one pen per colour: a later row with the same pen or colour replaces
    // the earlier one.
    QList<PenRow> kept;
    for (int row = grid.GetFixedRowCount(); row < grid.GetRowCount(); ++row)
    {
        const QString penText = grid.GetItemText(row, 0).trimmed();
        const QString colorText = grid.GetItemText(row, 1).trimmed();
        // Only a wholly blank row is passed over in silence. A row with just one of its cells
        // filled goes on to the checks below.
        if (penText.isEmpty() && colorText.isEmpty())
            continue;
        const int pen = ParseNumber(penText);
        if (pen < 1)
        {
            // The heading occupies row 0, so the index equals the row's position as the user
            // counts it, starting at 1.
            dropped.insert(row, ScaleMessage(QStringLiteral("Zeile %1 (Stift \"%2\", Farbe \"%3\"): Die Stiftnummer muss 1 "
                                                             "oder größer sein."))
                                    .arg(row)
                                    .arg(penText, colorText));
            continue;
        }
        if (!IsSettingsColor(colorText))
        {
            dropped.insert(row, ScaleMessage(QStringLiteral("Zeile %1 (Stift %2, Farbe \"%3\"): Die Farbe muss aus # und "
                                                             "sechs Hexadezimalziffern bestehen."))
                                    .arg(row)
                                    .arg(pen)
                                    .arg(colorText));
            continue;
        }
        const PenRow now{row, pen, ParseSettingsColor(colorText)};
        // One new row can replace two earlier ones. With pen 1 red, pen 2 blue and then pen 1
        // blue, the last row shares its pen with the first and its colour with the second, so only
        // pen 1 blue remains and two messages are recorded.
        for (auto it = kept.begin(); it != kept.end();)
        {
            if (it->pen != now.pen && it->color != now.color)
            {
                ++it;
                continue;
            }
            dropped.insert(it->row, ScaleMessage(QStringLiteral("Zeile %1 (Stift %2, %3), ersetzt durch Zeile %4 (Stift %5, %6)"))
                                        .arg(it->row)
                                        .arg(it->pen)
                                        .arg(HpglColorText(it->color))
                                        .arg(now.row)
                                        .arg(now.pen)
                                        .arg(HpglColorText(now.color)));
            // erase returns the following element, so the iterator must not be advanced again
            // here.
            it = kept.erase(it);
        }
        kept.append(now);
    }
    // The settings map pens to colours, while the renderer's table maps colours to pens. The two
    // agree only because each pen and each colour occurs once in kept.
    QMap<int, COLORREF>& pens = hpgl.PenColors;
    pens.clear();
    for (const PenRow& row : kept)
        pens.insert(row.pen, row.color);
    // The map is sorted by row number, so the messages follow the order of the table, even where a
    // row was dropped only when a later one replaced it.
    return dropped.values();
}

void CScaleRendererHpglConfigDlg::FillSubstitutionGrid(const HpglRendererSettings& hpgl)
{
    if (!m_substitutionGrid)
        return;
    CGridCtrl& grid = *m_substitutionGrid;
    PrepareGrid(grid, ScaleString(kTextOriginalColumn), DT_LEFT | DT_VCENTER | DT_SINGLELINE,
                ScaleString(kTextSubstitutionColumn));
    const QMap<QString, QString>& substitutions = hpgl.CharSubstitutions;
    for (auto it = substitutions.cbegin(); it != substitutions.cend(); ++it)
    {
        // An empty original could not be told apart from a blank row, and reading the table back
        // would skip it.
        if (it.key().isEmpty())
            continue;
        const int row = grid.InsertRow(it.key());
        grid.SetItemText(row, 1, it.value());
    }
    for (int i = 0; i < kEmptyGridRows; ++i)
        grid.InsertRow(QString());
    // Both columns follow the same rules: a limited length, no restriction on the characters and
    // no change to upper case.
    for (int row = grid.GetFixedRowCount(); row < grid.GetRowCount(); ++row)
        for (int col = 0; col < 2; ++col)
            HpglCellOptions(grid, row, col, kSubstitutionCellMaxLength, FALSE, QString(), FALSE);
    grid.AutoSizeColumns();
    grid.SetRedraw(TRUE);
}

// Rebuilds the replacements from the table. If an original occurs twice, the later row wins
// without a message, unlike with the pens.
void CScaleRendererHpglConfigDlg::ReadSubstitutionGrid(HpglRendererSettings& hpgl)
{
    if (!m_substitutionGrid)
        return;
    CGridCtrl& grid = *m_substitutionGrid;
    grid.EndEditing();
    QMap<QString, QString>& substitutions = hpgl.CharSubstitutions;
    substitutions.clear();
    for (int row = grid.GetFixedRowCount(); row < grid.GetRowCount(); ++row)
    {
        // The text is not trimmed, because a blank can itself be the character to replace. An
        // empty second cell is valid too: the renderer then removes the original from the label.
        const QString original = grid.GetItemText(row, 0);
        if (!original.isEmpty())
            substitutions.insert(original, grid.GetItemText(row, 1));
    }
}
