// The summary after a read or a write of all pages in which HART commands failed: how many
// commands were sent and how many failed, and a Details button that unfolds a tree of the failed
// commands grouped by page. Its template is built in memory when it is shown; its texts come from
// the plug-in's translation under dialog 7001.
#pragma once

#include "DynamicDialog.h"

#include <QString>

#include <vector>

class CHartErrorDialog : public CDynamicDialog
{
    Q_OBJECT

public:
    static constexpr int IDD_HART_ERROR_DLG = 7001;
    static constexpr int IDC_TEXT = 1000;
    static constexpr int IDC_DETAILS = 1001;
    static constexpr int IDC_TREE = 1002;
    // What the Details button adds to the dialog's height.
    static constexpr int DetailsHeight = 290;

    // Group: the page of the failed command; subject: the fields it shows; error: the command's
    // error text.
    struct Error
    {
        QString group;
        QString subject;
        QString error;
        bool operator==(const Error&) const = default;
    };

    explicit CHartErrorDialog(QWidget* parent = nullptr);
    ~CHartErrorDialog() override;

    // Appends the record unless an equal one is listed.
    void AddError(const QString& group, const QString& subject, const QString& error);
    void ClearErrors() { m_errors.clear(); }
    void SetCommandCount(int count) { m_commandCount = count; }
    void SetErrorCount(int count) { m_errorCount = count; }
    const std::vector<Error>& GetErrors() const { return m_errors; }

    // Builds the template and runs the dialog modally; returns when it is closed.
    int Show(QWidget* parent);

    // Unfolds the tree of failures (the Details button; it works once).
    void OnDetails();

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;

private:
    std::vector<Error> m_errors;
    int m_errorCount = 0;
    int m_commandCount = 0;
};
