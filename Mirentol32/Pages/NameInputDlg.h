// The small dialogs that ask for one name: a text, an edit, a button that takes the name and one
// that cancels. The dialogs built on it give their template (ids 1 and 2 for the buttons).
#pragma once

#include "DialogTemplate.h"

#include <QDialog>
#include <QString>

class CNameInputDlg : public QDialog
{
    Q_OBJECT

public:
    // Runs the dialog with the name in the edit, the caret in it: 1 (IDOK) with the name taken
    // from the edit, or 2 (IDCANCEL) with the name as it was.
    int Ask(QString& name, bool selectAll);

protected:
    CNameInputDlg(QWidget* parent, int dialogId, const QString& title, const Controls::DialogItem* items,
                  size_t count, const QSize& size, int editId);

private:
    int m_nEditId;
};
