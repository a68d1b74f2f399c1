// The HART edit: a filtering edit (CNumericEdit) bound to a command field, showing its state as
// background colour and tip. Every change of its text re-evaluates its state.
#pragma once

#include "HartControl.h"
#include "NumericEdit.h"

class CHartEdit : public CNumericEdit, public CHartControl
{
    Q_OBJECT

public:
    explicit CHartEdit(QWidget* parent = nullptr);
    ~CHartEdit() override;

    // Only the 64 characters of HART packed ASCII (codes 32 to 95), lower-case letters typed
    // become capitals.
    void SetPackedAscii();
    static QString PackedAsciiCharacters();

    void Redraw() override;
    QString GetGuiValue() override;
    BOOL SetGuiValue(const QString& value) override;
    QString NormalizeValue(const QString& value) override;
    void SetEditable(BOOL editable) override;
    BOOL IsEditable() override;
    QWidget* Widget() override { return this; }

protected:
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void leaveEvent(QEvent* event) override;
};
