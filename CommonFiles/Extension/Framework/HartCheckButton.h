// The HART check button: a check box standing for a field with two values (by default "1" checked
// and "0" unchecked). It does not re-evaluate its state on a click: the command holder asks it
// when it writes or loads values.
#pragma once

#include "HartControl.h"

#include <QCheckBox>

class CHartCheckButton : public QCheckBox, public CHartControl
{
    Q_OBJECT

public:
    explicit CHartCheckButton(QWidget* parent = nullptr);
    CHartCheckButton(const QString& text, QWidget* parent);
    ~CHartCheckButton() override;

    void SetValueStrings(const QString& checkedValue, const QString& uncheckedValue);
    const QString& GetCheckedValue() const { return m_checkedValue; }
    const QString& GetUncheckedValue() const { return m_uncheckedValue; }

    void Redraw() override;
    QString GetGuiValue() override;
    // Checked exactly when the value equals the checked value.
    BOOL SetGuiValue(const QString& value) override;
    void SetEditable(BOOL editable) override;
    BOOL IsEditable() override;
    QWidget* Widget() override { return this; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QString m_checkedValue = QStringLiteral("1");
    QString m_uncheckedValue = QStringLiteral("0");
};
