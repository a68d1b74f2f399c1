// The tool bar of the main dialog: one button per descriptor (icon above caption, 60 x 65 pixels),
// separators where a descriptor asks for one; the page buttons form a group of which one is
// checked. A pressed button sends its command.
#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

class CDastropePage;
class QButtonGroup;
class QToolButton;

// One tool-bar button.
struct ToolBarButton
{
    CDastropePage* page = nullptr; // the page the button shows, or none
    unsigned int command = 0;
    QString marker;                // empty, or "TQS" on the hand-over button
    int icon = 0;
    int text = 0;
    bool pageButton = false;
    bool separatorBefore = false;
};

class CMainToolBar : public QWidget
{
    Q_OBJECT

public:
    explicit CMainToolBar(QWidget* parent = nullptr);

    // Creates the buttons of the table, in order.
    void CreateButtons(const QList<ToolBarButton>& buttons);
    QToolButton* Button(unsigned int command) const;
    void CheckButton(unsigned int command);
    void EnableButton(unsigned int command, bool enable);
    bool IsButtonChecked(unsigned int command) const;
    bool IsButtonEnabled(unsigned int command) const;
    int ButtonCount() const { return m_buttons.size(); }
    // The icon of a resource number: the bitmap with magenta as transparent colour.
    static QIcon LoadIcon(int id);

signals:
    void commandTriggered(unsigned int command);

private:
    QList<QToolButton*> m_buttons;
    QButtonGroup* m_pageGroup = nullptr;
};
