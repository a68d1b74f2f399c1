// The calculations page (dialog 3, "Umrechnungen"): the calculations of the document, number and
// name, the current one selected. Its context menu selects, adds, renames and deletes
// calculations; selecting makes a calculation the document's current one, which every other page
// then shows.
//
// Commands (the page command of the main window, or WM_COMMAND ids): SelectCalculationCommand
// (33100) with the calculation's index as argument, so that every calculation can be selected and
// no index runs into the ids after it; 33201 new; 33202 rename and 33203 delete the calculation
// marked in the list.
#pragma once

#include "DialogPage.h"
#include "TraceLog.h"

class CTqsData;
class QPoint;
class QTreeWidget;

class CPageCalculation : public CDialogPage
{
    Q_OBJECT

public:
    enum
    {
        IDD = 3,
        IDC_LIST = 317
    };
    enum Command : UINT
    {
        ID_SELECT_CALCULATION = 33100,
        ID_NEW_CALCULATION = 33201,
        ID_RENAME_CALCULATION = 33202,
        ID_DELETE_CALCULATION = 33203
    };

    explicit CPageCalculation(QWidget* parent = nullptr);
    ~CPageCalculation() override;
    void SetDocument(CTqsData* data) { m_pData = data; }

    int setData() override;
    // A command with its argument (the calculation's index for ID_SELECT_CALCULATION); true when
    // the page handled it.
    bool OnCommand(UINT id, LPARAM argument);

    // The context menu's entries for a right click on a row (-1: below the rows), as command id
    // and text; the argument of the select entry is the row.
    struct MenuEntry
    {
        UINT id;
        QString text;
    };
    QList<MenuEntry> ContextMenuEntries(int row) const;

    QTreeWidget* List() const { return m_pList; }

protected:
    bool OnInitDialog() override;

private:
    void OnItemActivated();
    void OnRightClick(const QPoint& position);
    int SelectionMark() const;
    void SelectCalculation(int index);
    void AddCalculation();
    bool RenameCalculation();
    bool DeleteCalculation();
    // The main window (when it exists): the active page's controls into the document (0) or back
    // (1), and the refresh of its status bar.
    void UpdateActivePage(int toControls);
    void RefreshStatusBar();
    QString Text(int id, const char* fallback) const;

    CTraceLogger m_logger;
    CTqsData* m_pData = nullptr;
    QTreeWidget* m_pList = nullptr;
};
