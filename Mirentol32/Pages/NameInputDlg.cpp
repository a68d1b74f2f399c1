/*
 * Builds a small dialog from a caller's template and runs it to ask for one name, which Ask
 * changes only when the dialog is accepted.
 */
#include "NameInputDlg.h"

#include "WinAppEx.h"

#include <QLineEdit>
#include <QPushButton>

CNameInputDlg::CNameInputDlg(QWidget* parent, int dialogId, const QString& title, const Controls::DialogItem* items,
                             size_t count, const QSize& size, int editId)
    : QDialog(parent), m_nEditId(editId)
{
    setWindowTitle(title);
    resize(Controls::CDialogUnits(font()).ToPixels(size));
    Controls::CreateDialogControls(this, items, count);
    if (auto* ok = Controls::GetDlgItem<QPushButton>(this, 1))
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    if (auto* cancel = Controls::GetDlgItem<QPushButton>(this, 2))
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(dialogId, this);
}

int CNameInputDlg::Ask(QString& name, bool selectAll)
{
    // The edit is looked up by the id given to the constructor. If the template has no such edit,
    // the dialog still runs, and accepting it returns 1 with the name unchanged.
    auto* edit = Controls::GetDlgItem<QLineEdit>(this, m_nEditId);
    if (edit)
    {
        edit->setText(name);
        if (selectAll)
            edit->selectAll();
        edit->setFocus();
    }
    if (exec() != QDialog::Accepted)
        return 2;
    if (edit)
        name = edit->text();
    return 1;
}
