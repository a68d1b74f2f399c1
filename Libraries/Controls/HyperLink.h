// A static text drawn as a link (blue on the button face): the hand cursor shows while the mouse
// is over it, and a click opens its target (a web address or a file) with the desktop's opener.
#pragma once

#include <QCursor>
#include <QLabel>

class CHyperLink : public QLabel
{
    Q_OBJECT

public:
    // The colour of the text: red 50, green 50, blue 225.
    static constexpr QRgb kLinkColour = 0xFF3232E1;

    explicit CHyperLink(QWidget* parent = nullptr);
    ~CHyperLink() override;

    void SetTarget(const QString& target) { m_strTarget = target; }
    const QString& GetTarget() const { return m_strTarget; }
    bool IsHovering() const { return m_bHover; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void StartHover();
    void EndHover();

    QString m_strTarget;
    bool m_bHover = false;
    // The cursor shown before the hand cursor; none when the control had no cursor of its own.
    bool m_hadCursor = false;
    QCursor m_previousCursor;
};
