// A static frame that paints its own background in the button-face colour before its frame and
// caption: the device page's group "Benutzerdefinierte Daten zur Umrechnung" stays clean over
// whatever the page drew below it.
#pragma once

#include <QGroupBox>

class CEraseStatic : public QGroupBox
{
    Q_OBJECT

public:
    explicit CEraseStatic(const QString& caption = QString(), QWidget* parent = nullptr);

    // Adds the window class "CEraseStatic" to the dialog-template factory (once is enough).
    static void Register();

    // 1: the background is filled before drawing; 0: left as it is.
    int m_bErase = 1;

protected:
    void paintEvent(QPaintEvent* event) override;
};
