// The main window of the calibration program (dialog template 9: "MIRENTOL", 560 x 340 dialog
// units of "MS Shell Dlg" 8, sizing border with minimise and maximise boxes). For now an empty
// window of that size: the page host, bars and commands join it here; closing it ends the program.
#pragma once

#include "DynamicDialog.h"
#include "WinTypes.h"

class CDialogPage;

class CMirentol32Dlg : public CDynamicDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 9;

    explicit CMirentol32Dlg(QWidget* parent = nullptr);
    ~CMirentol32Dlg() override;

    // Enables the production-database commands of the menu by the user's rights; 0.
    int UpdateMenuState(int mayRead, int mayWrite);

    // Page data and the title; the pages join this window with their own exchange.
    // toControls 1: the document into the page, 0: the page into the document (null: the active page).
    void UpdatePageData(int toControls, CDialogPage* page);
    // Sends (post 0) or posts the message to every page once.
    void BroadcastToPages(UINT message, int post);
    // After the document was replaced: the pages show it and get the message.
    void RefreshPages(UINT message);
    // The program's name, and " - " with the file when there is one.
    void UpdateTitle(const QString& path);
    // Loads a document file; a file that cannot be read leaves a new document.
    void OpenDocumentFile(const QString& path);
    // After a new document: the scale editor and the transmitter pages start afresh.
    void ResetPagesForNewDocument();
    void ActivateOrderPage();
    void ActivateDevicePage();
};
