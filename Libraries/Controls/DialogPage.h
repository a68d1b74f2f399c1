// A page of the main window or of a plug-in: a child dialog that moves data between its controls
// and the calibration document. Its container drives it with the registered page messages, which
// arrive here as virtual operations:
//   "DIALOG_PAGE_LEAVE"          -> OnLeaveDialog (0 lets the switch go on)
//   "DIALOG_PAGE_ENTER"          -> OnEnterDialog (0 when the page has taken its data)
//   "DIALOG_BEFORE_DATA_LOADED"  -> OnBeforeDataLoaded
//   "DIALOG_AFTER_DATA_LOADED"   -> OnAfterDataLoaded
//   "DIALOG_DATA_NEW"            -> OnDataNew
#pragma once

#include "RegisteredMessages.h"
#include "ScrollableDialog.h"

#include <QIcon>

class CDialogPage : public CScrollableDialog
{
    Q_OBJECT

public:
    // How a host tool bar shows the page's button.
    struct PageInfo
    {
        int nCommandId = 0;
        QString strText;
        QIcon hIcon;
        int bCheckGroup = 0;
        int bDropDown = 0;
        int bSeparator = 0;
    };

    CDialogPage(int dialogId, QWidget* parent);
    ~CDialogPage() override;

    virtual QString GetPageName(const QString& language);
    // Copies the calibration document into the controls; 0 when the data was not moved.
    virtual int setData();
    // Copies the controls into the calibration document; 0 when the data was not moved. The page
    // stays as it is: commands take the shown page's entries through it (a save, a print, the check
    // for unsaved work).
    virtual int getData();
    // What the page does once it is left, after getData has put its entries into the document (the
    // base: nothing). A page that holds pages of its own passes it on to the one it shows.
    virtual void OnPageLeft();
    // Edits become read-only, other controls disabled (plain labels and id -1 stay as they are).
    virtual void SetReadOnly(int readOnly);
    virtual LRESULT OnLeaveDialog(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnEnterDialog(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnBeforeDataLoaded(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnAfterDataLoaded(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnDataNew(WPARAM wParam, LPARAM lParam);

    PageInfo GetPageInfo() const { return m_pageInfo; }
    int IsReadOnly() const { return m_bReadOnly; }

protected:
    bool event(QEvent* event) override;
    // Connects the registered messages of the page to their handlers; a derived page adds its own
    // to m_messageMap after calling it.
    void DeclareMessageMap();

    int m_bReadOnly = 0;
    PageInfo m_pageInfo;
    Platform::CMessageMap m_messageMap;

private:
    const char* RuntimeClassName() const;
    static void SetControlsReadOnly(QWidget* parent, bool readOnly);
};
