// A modeless progress dialog that runs on its caller's thread: the caller works in a loop and
// updates the dialog, and every update pumps the waiting paint and input events, so that the
// dialog repaints and its cancel button can be pressed without a loop of its own. While it pumps,
// input for every other window is discarded.
#pragma once

#include <QDialog>
#include <QHash>
#include <QRect>

#include <atomic>

class CDynamicDialog;

class svProgressDialog : public QDialog
{
    Q_OBJECT

public:
    explicit svProgressDialog();
    ~svProgressDialog() override;

    // Creates and shows the dialog: caption, first line, progress range 0..upper and whether the
    // cancel button is shown. 1 when the window was created, 0 otherwise.
    int Create(const QString& caption, const QString& text, int upper, int showCancel);
    // Line 0 is the first line, any other the second.
    void SetText(const QString& text, int line);
    void SetCancelText(const QString& text);
    void SetRange(int lower, int upper);
    void SetPos(int position);
    void ShowCancelButton(int show);
    // Safe to ask from any thread.
    int IsCancelled() const { return m_bCancelled.load(); }
    void Close();
    // The user pressed the cancel button or Escape: remembered, the dialog stays open.
    void OnCancel();

    // Escape cancels only where the cancel button is offered.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void PumpMessages();

private:
    // A control of the window; null while the window does not exist.
    QWidget* Control(int id);
    // The title bar offers the close command exactly while the cancel button is shown.
    void ApplyCloseCommand();
    // The first line takes the height its text needs (at most the template's), and the bar, the
    // second line and the button follow right below it: no empty band between line and bar.
    void FitFirstLine();

    int m_bShowCancel = 1;
    // Read also by the work the dialog accompanies, on its worker thread.
    std::atomic<int> m_bCancelled{0};
    CDynamicDialog* m_pTemplate = nullptr;
    bool m_bWindowCreated = false;
    // The window's height and the places of the controls as the template made them.
    int m_templateHeight = 0;
    QHash<int, QRect> m_templatePlaces;
};
