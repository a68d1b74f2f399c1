// Dialog 308: the division of the converted scale. The candidate division series of the new flow
// range are shown as thumbnails; the operator clicks one or ticks the ten-part division.
// "&Weiter" is enabled only while something is chosen.
#pragma once

#include "ScaleSelectionList.h"

#include <QDialog>

class CCalculationConverter;

class CDlgScaleSelection : public QDialog, public CScaleSelectionList
{
    Q_OBJECT

public:
    static constexpr int IDD = 308;
    static constexpr int IDC_TEN_PART = 301;
    static constexpr int IDC_SERIES_LIST = 508;

    CDlgScaleSelection(QWidget* parent, CCalculationConverter* converter);
    ~CDlgScaleSelection() override;

    // IDOK with m_nSelection, or IDCANCEL.
    int DoModal();
    void OnInitDialog();
    void accept() override;

    // A click in the list at a point of its viewport; a double click closes like OK.
    void OnListClicked(const QPoint& position);
    void OnListDoubleClicked(const QPoint& position);
    void OnTenPartClicked();
    void UpdateButtons();

    // -1 none, 1 the ten-part division, 2 and above a series key of the list.
    int m_nSelection = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget* m_pList = nullptr;
    CCalculationConverter* m_pConverter = nullptr;
    bool m_bInitialised = false;
};
