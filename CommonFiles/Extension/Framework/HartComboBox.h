// The HART combo box: an enumerated field whose items carry the field's code as item data (filled
// from an enumeration table, CHartDataTable). Its value is the decimal item data of the selection,
// "-1" for none. Each item also maps to the catalogue id under which the calibration program
// stores the same choice.
//
// While the combo box is disabled, its read-only twin (an edit over the same rectangle showing the
// item text) stands in its place, so that a read-only enumerated value looks like a read-only text.
// Every text setter updates the twin too, with item texts in place of codes.
#pragma once

#include "HartControl.h"
#include "HartEdit.h"

#include <QComboBox>
#include <QPointer>

#include <map>

class CHartComboBox : public QComboBox, public CHartControl
{
    Q_OBJECT

public:
    static constexpr int SW_HIDE = 0;
    static constexpr int SW_SHOW = 5;

    explicit CHartComboBox(QWidget* parent = nullptr);
    ~CHartComboBox() override;

    // Creates the twin over the combo box's rectangle as a child of the parent, or moves it there
    // when it exists.
    void CreateReadOnlyEdit(QWidget* parent);
    // The twin; its window exists only after CreateReadOnlyEdit.
    CHartEdit* GetReadOnlyEdit() const { return m_twin.data(); }
    bool HasReadOnlyEdit() const { return m_twinCreated && m_twin; }

    // Shows (SW_SHOW) or hides (SW_HIDE) the combo box, or its twin in its place while disabled.
    BOOL ShowWindow(int command);
    int GetRequestedShowState() const { return m_showState; }
    void SetWindowPos(const QRect& geometry);
    void SetWindowText(const QString& text);
    // Selects the item (-1: none), shows its text in the twin and re-evaluates the state.
    int SetCurSel(int index);
    // Appends an item unless its item data is there already.
    void AddItem(int data, int tqsId, const QString& text);
    // Appends an item as it is; like every addition it leaves the selection as it was (a list
    // without selection does not select its first item).
    void AppendItem(const QString& text, int data);
    virtual void ResetContent();
    // The text of the first item with the value's code; the value itself when none has it.
    QString ItemTextFor(const QString& value) const;
    // The catalogue id recorded for an item data; -1 when none.
    int TqsIdOf(int data) const;
    void SetItemTqsId(int data, int tqsId) { m_itemMap[data] = tqsId; }
    // Whether an item is chosen (a code outside the list is a value, but no choice).
    bool HasSelection() const { return currentIndex() >= 0; }

    void SetState(int state, const QString& text) override;
    void SetToolTip(CToolTipEx* tip) override;
    void SetTranslator(CWinAppEx* translator) override;
    void Redraw() override;
    QString GetGuiValue() override;
    BOOL SetGuiValue(const QString& value) override;
    int GetTqsId() override;
    QString GetEmptyValue() override;
    QString FormatValue(const QString& value) override;
    void SetEditable(BOOL editable) override;
    BOOL IsEditable() override;
    void SetReadValue(const QString& value) override;
    QString GetWriteValue() override;
    BOOL IsModified(BOOL update) override;
    QWidget* Widget() override { return this; }

    void SetReadValueText(const QString& text) override;
    void SetWrittenValue(const QString& text) override;
    void SetAuxText(const QString& text) override;
    void SetAuxValue(const QString& text) override;
    void SetDataKey(const QString& key) override;
    void SetStateText(const QString& text) override;
    void SetStateCode(int state) override;
    void SetTexts(const CHartControlTexts* texts) override;
    void SetTextsAll(const QString& text) override;

protected:
    void changeEvent(QEvent* event) override;
    // The twin follows the combo box wherever it goes: a shown combo box hears of its moves, and
    // the combo box's place in its layout moves the twin of a hidden one too.
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    friend class CHartComboBoxLayoutItem;
    // Puts the twin over the combo box's rectangle.
    void PlaceTwin();
    // Shows the twin in the combo box's stead while the combo box is shown (by its show state) and
    // disabled, else the combo box itself; neither while it is hidden.
    void SyncTwin();
    // What the twin keeps of a value text: the item text, nothing for the empty value.
    QString TwinValue(const QString& value) const;
    int FindItemData(int data) const;

    QPointer<CHartEdit> m_twin;
    bool m_twinCreated = false;
    int m_showState = SW_SHOW;
    std::map<int, int> m_itemMap;
    // A value set that no item holds (a device's code the list does not know): it stays the
    // control's value until an item is chosen, so it is never written back as "nothing selected".
    QString m_unlistedValue;
};
