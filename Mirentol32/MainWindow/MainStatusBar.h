// The status bar at the bottom of the main window: who works (with the production database also
// the user's rights on its records), at which access level, in which calculation of the document,
// and the last status message.
//
//   pane 0 (to 300 px)   "Benutzername: %s"
//   pane 1 (to 450 px)   "Zugriff: %s"
//   pane 2 (to 700 px)   the current calculation, drawn raised
//   pane 3 (to the end)  the message; an appended message follows the first one after " -- "
//
// The panes keep nothing but their texts: each update reads the document, the application and the
// rights anew. Below the panes the control keeps the status bar's own model: parts by right edge
// (-1: to the end), a text and a drawing style per part.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class CMainStatusBar : public QWidget
{
    Q_OBJECT

public:
    // Drawing styles of a part.
    static constexpr int SBT_NORMAL = 0;
    static constexpr int SBT_POPOUT = 0x0200;

    explicit CMainStatusBar(QWidget* parent = nullptr);
    ~CMainStatusBar() override;

    // The four parts, then the user, access and calculation panes and an empty message.
    void Init();
    void UpdateUserPane();
    void UpdateAccessPane();
    void UpdateCalculationPane();
    // The message pane: the text, or with append the pane's first text, " -- " and the text (an
    // empty text only cuts the pane back to its first text).
    void SetMessageText(const QString& text, bool append);

    // The status bar's own operations.
    void SetParts(const QList<int>& rightEdges);
    int GetParts() const { return static_cast<int>(m_parts.size()); }
    void SetText(int part, const QString& text, int style = SBT_NORMAL);
    QString GetText(int part) const;
    int GetStyle(int part) const;
    // The part's rectangle in the bar (empty for a part that does not exist), and the room its text
    // has inside its frame (a longer text is cut at its end).
    QRect GetRect(int part) const;
    QRect GetTextRect(int part) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Part
    {
        int right = -1;
        QString text;
        int style = SBT_NORMAL;
    };
    QList<Part> m_parts;
};
