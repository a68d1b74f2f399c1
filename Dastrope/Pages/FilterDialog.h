// The result filter's dialog ("Ergebnis Filter"): the maximum deviation and the seven switches of
// the program's filter. A hint shows as soon as the change on screen needs a new calculation.
// EditFilter runs it on a copy and tells whether the program's filter changed and whether the
// results must be calculated again.
#pragma once

#include "ResultFilter.h"

#include <QDialog>

class CNumericEdit;
class QCheckBox;
class QLabel;

// The maximum deviation as typed: a point or a comma as decimal separator, blanks around it; false
// for an empty or unreadable text.
bool ParseMaxDeviation(const QString& text, double* value);

class CFilterDialog : public QDialog
{
    Q_OBJECT

public:
    enum ControlId
    {
        IDD_FILTER = 227,
        IDC_MAX_DEVIATION = 1051,
        IDC_ROUND = 1089,
        IDC_SHOW_SCALE_LENGTH = 1090,
        IDC_SHOW_SPECIAL = 1091,
        IDC_CORRECT_LARGE = 1092,
        IDC_CORRECT_SMALL = 1093,
        IDC_HIDE_LARGE = 1094,
        IDC_HIDE_SMALL = 1095,
        IDC_DEVIATION_LABEL = 1117,
        IDC_DEVIATION_UNIT = 1118,
        IDC_RECALCULATION_HINT = 1120,
        IDC_STANDARD_FILTER = 1121
    };

    explicit CFilterDialog(QWidget* parent = nullptr);
    ~CFilterDialog() override;

    // Runs the dialog on a copy of the program's filter: true when "Anwenden" changed the program's
    // filter; recalculate tells whether the change needs a new calculation.
    bool EditFilter(bool& recalculate);

    void ShowFilter(const CResultFilter& filter);
    // The controls into the filter; false (the filter's deviation unchanged) when the deviation
    // cannot be read.
    bool ReadFilter(CResultFilter& filter) const;
    void OnFilterChanged();
    void OnOK();
    void OnStandardFilter();

    const CResultFilter& EditedFilter() const { return m_filter; }
    bool HintVisible() const;
    CNumericEdit* DeviationEdit() const { return m_deviation; }
    QCheckBox* Check(int id) const;

private:
    // The program's filter (defaults without settings).
    static CResultFilter& ProgramFilter();

    CResultFilter m_filter;
    CNumericEdit* m_deviation = nullptr;
    QLabel* m_hint = nullptr;
};
