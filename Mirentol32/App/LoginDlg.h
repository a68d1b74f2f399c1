// The login dialog (template 12): a window without caption or border in the shape of the program's
// bitmap, whose pure-green pixels are cut out, with the user field (480), the hidden password field
// (406) and the default button "&OK". Escape cancels. The version text and the labels are painted on
// the bitmap.
#pragma once

#include "WinTypes.h"

#include <QDialog>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QString>

class QLineEdit;
class QPushButton;

class CLoginDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 12;
    enum ControlId
    {
        IDC_PASSWORD = 406,
        IDC_USER_NAME = 480
    };
    // The colour cut out of the window's shape.
    static constexpr COLORREF TRANSPARENT_COLOUR = RGB(0, 255, 0);

    explicit CLoginDlg(QWidget* parent = nullptr);
    ~CLoginDlg() override;

    // Runs the dialog with the fields filled (an empty user name: the operating-system user's);
    // 1 on OK with the fields copied back, else 0 with both emptied.
    int Ask(QString& userName, QString& password);

    // The name of the user the program runs as.
    static QString GetWindowsUserName();

    // Appearance, set before Ask: the bitmap (program resource "bitmap<id>"), where and in which
    // colour the version text is drawn (nothing while x or y is 0).
    void SetBitmap(int id);
    void SetVersionTextPos(int x, int y);
    void SetVersionTextColor(COLORREF colour);
    // A line below the fields that says why the operator is asked (empty: none).
    void SetNotice(const QString& notice);
    const QString& GetNotice() const { return m_notice; }

    // The window's shape: every maximal run of non-transparent pixels in each row, one pixel high.
    static QRegion BuildRegion(const QImage& bitmap, const QSize& client, COLORREF transparent);

    // Sizes, places and fills the window (Ask does this before it runs).
    void OnInitDialog();

    QLineEdit* UserField() const { return m_userEdit; }
    QLineEdit* PasswordField() const { return m_passwordEdit; }

    QString m_strPassword;
    QString m_strUserName;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont m_hFont;
    QFont m_hBoldFont;
    int m_nFontHeight = 13;
    int m_bUseRegion = 0;
    COLORREF m_crTransparent = TRANSPARENT_COLOUR;
    QRegion m_hRegion;
    int m_bOwnsBitmap = 0;
    int m_bBitmapLoaded = 0;
    QImage m_pBitmap;
    int m_nBitmapId = 0;
    int m_nBitmapWidth = 0;
    int m_nBitmapHeight = 0;
    QPoint m_ptVersionText;
    COLORREF m_crVersionText = 0;
    QString m_szVersionText;
    QString m_notice;

    QLineEdit* m_userEdit = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    QPushButton* m_okButton = nullptr;
};
