// The interface that every control bound to a field of a HART command carries as its second base
// (CHartEdit, CHartCheckButton, CHartComboBox). Through it a page's command holder hands values read
// from the device to the control, takes the value shown when the page writes, asks whether the
// operator changed the value, switches the control between editable and read-only, and marks it
// when a read or a write failed or the device gave back something else than was written.
//
// Values travel in the control's value form: an edit's text, one of a check button's two value
// texts, the decimal item data of a combo box's selection. The state shows as the background
// colour and, for edits and combo boxes, as the tip text shown on hover.
#pragma once

#include "HartControlTexts.h"
#include "ToolTipEx.h"
#include "WinTypes.h"

#include <QBasicTimer>
#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

class CWinAppEx;

class CHartControl
{
public:
    // Time the mouse rests on a control before its tip shows.
    static constexpr int HoverTimeMs = 500;

    CHartControl();
    virtual ~CHartControl();
    CHartControl(const CHartControl&) = delete;
    CHartControl& operator=(const CHartControl&) = delete;

    // A new state redraws the control; the text is stored in any case.
    virtual void SetState(int state, const QString& text);
    virtual void SetToolTip(CToolTipEx* tip);
    virtual void SetToolTipAnchor(QWidget* anchor);
    virtual void SetTranslator(CWinAppEx* translator);
    virtual void Redraw() = 0;
    virtual QString GetGuiValue() = 0;
    virtual BOOL SetGuiValue(const QString& value) = 0;
    // The catalogue id of the value shown; -1 when it has none.
    virtual int GetTqsId();
    virtual QString GetEmptyValue();
    // The value in the form the document and the command fields keep (a decimal edit's number with
    // a point, whatever separator the language shows); read, written and shown values compare in it.
    virtual QString NormalizeValue(const QString& value);
    // The value as the operator reads it (a combo box shows its item text).
    virtual QString FormatValue(const QString& value);
    virtual void SetEditable(BOOL editable) = 0;
    virtual BOOL IsEditable() = 0;
    // A value read from the device: remembered and shown; the first read after a write is compared
    // with the value written, once.
    virtual void SetReadValue(const QString& value);
    virtual QString GetWriteValue();
    // True when the value shown differs from the value read; with update the state and its tip
    // follow.
    virtual BOOL IsModified(BOOL update);

    // The widget of the control.
    virtual QWidget* Widget() = 0;

    // The texts, one setter and getter per member. Setters store without redrawing.
    virtual void SetReadValueText(const QString& text) { m_texts.readValue = text; }
    virtual void SetWrittenValue(const QString& text) { m_texts.writtenValue = text; }
    virtual void SetAuxText(const QString& text) { m_texts.auxText = text; }
    virtual void SetAuxValue(const QString& text) { m_texts.auxValue = text; }
    virtual void SetDataKey(const QString& key) { m_texts.dataKey = key; }
    virtual void SetStateText(const QString& text) { m_texts.stateText = text; }
    virtual void SetStateCode(int state) { m_texts.state = state; }
    // The whole record (nothing for none).
    virtual void SetTexts(const CHartControlTexts* texts);
    virtual void SetTextsAll(const QString& text) { m_texts.SetAll(text); }

    const CHartControlTexts& GetTexts() const { return m_texts; }
    QString GetReadValue() const { return m_texts.readValue; }
    QString GetWrittenValue() const { return m_texts.writtenValue; }
    QString GetAuxText() const { return m_texts.auxText; }
    QString GetAuxValue() const { return m_texts.auxValue; }
    QString GetDataKey() const { return m_texts.dataKey; }
    QString GetStateText() const { return m_texts.stateText; }
    int GetState() const { return m_texts.state; }

    CToolTipEx* GetToolTip() const { return m_toolTip.data(); }
    QWidget* GetToolTipAnchor() const { return m_tipAnchor.data(); }
    CWinAppEx* GetTranslator() const { return m_translator; }

    // The background of a state: editable or read-only palette; false for a state outside 1 to 3
    // (the control then draws with its default colours). The system window and button-face
    // colours are those of the application when first asked.
    static bool StateColour(int state, bool editable, QColor& colour);
    // The screen point at which a tip's lower left corner goes: below the anchor's left edge when
    // the control has an anchor window, otherwise at the cursor's x and 3 pixels above the
    // control's bottom.
    static QPoint TipPlacement(const QPoint& cursor, const QRect& controlOnScreen, const QRect* anchorOnScreen);

protected:
    // Paints the widget's background for the state (text black when asked); the default colours
    // for states outside 1 to 3.
    void ApplyStateColours(QWidget* widget, bool editable, bool blackText);
    // Shows the state text as tip for the cursor position (screen), when there is a tip and a text.
    void ShowStateTip(QWidget* widget, const QPoint& cursor, bool useAnchor);
    void HideStateTip();
    // The hover of a control with a tip: a mouse move (re)starts the hover time, its end shows the
    // tip, leaving the control hides it. OnHoverTimer is true when the timer event was the hover's.
    void OnHoverMouseMove(QWidget* widget, const QPoint& cursor);
    bool OnHoverTimer(QWidget* widget, int timerId, bool useAnchor);
    void OnHoverLeave();
    // A text of the translator; "?" without one.
    QString TranslatorText(int id) const;

    CHartControlTexts m_texts;

private:
    // Lent by the page; a window gone before the control is no longer used.
    QPointer<CToolTipEx> m_toolTip;
    QPointer<QWidget> m_tipAnchor;
    CWinAppEx* m_translator = nullptr;
    QBasicTimer m_hoverTimer;
    QPoint m_hoverCursor;
};
