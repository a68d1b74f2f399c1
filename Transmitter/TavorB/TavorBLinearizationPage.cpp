/*
 * Keeps a table of scale readings, flows and currents in step with the measuring range and the
 * scale, and turns it into line segments for the transmitter. The table has two row orders: the
 * screen's, and the one the device and the document use. Loading, saving, reading and writing move
 * the cells between them, and each path must end in screen order. The flows are computed from
 * range and scale, not entered. A write requires an earlier successful read and the started state,
 * which the start box brings about by sending a zero flag and cut-off; the write then sets both
 * again.
 */
#include "TavorBLinearizationPage.h"

#include "ControlId.h"
#include "DoubleFormat.h"
#include "HartButtonRun.h"
#include "HartComboBox.h"
#include "HartDriver.h"
#include "HartEdit.h"
#include "HartTextIds.h"
#include "TavorBModule.h"
#include "TavorBValues.h"
#include "TavorBWrites.h"
#include "TqsData.h"
#include "XMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

using namespace TavorBLinearization;

namespace
{
const QString kTavorBLinearizationGroup = QStringLiteral("Linearization");
constexpr int kTavorBInfoRead = 201;
constexpr int kTavorBLinearizationRead = 202;
constexpr int kTavorBFluidRead = 203;
constexpr int kTavorBProgramRead = 204;
constexpr int kTavorBSktRead = 206;
constexpr int kTavorBCurrentRead = 207;
constexpr int kTavorBCoefficientRead = 208;
constexpr int kTavorBInfoWrite = 209;
constexpr int kTavorBLinearizationWrite = 210;
constexpr int kTavorBFluidWrite = 211;
constexpr int kTavorBProgramWrite = 212;
constexpr int kTavorBSktWrite = 214;
constexpr int kTavorBCurrentWrite = 215;
constexpr int kTavorBCoefficientWrite = 216;
constexpr int kTavorBCurveValid = 217;

// The value of a cell as a command field takes it (an empty cell sends 0).
QString TavorBFieldText(const QString& cellText)
{
    // Nine significant digits carry a 32-bit float without loss, and QString::number writes a
    // decimal point whatever the locale. A cell of blanks gives "0", and 1234567890 gives
    // "1.23456789e+09".
    return cellText.trimmed().isEmpty() ? QStringLiteral("0")
                                        : QString::number(TavorBLinearization::Number(cellText), 'g', 9);
}

// A field of a successfully read command as a number; false when the command or field is missing.
bool TavorBReadNumber(CHartCommand* command, const QString& field, double& value)
{
    QString text;
    // The result is assigned only on success, so what the caller put into value beforehand
    // survives a missing command, a command with an error and an absent field.
    if (!command || command->HasError() || !command->GetValueText(field, text))
        return false;
    value = TavorBLinearization::Number(text);
    return true;
}
} // namespace

CTavorBLinearizationPage::CTavorBLinearizationPage(CHartDeviceModule* module, QWidget* parent,
                                                   const HartPageDescriptor& descriptor)
    : CPageLinearization(module, parent, descriptor, Profile()),
      m_pageLogger(CTraceLog::GetInstance()->GetLogger("CPageLinearization", LOG_PARENT))
{
    SetTextIds(TextIds());
    // The range beside the upper range value, and the scale.
    m_qMin = NewEdit(IDC_Q_MIN);
    m_scaleSelection = NewCombo(IDC_SCALE_SELECTION);
    m_scaleDivisions = NewCombo(IDC_SCALE_DIVISIONS);
    QWidget* conditions = m_endValue->parentWidget();
    if (auto* grid = qobject_cast<QGridLayout*>(conditions ? conditions->layout() : nullptr))
    {
        // Upper range value, initial value, unit, scale and sub-graduation, one below the other.
        QWidget* unitLabel = Platform::FindControl(this, IDC_END_UNIT_LABEL);
        // The row count is taken once, because each added widget can enlarge the grid. In a grid
        // of 3 rows the initial value goes to row 3, the unit to 4, the scale to 5 and the
        // sub-graduation to 6.
        const int last = grid->rowCount();
        grid->addWidget(NewLabel(IDC_Q_MIN_LABEL, QStringLiteral("Anfangswert")), last, 0);
        grid->addWidget(m_qMin, last, 1);
        if (unitLabel)
        {
            grid->removeWidget(unitLabel);
            grid->addWidget(unitLabel, last + 1, 0);
        }
        grid->removeWidget(m_endUnit);
        grid->addWidget(m_endUnit, last + 1, 1);
        grid->addWidget(NewLabel(IDC_SCALE_SELECTION_LABEL, QStringLiteral("Skala")), last + 2, 0);
        grid->addWidget(m_scaleSelection, last + 2, 1);
        grid->addWidget(NewLabel(IDC_SCALE_DIVISIONS_LABEL, QStringLiteral("Unterteilung")), last + 3, 0);
        grid->addWidget(m_scaleDivisions, last + 3, 1);
    }
    const struct
    {
        int id;
        const char* text;
    } labels[] = {{IDC_END_VALUE_LABEL, "Endwert"},
                  {IDC_MANUFACTURER_LABEL, "Hersteller-Linearisierung"},
                  {IDC_CONDITIONS_GROUP, "Messbereich und Skala"}};
    for (const auto& label : labels)
        if (QWidget* widget = Platform::FindControl(this, label.id))
        {
            if (auto* text = qobject_cast<QLabel*>(widget))
                text->setText(QString::fromUtf8(label.text));
            else if (auto* group = qobject_cast<QGroupBox*>(widget))
                group->setTitle(QString::fromUtf8(label.text));
        }
    // What the TavorB transmitter does not have: flow type and references, the hour, calibrator
    // and user stamps.
    ShowControls({IDC_FLOW_TYPE, IDC_FLOW_REFERENCE, IDC_NORM_REFERENCE, IDC_PRESSURE_REFERENCE, IDC_DENSITY_REFERENCE,
                  IDC_AGGREGATE, IDC_AGGREGATE_REFERENCE, IDC_FLOW_TYPE_LABEL, IDC_FLOW_REFERENCE_LABEL,
                  IDC_NORM_REFERENCE_LABEL, IDC_PRESSURE_REFERENCE_LABEL, IDC_DENSITY_REFERENCE_LABEL,
                  IDC_AGGREGATE_LABEL, IDC_AGGREGATE_REFERENCE_LABEL, IDC_MANUFACTURER_HOUR,
                  IDC_MANUFACTURER_CALIBRATOR, IDC_USER_DATE, IDC_USER_HOUR, IDC_USER_CALIBRATOR, IDC_USER_COUNT,
                  IDC_USER_LABEL, IDC_USER_COUNT_LABEL, IDC_FIELD_NORMAL, IDC_FIELD_INVERSE, IDC_FIELD_LABEL},
                 false);

    // The start box, the clear button and the range run TavorB's own operations.
    disconnect(m_start, nullptr, this, nullptr);
    // The disconnect has to come before the new connection: it drops every link from the control
    // to this page and would take the new one with it. setChecked does not emit clicked, so
    // OnBnClickedStart can change the tick without calling itself again.
    connect(m_start, &QCheckBox::clicked, this, [this] { OnBnClickedStart(); });
    disconnect(m_clearTable, nullptr, this, nullptr);
    connect(m_clearTable, &QPushButton::clicked, this, [this] { OnBnClickedClearTable(); });
    for (CHartEdit* range : {m_endValue, m_qMin})
    {
        disconnect(range, &QLineEdit::textEdited, this, nullptr);
        // textEdited is emitted for typing but not for text set by the program, and activated of
        // the scale combo below likewise only for the user's choice. Paths that fill these
        // controls from the device or the document therefore call ApplyScaleSelection themselves.
        connect(range, &QLineEdit::textEdited, this, [this] {
            ApplyScaleSelection(-1, -1, -1);
            UpdateGraph();
        });
    }
    connect(m_scaleSelection, QOverload<int>::of(&QComboBox::activated), this, [this] {
        ApplyScaleSelection(-1, -1, -1);
        UpdateGraph();
    });
}

CTavorBLinearizationPage::~CTavorBLinearizationPage() = default;

LinearizationPageProfile CTavorBLinearizationPage::Profile()
{
    LinearizationPageProfile profile;
    // The scale readings, the currents and the coefficients each travel whole in one command of
    // these plain lists, which is why the separate lists for table commands are cleared below.
    profile.readsBefore = {kTavorBInfoRead, kTavorBLinearizationRead, kTavorBFluidRead,  kTavorBProgramRead,
                           kTavorBSktRead,  kTavorBCurrentRead,       kTavorBCoefficientRead};
    profile.tableReads.clear();
    profile.readsAfter.clear();
    profile.writesBefore = {kTavorBInfoWrite, kTavorBLinearizationWrite, kTavorBFluidWrite, kTavorBProgramWrite,
                            kTavorBSktWrite,  kTavorBCurrentWrite,       kTavorBCoefficientWrite, kTavorBCurveValid};
    profile.tableWrites.clear();
    profile.writesAfter.clear();
    profile.readsIdentity = false;
    profile.unitsByFlowType = false;
    profile.sktInPercent = false;
    profile.magneticField = false;
    profile.displaySettings = false;
    profile.normReference = false;
    profile.followsFlowType = false;
    profile.levelMeterRows = false;
    profile.flowAccessLevel = 0;
    profile.leave = LinearizationLeave::FirstRowNeedsRestPoint;
    return profile;
}

LinearizationTextIds CTavorBLinearizationPage::TextIds()
{
    LinearizationTextIds ids;
    ids.meanValue = 1033;
    ids.measureMean = 1034;
    ids.measureNormal = 1035;
    ids.notStarted = TextNotStarted;
    ids.sktOrder = 1041;
    ids.qOrder = 1042;
    ids.currentOrder = 1043;
    ids.warning = TextAttention;
    ids.noRestPoint = 1051;
    ids.sktRange = 1056;
    ids.noTableStatus = 0;
    ids.started = 1057;
    return ids;
}

void CTavorBLinearizationPage::FillComboBoxes()
{
    FillFromUnitTable(m_endUnit, QStringLiteral("Key_MDB_Factor_UFlowRate"));
    FillFromResourceTable(m_scaleSelection, CTavorBModule::TableScaleSelection);
    FillFromResourceTable(m_scaleDivisions, CTavorBModule::TableScaleDivisions);
}

void CTavorBLinearizationPage::BindDataControls()
{
    const struct
    {
        CHartControl* control;
        const char* name;
    } keys[] = {
        {m_endValue, "FlowMax"},
        {m_qMin, "FlowMin"},
        {m_endUnit, "FlowUnit"},
        {m_scaleSelection, "ScaleSelection"},
        {m_scaleDivisions, "ScaleDivisions"},
        {m_manufacturerDate, "ManufacturerLinDate"},
    };
    for (const auto& key : keys)
        AddDataBoundControl(key.control, DataKey(kTavorBLinearizationGroup, QLatin1String(key.name)));
    for (int row = 0; row < RowCount; ++row)
    {
        // The document's keys count the rows from 0, the device's fields from 1: the first row is
        // SKT_00 here and field 01 in commands 206 and 214.
        AddDataBoundControl(m_skt[row], DataKey(kTavorBLinearizationGroup, QString::asprintf("SKT_%02d", row)));
        AddDataBoundControl(m_q[row], DataKey(kTavorBLinearizationGroup, QString::asprintf("Q_%02d", row)));
        AddDataBoundControl(m_current[row], DataKey(kTavorBLinearizationGroup, QString::asprintf("I_%02d", row)));
    }
}

void CTavorBLinearizationPage::SetEditFilters()
{
    CPageLinearization::SetEditFilters();
    m_qMin->SetNumericDecimal(true, true);
}

void CTavorBLinearizationPage::BindCommandFields(CHartCommand& command, HartBindingList& bindings, bool readList, int)
{
    if (!readList)
        return; // the page fills its writes itself
    auto bind = [&](CHartControl* control, const char* field) { Bind(bindings, control, QLatin1String(field)); };
    switch (command.number)
    {
    case kTavorBInfoRead: bind(m_manufacturerDate, "Date of Last Change"); break;
    case kTavorBFluidRead:
        bind(m_endValue, "Upper Flow Range");
        bind(m_qMin, "Lower Flow Range");
        bind(m_endUnit, "Flow Unit Code");
        break;
    case kTavorBProgramRead:
        bind(m_scaleSelection, "Scale Selection");
        bind(m_scaleDivisions, "Scale Graduation");
        break;
    // Commands 206 and 207 have no case because UpdateAfterRead fills both columns itself, row by
    // row. Command 202 has none because its flag and cut-off together decide one tick, which is
    // also set there.
    default: break;
    }
}

// ---- the table ----

std::vector<double> CTavorBLinearizationPage::SetPointsOfControls() const
{
    const double qmax = RoundSignificant(Number(m_endValue->text()), 5);
    const double qmin = RoundSignificant(Number(m_qMin->text()), 5);
    // The combo's item data is passed on less one, so code 3 becomes selection 2; with nothing
    // selected the selection is -1.
    const int selection = m_scaleSelection->currentIndex() >= 0 ? m_scaleSelection->currentData().toInt() - 1 : -1;
    return TavorBValues::SetPoints(qmax, qmin, selection);
}

// Recomputes the flow column and the usable rows. A negative argument stands for "take what the
// control shows", so 0 remains a real lower range value. UpdateAfterRead passes the device's
// numbers instead, as it calls this before the framework's own UpdateAfterRead. The result is the
// number of set points, held to RestPointRow at most so that they cannot run into the rest point's
// row.
int CTavorBLinearizationPage::ApplyScaleSelection(double qmax, double qmin, int selection)
{
    if (qmax < 0)
        qmax = RoundSignificant(Number(m_endValue->text()), 5);
    if (qmin < 0)
        qmin = RoundSignificant(Number(m_qMin->text()), 5);
    if (selection < 0)
        selection = m_scaleSelection->currentIndex() >= 0 ? m_scaleSelection->currentData().toInt() - 1 : -1;
    const std::vector<double> points = TavorBValues::SetPoints(qmax, qmin, selection);
    m_setPoints = static_cast<int>(std::min<size_t>(points.size(), RestPointRow));
    // Without a document the table counts as writable.
    const bool writable = !(GetTqsData() && GetTqsData()->m_Commission.WriteProtected);
    for (int row = 0; row < RowCount; ++row)
    {
        // The rest point's row is in use whatever the scale: with 8 set points, rows 0 to 7 and
        // RestPointRow are enabled. The remaining rows lose their flow and their target current,
        // while their readings and currents are only disabled and keep their contents.
        const bool used = row < m_setPoints || row == RestPointRow;
        if (row == RestPointRow)
            m_q[row]->SetReadValue(FormatSignificant(0.0, 0, false));
        else
            m_q[row]->SetReadValue(used ? FormatSignificant(points[static_cast<size_t>(row)], 0, false) : QString());
        // The flows follow the range and the scale.
        m_q[row]->setEnabled(used);
        m_q[row]->SetEditable(FALSE);
        for (CHartEdit* cell : {m_skt[row], m_current[row]})
        {
            cell->setEnabled(used);
            cell->SetEditable(used && writable ? TRUE : FALSE);
        }
        m_measure[row]->setEnabled(used);
        if (!used)
            m_iSoll[row]->clear();
    }
    return m_setPoints;
}

TavorBLinearization::Table CTavorBLinearizationPage::TableTexts() const
{
    TavorBLinearization::Table table;
    for (int row = 0; row < RowCount; ++row)
    {
        table.At(ColumnSkt, row) = m_skt[row]->GetGuiValue();
        table.At(ColumnQ, row) = m_q[row]->GetGuiValue();
        table.At(ColumnCurrent, row) = m_current[row]->GetGuiValue();
    }
    return table;
}

// Carries out the moves one after the other on the live cells, so a later move finds what an
// earlier one left; the order of the list matters. A plain move empties its source, a swap
// exchanges the two cells, and a move onto itself is skipped.
void CTavorBLinearizationPage::ApplyMoves(const std::vector<CellMove>& moves)
{
    auto cell = [this](Column column, int row) -> CHartControl* {
        switch (column)
        {
        case ColumnSkt: return m_skt[row];
        case ColumnQ: return m_q[row];
        default: return m_current[row];
        }
    };
    // A cell takes the other's value and texts; its data key stays its own.
    auto take = [](CHartControl* target, const QString& value, const CHartControlTexts& texts) {
        CHartControlTexts moved = texts;
        moved.dataKey = target->GetDataKey();
        target->SetTexts(&moved);
        target->SetGuiValue(value);
        target->Redraw();
    };
    for (const CellMove& move : moves)
    {
        if (move.from == move.to)
            continue;
        CHartControl* from = cell(move.column, move.from);
        CHartControl* to = cell(move.column, move.to);
        const QString fromValue = from->GetGuiValue();
        const CHartControlTexts fromTexts = from->GetTexts();
        if (move.swap)
        {
            // This first step already overwrites the source cell, so the second one has to work
            // from the value and texts copied above.
            take(from, to->GetGuiValue(), to->GetTexts());
            take(to, fromValue, fromTexts);
            continue;
        }
        take(to, fromValue, fromTexts);
        CHartControlTexts empty;
        empty.dataKey = from->GetDataKey();
        from->SetTexts(&empty);
        from->SetGuiValue(QString());
        from->Redraw();
    }
}

// Takes the table from screen order to device order. The flows are renewed first, so that the
// moves are worked out from a table that fits the current range and scale. Each call needs a later
// UpdateTableCellsTavorB; a second call in between would work out its moves from cells that are
// already in device order.
void CTavorBLinearizationPage::UpdateTableValuesTavorB()
{
    const int points = ApplyScaleSelection(-1, -1, -1);
    ApplyMoves(ScreenToDeviceMoves(TableTexts(), points));
    UpdateGraph();
}

void CTavorBLinearizationPage::UpdateTableCellsTavorB()
{
    // The table in device order belongs to the range and scale the controls show now.
    ApplyMoves(DeviceToScreenMoves(static_cast<int>(SetPointsOfControls().size())));
    // ApplyMoves can shift flow cells too, so the flows and the enabled rows are set anew once the
    // cells are back in their screen rows.
    ApplyScaleSelection(-1, -1, -1);
    UpdateGraph();
}

void CTavorBLinearizationPage::OnBnClickedClearTable()
{
    for (int row = 0; row < RowCount; ++row)
    {
        // Only the measured columns are emptied. Range and scale stay, so the flows come back
        // unchanged from the recalculation below.
        m_skt[row]->SetGuiValue(QString());
        m_current[row]->SetGuiValue(QString());
    }
    ApplyScaleSelection(-1, -1, -1);
    UpdateGraph();
}

// ---- the document ----

void CTavorBLinearizationPage::LoadToGui(CTqsData* document)
{
    // The document holds the rows in device order, as SaveToData stores them, so the cells are
    // brought into that order before the framework fills them. The way back counts the set points
    // from the range and scale just loaded, which may differ from those shown before.
    UpdateTableValuesTavorB();
    CHartPage::LoadToGui(document);
    UpdateTableCellsTavorB();
}

void CTavorBLinearizationPage::SaveToData(CTqsData* document)
{
    // The framework saves each cell under the key of its row, so the values must stand in their
    // device rows while it runs. Without the call afterwards the operator would be left with the
    // table in device order.
    UpdateTableValuesTavorB();
    CHartPage::SaveToData(document);
    UpdateTableCellsTavorB();
}

int CTavorBLinearizationPage::setData()
{
    if (!CPageLinearization::setData())
        return FALSE;
    // The rows follow the scale, not the framework's access rules.
    ApplyScaleSelection(-1, -1, -1);
    UpdateGraph();
    return TRUE;
}

void CTavorBLinearizationPage::UpdateControlState(int accessLevel)
{
    CHartPage::UpdateControlState(accessLevel);
    // The flows follow the range and the scale.
    for (int row = 0; row < RowCount; ++row)
        m_q[row]->SetEditable(FALSE);
}

LRESULT CTavorBLinearizationPage::OnLeaveDialog(WPARAM wParam, LPARAM lParam)
{
    // One filled cell in the first row is enough to demand a rest point, but the rest point counts
    // only with both its reading and its current. A first reading of 10 with an empty rest-point
    // current is refused, and the return of 1 then skips the framework's leave handling and keeps
    // the mean value.
    const bool firstRow = !m_skt[0]->GetGuiValue().isEmpty() || !m_current[0]->GetGuiValue().isEmpty();
    const bool restPoint =
        !m_skt[RestPointRow]->GetGuiValue().isEmpty() && !m_current[RestPointRow]->GetGuiValue().isEmpty();
    if (firstRow && !restPoint)
    {
        XMessageBox(this, HartText(TextIds().noRestPoint), HartText(TextAttention), MB_OK | MB_ICONEXCLAMATION);
        return 1;
    }
    // Bit 1 of lParam suppresses only this reminder; the rest point is checked in either case. The
    // reminder does not hold the operator back.
    if (!(lParam & 2) && IsStarted())
        XMessageBox(this, HartText(TextIds().started), HartText(TextAttention), MB_OK | MB_ICONEXCLAMATION);
    CHartPage::OnLeaveDialog(wParam, lParam);
    ClearMeanValue();
    return 0;
}

std::vector<CHartControl*> CTavorBLinearizationPage::ControlsWrittenBy(const CHartCommand* command)
{
    std::vector<CHartControl*> controls = CHartPage::ControlsWrittenBy(command);
    // The comparison is by object, not by number: a command that is not this page's own write
    // command gets only the framework's list, even if its number matches.
    if (!command || FindCommand(command->number, FALSE) != command)
        return controls;
    const auto column = [&controls](CHartEdit* const* cells) {
        for (int row = 0; row < RowCount; ++row)
            controls.push_back(cells[row]);
    };
    switch (command->number)
    {
    case kTavorBFluidWrite: controls.insert(controls.end(), {m_endUnit, m_endValue, m_qMin}); break;
    // Command 210 carries the scale factor that UpdateBeforeWrite derives from the upper range
    // value, so its outcome concerns that control too.
    case kTavorBLinearizationWrite: controls.push_back(m_endValue); break;
    case kTavorBProgramWrite: controls.insert(controls.end(), {m_scaleSelection, m_scaleDivisions}); break;
    case kTavorBSktWrite: column(m_skt); break;
    case kTavorBCurrentWrite: column(m_current); break;
    // The currents belong to two commands, 215 with their values and 216 with the coefficients
    // worked out from them. As in UpdateBeforeWrite, the scale readings alone do not concern the
    // coefficients.
    case kTavorBCoefficientWrite:
        controls.insert(controls.end(), {m_endValue, m_qMin, m_scaleSelection});
        column(m_q);
        column(m_current);
        break;
    default: break;
    }
    return controls;
}

// ---- the device ----

void CTavorBLinearizationPage::OnBnClickedStart()
{
    // The box shows the device's state: ticked only once the device is started.
    const bool wasStarted = !m_start->isChecked();
    // The click has already flipped the box, so the earlier state is the opposite of what
    // isChecked returned. Restoring it here means that every early return below leaves the box as
    // it was.
    m_start->setChecked(wasStarted);
    CHartButtonRun run(this);
    if (!run.Ready())
        return;
    CHartCommand read, write, valid;
    // All three commands are loaded before the first is sent, so one that cannot be loaded stops
    // the operation before the device has been changed.
    if (!run.Load(kTavorBLinearizationRead, read) || !run.Load(kTavorBLinearizationWrite, write) ||
        !run.Load(kTavorBCurveValid, valid))
        return;
    // Command 210 sends its whole set of fields, so the device's present ones are read first and
    // only the flag and the cut-off are replaced. If this read fails, nothing is written.
    if (!run.Run({&read}, read, true, true, true))
        return;
    // The device's linearisation information with the raw output: flag and cut-off 0.
    TavorBWrites::CopyReadFields(read, write);
    write.SetValueText(QStringLiteral("Linearization Flag"), QStringLiteral("0"));
    write.SetValueText(QStringLiteral("Low Flow Cutoff"), QStringLiteral("0"));
    // The higher priority goes first: the information with 20, then command 217 with 10.
    write.executionpriority = 20;
    valid.executionpriority = 10;
    if (!run.Run({&write, &valid}, write))
        return;
    m_start->setChecked(true);
}

void CTavorBLinearizationPage::UpdateAfterRead()
{
    // UpdateBeforeWrite asks for these same four commands with WasRead before it builds writes on
    // their fields. The two table columns are not among them; a failed read of those is handled
    // below by keeping the operator's cells.
    NoteReadSuccess({kTavorBInfoRead, kTavorBLinearizationRead, kTavorBFluidRead, kTavorBProgramRead});
    // The set points of the device's range and scale.
    double qmax = -1;
    double qmin = -1;
    double selection = 0;
    CHartCommand* fluid = FindCommand(kTavorBFluidRead, TRUE);
    if (TavorBReadNumber(fluid, QStringLiteral("Upper Flow Range"), qmax))
        qmax = RoundSignificant(qmax, 5);
    else
        qmax = -1;
    if (TavorBReadNumber(fluid, QStringLiteral("Lower Flow Range"), qmin))
        qmin = RoundSignificant(qmin, 5);
    else
        qmin = -1;
    // A range value that could not be read is passed on as -1, and so is a failed scale read or a
    // scale code of 0; ApplyScaleSelection then falls back to the control.
    const bool scaleRead =
        TavorBReadNumber(FindCommand(kTavorBProgramRead, TRUE), QStringLiteral("Scale Selection"), selection);
    // A column whose read failed keeps what the operator has (in device order, like the rest).
    CHartCommand* skt = FindCommand(kTavorBSktRead, TRUE);
    CHartCommand* currents = FindCommand(kTavorBCurrentRead, TRUE);
    const bool keepSkt = skt && skt->HasError();
    const bool keepCurrents = currents && currents->HasError();
    if (keepSkt || keepCurrents)
    {
        // The whole table goes back to screen order in one go further down, so a kept column must
        // stand in device order first. Moves of the other columns are dropped, because the loop
        // below or the recalculation of the flows fills those cells anew.
        std::vector<CellMove> moves = ScreenToDeviceMoves(TableTexts(), static_cast<int>(SetPointsOfControls().size()));
        std::erase_if(moves, [keepSkt, keepCurrents](const CellMove& move) {
            return !((move.column == ColumnSkt && keepSkt) || (move.column == ColumnCurrent && keepCurrents));
        });
        ApplyMoves(moves);
    }
    const int points = ApplyScaleSelection(qmax, qmin, scaleRead ? static_cast<int>(selection) - 1 : -1);

    // The scale readings and currents as the device holds them, in device order. Beyond the set
    // points only the first value of no more than 0 (the rest point) is shown.
    bool firstBeyond = true;
    for (int n = 1; n <= RowCount; ++n)
    {
        const QString field = QString::asprintf("%02d", n);
        const int row = n - 1;
        double value = 0;
        QString text;
        if (TavorBReadNumber(skt, field, value))
        {
            // One decimal is shown with the page's decimal separator: 7.46 becomes 7.5 or 7,5.
            text = QString::asprintf("%.01f", value).replace(QLatin1Char('.'), GetDecimalSeparator());
            const bool used = row < points || row == RestPointRow;
            if (!used)
            {
                // A positive value beyond the set points is shown as well and uses up the one
                // exception for a zero. Readings of 0, 0 and 5 there show the first and the last;
                // readings of 5 and 0 show only the 5.
                if (value > 0)
                    firstBeyond = false;
                else if (firstBeyond)
                    firstBeyond = false;
                else
                    text.clear();
            }
        }
        if (keepSkt)
            m_skt[row]->SetState(CHartControlTexts::StateError, skt->GetErrorText());
        else
            m_skt[row]->SetReadValue(text);
        text.clear();
        // A current of 0 becomes an empty cell, the counterpart of TavorBFieldText, which sends 0
        // for an empty cell. Gaps can thus tell a missing current from a measured one.
        if (TavorBReadNumber(currents, field, value) && value > 0)
            text = QString::asprintf("%.02f", value).replace(QLatin1Char('.'), GetDecimalSeparator());
        if (keepCurrents)
            m_current[row]->SetState(CHartControlTexts::StateError, currents->GetErrorText());
        else
            m_current[row]->SetReadValue(text);
    }

    // Ticked exactly while the device is started for recording (flag and cut-off 0).
    CHartCommand* information = FindCommand(kTavorBLinearizationRead, TRUE);
    double flag = -1;
    double cutoff = -1;
    m_start->setChecked(TavorBReadNumber(information, QStringLiteral("Linearization Flag"), flag) &&
                        TavorBReadNumber(information, QStringLiteral("Low Flow Cutoff"), cutoff) && flag == 0 &&
                        cutoff == 0);

    // Read and kept columns now share the device order, so one set of moves serves the whole
    // table. The repeated ApplyScaleSelection uses the same range and scale as above and puts the
    // flows back into their screen rows.
    ApplyMoves(DeviceToScreenMoves(points));
    ApplyScaleSelection(qmax, qmin, scaleRead ? static_cast<int>(selection) - 1 : -1);
    UpdateGraph();
    CHartPage::UpdateAfterRead();
    // The device keeps the year less 1900 in one byte.
    const QString date = m_manufacturerDate->GetGuiValue();
    const QString fixed = TavorBValues::FixDateCentury(date);
    if (fixed != date)
        m_manufacturerDate->SetReadValue(fixed);
    // SaveToData makes its own trip to device order and back, so it may run only now that the
    // table is in screen order again.
    SaveToData(GetTqsData());
}

BOOL CTavorBLinearizationPage::Refuse(int textId, const QString& detail)
{
    QString text = HartText(textId);
    // A detail goes into the placeholder of the string-table text, which must then hold one string
    // placeholder. Without a detail the text is not treated as a format at all. The constant FALSE
    // lets UpdateBeforeWrite refuse and leave in one statement.
    if (!detail.isEmpty())
        text = QString::asprintf(text.toUtf8().constData(), detail.toUtf8().constData());
    XMessageBox(this, text, HartText(TextError), MB_OK | MB_ICONHAND);
    return FALSE;
}

CHartCommand* CTavorBLinearizationPage::WriteCopy(int readNumber, int writeNumber)
{
    // Fills a write command with what its read command holds, so that fields the page does not set
    // go back as they were read. The caller gets null when the page lacks either command, and then
    // leaves that write out.
    CHartCommand* read = FindCommand(readNumber, TRUE);
    CHartCommand* write = FindCommand(writeNumber, FALSE);
    if (!read || !write)
        return nullptr;
    TavorBWrites::CopyReadFields(*read, *write);
    return write;
}

BOOL CTavorBLinearizationPage::UpdateBeforeWrite(std::vector<CHartCommand*>& list)
{
    const size_t before = list.size();
    if (!CHartPage::UpdateBeforeWrite(list))
        return FALSE;
    bool sktChanged = false;
    bool currentChanged = false;
    for (int row = 0; row < RowCount; ++row)
    {
        // One modified cell marks its whole column, because a column goes out in a single command.
        // The flags are gathered before the cells are moved to device order.
        sktChanged = sktChanged || m_skt[row]->IsModified(FALSE);
        currentChanged = currentChanged || m_current[row]->IsModified(FALSE);
    }
    const bool rangeChanged = m_endUnit->IsModified(FALSE) || m_endValue->IsModified(FALSE) ||
                              m_qMin->IsModified(FALSE) || m_scaleSelection->IsModified(FALSE);
    const bool scaleChanged = m_scaleSelection->IsModified(FALSE) || m_scaleDivisions->IsModified(FALSE);
    // The coefficients depend on the range, the scale and the currents. A change of the scale
    // readings alone sends command 214 but not 216.
    const bool coefficientsChanged = rangeChanged || currentChanged;
    if (!sktChanged && !coefficientsChanged && list.size() == before)
        return TRUE;
    if (!IsStarted())
        return Refuse(TextNotStarted);

    // Nothing goes out that is built on values never read, nor a table with gaps or equal
    // currents of neighbours.
    const int setPoints = static_cast<int>(SetPointsOfControls().size());
    // Commands 209 and 210 are part of every write from here on, so 201 and 202 must have been
    // read in any case; 203 and 204 are needed only when the range or the scale goes out.
    if ((rangeChanged && !WasRead(kTavorBFluidRead)) || (scaleChanged && !WasRead(kTavorBProgramRead)) ||
        !WasRead(kTavorBInfoRead) || !WasRead(kTavorBLinearizationRead))
        return RefuseUnreadWrite();
    QStringList rows = Gaps(TableTexts(), setPoints, sktChanged, coefficientsChanged);
    TavorBLinearization::Table device = TableTexts();
    // The moves are tried on a copy. A refusal below therefore leaves the cells on the screen
    // untouched and in screen order.
    TavorBLinearization::ApplyMoves(device, ScreenToDeviceMoves(device, setPoints));
    std::vector<TavorBValues::Segment> segments;
    // Segments are worked out only for a table without gaps. The list of rows is handed over as
    // well, so the one check below covers the faults found in either step.
    if (rows.isEmpty() && coefficientsChanged)
        segments = Segments(device, RoundSignificant(Number(m_endValue->text()), 5), rows);
    if (!rows.isEmpty())
        return Refuse(TextTableGaps, rows.join(QStringLiteral(", ")));

    // The commands run in the order they are added; one that another page has listed already
    // carries this page's fields and takes its place in that order.
    int priority = 10000;
    auto listed = [&list](int number) -> CHartCommand* {
        const auto it = std::find_if(list.begin(), list.end(), [number](const CHartCommand* c) { return c && c->number == number; });
        return it == list.end() ? nullptr : *it;
    };
    auto add = [&list, &priority, &listed](CHartCommand* command) {
        // Priorities fall by 10 with each command: the first gets 10000, the second 9990, and with
        // all eight present the last gets 9930. A command that is not needed uses up no step.
        command->executionpriority = priority;
        TavorBWrites::Queue(list, command);
        if (CHartCommand* carrier = listed(command->number))
            carrier->executionpriority = priority;
        priority -= 10;
    };
    // From here the cells stand in device order, as the fields 01 onwards expect. Every refusal
    // has to come before this line, since a return between here and UpdateTableCellsTavorB would
    // leave the operator's table rearranged.
    UpdateTableValuesTavorB();
    CHartCommand* sktWrite = FindCommand(kTavorBSktWrite, FALSE);
    CHartCommand* currentWrite = FindCommand(kTavorBCurrentWrite, FALSE);
    for (int n = 1; n <= RowCount; ++n)
    {
        const QString field = QString::asprintf("%02d", n);
        if (currentChanged && currentWrite)
            currentWrite->SetValueText(field, TavorBFieldText(m_current[n - 1]->GetGuiValue()));
        if (sktChanged && sktWrite)
            sktWrite->SetValueText(field, TavorBFieldText(m_skt[n - 1]->GetGuiValue()));
    }
    CHartCommand* coefficients = FindCommand(kTavorBCoefficientWrite, FALSE);
    if (coefficients && coefficientsChanged)
        for (size_t i = 0; i < segments.size(); ++i)
        {
            const TavorBValues::Segment& segment = segments[i];
            // Segment 0 of the list fills the fields m01, x01 and b01. The traces show the
            // computed values, while the command takes the separate device forms of the same
            // segment.
            const int s = static_cast<int>(i) + 1;
            m_pageLogger.Trace("Lin %d\t m=%f\t b=%f\t x=%f", s, segment.m, segment.b, segment.x);
            m_pageLogger.Trace("Lin %d\t m=%f\t b=%f", s, segment.m / 16.0, segment.b * 128.0);
            coefficients->SetFloat24(QString::asprintf("m%02d", s), segment.deviceM);
            coefficients->SetRevInt16(QString::asprintf("x%02d", s), static_cast<WORD>(segment.deviceX));
            coefficients->SetRevInt16(QString::asprintf("b%02d", s), static_cast<WORD>(segment.deviceB));
        }
    if (sktChanged && sktWrite)
        add(sktWrite);
    if (currentChanged && currentWrite)
        add(currentWrite);
    if (coefficients && coefficientsChanged)
        add(coefficients);

    const QString upper = TavorBFieldText(m_endValue->GetGuiValue());
    if (rangeChanged)
        if (CHartCommand* fluid = WriteCopy(kTavorBFluidRead, kTavorBFluidWrite))
        {
            fluid->SetValueText(QStringLiteral("Flow Unit Code"), m_endUnit->GetGuiValue());
            fluid->SetValueText(QStringLiteral("Upper Flow Range"), upper);
            fluid->SetValueText(QStringLiteral("Lower Flow Range"), TavorBFieldText(m_qMin->GetGuiValue()));
            // The limit lies ten percent above the upper range value: a range up to 1600 gives
            // 1760.
            fluid->SetValueText(QStringLiteral("Upper Flow Limit"),
                                FormatSignificantPoint(Number(upper) * 1.1, 5, false));
            add(fluid);
        }
    if (scaleChanged)
        if (CHartCommand* program = WriteCopy(kTavorBProgramRead, kTavorBProgramWrite))
        {
            program->SetValueText(QStringLiteral("Scale Selection"), m_scaleSelection->GetGuiValue());
            program->SetValueText(QStringLiteral("Scale Graduation"), m_scaleDivisions->GetGuiValue());
            add(program);
        }
    // The date of last change goes out with every write that gets this far, whichever part of the
    // table or range was changed.
    if (CHartCommand* info = WriteCopy(kTavorBInfoRead, kTavorBInfoWrite))
    {
        info->SetValueText(QStringLiteral("Date of Last Change"), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
        add(info);
    }
    if (CHartCommand* information = WriteCopy(kTavorBLinearizationRead, kTavorBLinearizationWrite))
    {
        // The write protection (bit 0) stays as the device or the device page has it.
        BYTE flag = 0;
        // When another page has already listed command 210, its flag is the newer one and is used
        // in place of the value just copied from the read. Only bit 0 is taken over: a flag of 5
        // contributes 1, a flag of 4 contributes 0.
        CHartCommand* carrier = listed(kTavorBLinearizationWrite);
        (carrier ? carrier : information)->GetInt8(QStringLiteral("Linearization Flag"), &flag);
        information->SetValueText(QStringLiteral("Scale Factor Q"), TavorBValues::ScaleFactorText(Number(upper)));
        information->SetValueText(QStringLiteral("Linearization Flag"), QString::number(FlagOn | (flag & 0x01)));
        information->SetValueText(QStringLiteral("Low Flow Cutoff"), QString::number(CutoffOn));
        // The points are counted while the cells are still in device order, so this has to stay
        // ahead of UpdateTableCellsTavorB.
        information->SetValueText(QStringLiteral("Number of Calibration Points"),
                                  QString::number(PointCount(TableTexts())));
        add(information);
    }
    // Command 217 is added last and so gets the lowest priority, after the table, the coefficients
    // and the information it follows.
    if (CHartCommand* valid = FindCommand(kTavorBCurveValid, FALSE))
        add(valid);
    UpdateTableCellsTavorB();
    return TRUE;
}
