// The notice shown while the auto update is switched off: it asks the user to keep the program up
// to date and links to the product's download page.
#pragma once

#include "DynamicDialog.h"

class CHoverButton;

class CUpdateNotifyDlg : public CDynamicDialog
{
    Q_OBJECT

public:
    enum ControlId
    {
        IDD_UPDATE_NOTIFY = 314,
        IDC_NOTIFY_TEXT = 526,
        IDC_NOTIFY_ICON = 527,
        IDS_NOTIFY_TEXT = 380,
        IDS_PROGRAM_NAME = 63
    };

    explicit CUpdateNotifyDlg(QWidget* parent = nullptr);
    ~CUpdateNotifyDlg() override;

    // The web page the notice links to (set before the dialog runs).
    QString m_strUrl;
    // The program's own numbers of the dialog (translation), its text and its name, where its
    // string table numbers them otherwise (set before the dialog runs).
    void SetResourceIds(int dialogId, int textId, int programNameId);

    // Builds the dialog and runs it modally; the result of EndDialog.
    int DoModal();
    // Builds the dialog's window without running it (for its tests and screenshots).
    bool CreateWindowOnly();
    // The text of area 526 as the notice shows it.
    QString NoticeText() const;
    CHoverButton* GetTextControl() const { return m_pText; }

protected:
    bool OnInitDialog() override;

private:
    void BuildNoticeTemplate();

    CHoverButton* m_pText = nullptr;
    int m_nDialogId = IDD_UPDATE_NOTIFY;
    int m_nTextId = IDS_NOTIFY_TEXT;
    int m_nProgramNameId = IDS_PROGRAM_NAME;
};

// Text 380 and the program name (63) when the program's string table has none.
extern const char* const UpdateNotifyDefaultText;
