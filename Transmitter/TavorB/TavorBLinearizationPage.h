// The TavorB linearisation page: the framework's linearisation page (table cells, measuring with
// command 3 now or averaged, graph, checks) with the TavorB transmitter's scale-based table. The
// upper range value, the initial value and the scale selection give the flow set points (at most
// eleven) and the rest point; the operator enters the scale readings and records the currents.
// Start linearization switches the device to its raw output (202 read, 210 with flag and cut-off
// 0, 217); a write sends the scale readings (214), the currents (215), the segment coefficients
// (216), the range (211), the scale (212), the date (209) and the linearisation information (210
// with flag 96 and cut-off 1638), then 217 makes the new curve valid.
//
// The device and the document hold the table with the rest point right after the last set point;
// the screen shows it in the last row.
#pragma once

#include "PageLinearization.h"
#include "TavorBLinearizationTable.h"
#include "TraceLog.h"


class CTavorBLinearizationPage : public CPageLinearization
{
    Q_OBJECT

public:
    // The page's own controls beside the framework's.
    static constexpr int IDC_Q_MIN = 1262;
    static constexpr int IDC_Q_MIN_LABEL = 1263;
    static constexpr int IDC_SCALE_SELECTION = 1300;
    static constexpr int IDC_SCALE_SELECTION_LABEL = 1301;
    static constexpr int IDC_SCALE_DIVISIONS = 1302;
    static constexpr int IDC_SCALE_DIVISIONS_LABEL = 1303;
    // Texts of the string table.
    static constexpr int TextError = 1019;
    static constexpr int TextNotStarted = 1024;
    static constexpr int TextAttention = 1044;
    static constexpr int TextTableGaps = 1059;
    // The linearisation information of a linearised device, and of one started for recording.
    static constexpr int FlagOn = 96;
    static constexpr int CutoffOn = 1638;

    CTavorBLinearizationPage(CHartDeviceModule* module, QWidget* parent, const HartPageDescriptor& descriptor);
    ~CTavorBLinearizationPage() override;

    static LinearizationPageProfile Profile();
    static LinearizationTextIds TextIds();

    int setData() override;
    LRESULT OnLeaveDialog(WPARAM wParam, LPARAM lParam) override;
    void UpdateControlState(int accessLevel) override;
    void UpdateAfterRead() override;
    BOOL UpdateBeforeWrite(std::vector<CHartCommand*>& moduleList) override;
    void LoadToGui(CTqsData* document) override;
    void SaveToData(CTqsData* document) override;
    // The page fills its writes itself: the range (211) carries end value, initial value and unit,
    // the information (210) the end value's scale factor, the coefficients (216) the set points
    // of range and scale with the currents, the scale (212) its selection and sub-graduation, the
    // readings (214) and currents (215) their columns.
    std::vector<CHartControl*> ControlsWrittenBy(const CHartCommand* command) override;

    // The Q column from the range and the scale; -1 (each) takes the page's controls. The rows of
    // the set points and the rest point are opened for their scale reading and current; the
    // number of set points is returned.
    int ApplyScaleSelection(double qmax, double qmin, int selection);
    // Screen to device order and back.
    void UpdateTableValuesTavorB();
    void UpdateTableCellsTavorB();
    // Switches the device to its raw output for recording the currents; the box shows whether
    // that worked.
    void OnBnClickedStart();
    void OnBnClickedClearTable();

    // The cells as texts (shown values).
    TavorBLinearization::Table TableTexts() const;

    CHartEdit* m_qMin = nullptr;
    CHartComboBox* m_scaleSelection = nullptr;
    CHartComboBox* m_scaleDivisions = nullptr;

protected:
    void FillComboBoxes() override;
    void BindDataControls() override;
    void SetEditFilters() override;
    void BindCommandFields(CHartCommand& command, HartBindingList& bindings, bool readList, int occurrence) override;

private:
    void ApplyMoves(const std::vector<TavorBLinearization::CellMove>& moves);
    // The set points the controls give.
    std::vector<double> SetPointsOfControls() const;
    // The write copy with the read copy's values, unmarked.
    CHartCommand* WriteCopy(int readNumber, int writeNumber);
    BOOL Refuse(int textId, const QString& detail = QString());

    int m_setPoints = 0;
    // The page's own trace lines (the segments of a write).
    CTraceLogger m_pageLogger;
};
