/*
 * Asks for a user name and password in a frameless window that is shaped and painted from a
 * bitmap. The caller sets the picture, version text and notice first, then calls Ask, which stores
 * the proposed values, lets OnInitDialog size, shape and fill the window, and runs the modal loop.
 * paintEvent draws the picture, labels and field frames by hand at fixed points that match the
 * field positions set in OnInitDialog, so the two must be changed together.
 */
#include "LoginDlg.h"

#include "BitmapRegion.h"

#include "WinAppEx.h"

#include "ControlId.h"
#include "ProgramInfo.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace
{
constexpr int IDS_LOGIN_PASSWORD = 172;   // "Kennwort"
constexpr int IDS_LOGIN_PROMPT = 173;     // "Bitte melden Sie sich an"
constexpr int IDS_LOGIN_USER_NAME = 273;  // "Benutzername"

// A COLORREF keeps red in its lowest byte, the reverse of the usual RRGGBB notation: 0x640A0A
// below becomes red 10, green 10, blue 100, and 0x0000A0 becomes red 160.
QColor LoginColour(COLORREF colour) { return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)); }

QString LoginText(int id, const char* fallback)
{
    // Without an application object, or with an empty table entry, the built-in German text is
    // used, so the labels are never blank.
    const CWinAppEx* app = GetAppEx();
    const QString text = app ? app->GetString(id) : QString();
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}
} // namespace

CLoginDlg::CLoginDlg(QWidget* parent) : QDialog(parent)
{
    m_hFont.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Sans Serif")});
    m_hFont.setStyleHint(QFont::SansSerif);
    m_hFont.setPixelSize(m_nFontHeight);
    m_hBoldFont = m_hFont;
    m_hBoldFont.setBold(true);

    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_TranslucentBackground, false);
    m_userEdit = new QLineEdit(this);
    Platform::SetControlId(m_userEdit, IDC_USER_NAME);
    m_passwordEdit = new QLineEdit(this);
    Platform::SetControlId(m_passwordEdit, IDC_PASSWORD);
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_okButton = new QPushButton(QStringLiteral("&OK"), this);
    Platform::SetControlId(m_okButton, IDOK);
    m_okButton->setDefault(true);
    m_okButton->setAutoDefault(true);
    for (QWidget* w : {static_cast<QWidget*>(m_userEdit), static_cast<QWidget*>(m_passwordEdit)})
        w->setFont(m_hFont);
    setTabOrder(m_userEdit, m_passwordEdit);
    setTabOrder(m_passwordEdit, m_okButton);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
}

CLoginDlg::~CLoginDlg() = default;

// The name is cut to its first 256 characters.
QString CLoginDlg::GetWindowsUserName() { return Platform::UserName().left(256); }

void CLoginDlg::SetBitmap(int id)
{
    // The old picture is dropped before loading, so a missing or unreadable resource leaves
    // m_bBitmapLoaded at 0. OnInitDialog then takes the plain 300 x 180 rectangle and paintEvent
    // draws no picture; the old width and height stay but are not read.
    m_pBitmap = QImage();
    m_bOwnsBitmap = 0;
    m_bBitmapLoaded = 0;
    m_nBitmapId = id;
    const CWinAppEx* app = GetAppEx();
    const QByteArray data = app ? app->GetResources().LoadNamedData(QStringLiteral("bitmap%1").arg(id)) : QByteArray();
    QImage image;
    if (data.isEmpty() || !image.loadFromData(data))
        return;
    m_pBitmap = image.convertToFormat(QImage::Format_RGB32);
    m_bOwnsBitmap = 1;
    m_bBitmapLoaded = 1;
    m_nBitmapWidth = m_pBitmap.width();
    m_nBitmapHeight = m_pBitmap.height();
}

void CLoginDlg::SetVersionTextPos(int x, int y) { m_ptVersionText = QPoint(x, y); }

void CLoginDlg::SetVersionTextColor(COLORREF colour) { m_crVersionText = colour; }

QRegion CLoginDlg::BuildRegion(const QImage& bitmap, const QSize& client, COLORREF transparent)
{
    // QRgb orders its colour bytes differently from COLORREF, so the key colour is rebuilt byte by
    // byte before pixels are compared.
    return BitmapRegion(bitmap, client, qRgb(GetRValue(transparent), GetGValue(transparent), GetBValue(transparent)));
}

void CLoginDlg::OnInitDialog()
{
    if (m_bBitmapLoaded)
        setFixedSize(m_nBitmapWidth, m_nBitmapHeight);
    else
        setFixedSize(300, 180);
    // Must follow setFixedSize, because the window's own centre is taken from its final size.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    m_userEdit->setText(m_strUserName);
    m_passwordEdit->setText(m_strPassword);

    m_bUseRegion = 1;
    m_crTransparent = TRANSPARENT_COLOUR;
    // The region is built for the size set above; without a picture the mask is the full
    // rectangle, so nothing is cut away.
    m_hRegion = m_bUseRegion && m_bBitmapLoaded ? BuildRegion(m_pBitmap.convertToFormat(QImage::Format_RGB32), size(), m_crTransparent)
                                                : QRegion(rect());
    setMask(m_hRegion);

    const CWinAppEx* app = GetAppEx();
    m_szVersionText = app ? app->GetFileVersion() : QString();
    // A QRect made from two points includes both corners, so 160 to 245 would be 86 pixels wide;
    // taking one off the right and bottom gives 85 x 20.
    m_userEdit->setGeometry(QRect(QPoint(160, 105), QPoint(245, 125)).adjusted(0, 0, -1, -1));
    m_passwordEdit->setGeometry(QRect(QPoint(160, 130), QPoint(245, 150)).adjusted(0, 0, -1, -1));
    m_okButton->setGeometry(QRect(QPoint(250, 130), QPoint(280, 150)).adjusted(0, 0, -1, -1));
    m_userEdit->setFocus();
    // With the proposed name selected, typing replaces it at once.
    m_userEdit->selectAll();
}

int CLoginDlg::Ask(QString& userName, QString& password)
{
    m_strPassword = password;
    m_strUserName = userName.isEmpty() ? GetWindowsUserName() : userName;
    OnInitDialog();
    if (exec() == QDialog::Accepted)
    {
        userName = m_userEdit->text();
        password = m_passwordEdit->text();
        m_strUserName = userName;
        m_strPassword = password;
        return 1;
    }
    userName.clear();
    password.clear();
    m_passwordEdit->clear();
    return 0;
}

void CLoginDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    if (m_bBitmapLoaded)
        painter.drawImage(QPoint(0, 0), m_pBitmap);
    painter.setBackgroundMode(Qt::TransparentMode);
    // Texts stand on their bottom edge at the given point.
    const auto drawBottomAligned = [&painter](const QPoint& at, const QString& text) {
        // drawText expects the baseline, so the descent is taken off to put the bottom of the
        // letters at the given y.
        painter.drawText(QPoint(at.x(), at.y() - painter.fontMetrics().descent()), text);
    };
    painter.setFont(m_hFont);
    if (m_ptVersionText.x() != 0 && m_ptVersionText.y() != 0)
    {
        painter.setPen(LoginColour(m_crVersionText));
        drawBottomAligned(m_ptVersionText, m_szVersionText);
    }
    painter.setPen(LoginColour(RGB(0x0A, 0x0A, 0x0A)));
    const QString userLabel = LoginText(IDS_LOGIN_USER_NAME, "Benutzername") + QLatin1Char(':');
    const QString passwordLabel = LoginText(IDS_LOGIN_PASSWORD, "Kennwort") + QLatin1Char(':');
    // The labels end before the fields, also where the desktop's font runs wider.
    QFont labelFont = m_hFont;
    // With the user field at x = 160 this leaves 81 pixels from the label column at 75, with a gap
    // of 4. Both labels share one font, which shrinks pixel by pixel until the wider one fits, but
    // not below 8 pixels.
    const int room = m_userEdit->x() - 4 - 75;
    while (labelFont.pixelSize() > 8 && std::max(QFontMetrics(labelFont).horizontalAdvance(userLabel),
                                                 QFontMetrics(labelFont).horizontalAdvance(passwordLabel)) > room)
        labelFont.setPixelSize(labelFont.pixelSize() - 1);
    painter.setFont(labelFont);
    drawBottomAligned(QPoint(75, 120), userLabel);
    drawBottomAligned(QPoint(75, 145), passwordLabel);
    painter.setFont(m_hBoldFont);
    painter.setPen(LoginColour(0x640A0A));
    drawBottomAligned(QPoint(75, 95), LoginText(IDS_LOGIN_PROMPT, "Bitte melden Sie sich an"));
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    // The frame lies outside the field so that the child widget does not cover it. drawRect's
    // outline reaches one pixel beyond the rectangle's width and height: the user field at
    // 160..244 by 105..124 gets a frame at 158..246 by 104..125.
    for (const QLineEdit* field : {m_userEdit, m_passwordEdit})
        painter.drawRect(field->geometry().adjusted(-2, -1, 1, 0));
    if (!m_notice.isEmpty())
    {
        // Below the fields, from the label column to the window's right edge, whole.
        QFont noticeFont = m_hFont;
        const int room = width() - 12 - 75;
        while (noticeFont.pixelSize() > 8 && QFontMetrics(noticeFont).horizontalAdvance(m_notice) > room)
            noticeFont.setPixelSize(noticeFont.pixelSize() - 1);
        painter.setFont(noticeFont);
        painter.setPen(LoginColour(0x0000A0));
        drawBottomAligned(QPoint(75, 170), m_notice);
    }
}

void CLoginDlg::SetNotice(const QString& notice)
{
    // The text is only read while painting, so a repaint is requested in case the window is
    // already showing.
    m_notice = notice;
    update();
}
