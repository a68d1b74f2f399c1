/*
 * Paints a status bar of four parts for user, access level, calculation and message, keeping text,
 * style and right edge of each in m_parts. The Update methods build their text from g_data and
 * leave the old one standing without it; they do not watch the document, so they have to be called
 * after a change. Texts go in through SetText, which asks for a repaint, and paintEvent lays the
 * parts out with GetRect at the current width.
 */
#include "MainStatusBar.h"

#include "Mirentol32App.h"
#include "PartnerEdition.h"
#include "ProcessObjects.h"
#include "TqsData.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace
{
// Right edges of the user, access and calculation panes; the message takes the rest.
const QList<int> kStatusBarParts = {300, 450, 700, -1};

constexpr int IDS_STATUS_CALCULATION_NAMED = 229;    // "Umrechnung: %s"
constexpr int IDS_STATUS_CALCULATION_NUMBERED = 230; // "Umrechnung Nr. %d"
constexpr int IDS_STATUS_NO_CALCULATION = 231;       // "keine Umrechnung ausgewählt"
constexpr int IDS_STATUS_ACCESS = 232;               // "Zugriff: %s"
constexpr int IDS_STATUS_USER = 236;                 // "Benutzername: %s"
// The names of the access levels 0 to 3.
constexpr int kStatusLevelNames[] = {233, 234, 235, 397};

const char* const kStatusMessageSeparator = " -- ";

QString StatusText(int id) { return GetAppEx() ? GetAppEx()->GetString(id) : QString(); }
} // namespace

CMainStatusBar::CMainStatusBar(QWidget* parent) : QWidget(parent) {}

CMainStatusBar::~CMainStatusBar() = default;

// SetParts has to come first, since SetText drops a text whose part does not exist.
void CMainStatusBar::Init()
{
    SetParts(kStatusBarParts);
    UpdateUserPane();
    UpdateAccessPane();
    UpdateCalculationPane();
    SetMessageText(QString(), false);
}

void CMainStatusBar::UpdateUserPane()
{
    if (!g_data)
        return;
    QString text = StatusText(IDS_STATUS_USER).replace(QLatin1String("%s"), g_data->GetLastRevisionUser());
    const CMirentol32App* app = GetMirentol32App();
    // The bracket appears only when the production database is available: user abc with read but
    // no write access gives " (abc R+ W-)".
    if (app && app->m_bProductionDbAvailable)
        text += QStringLiteral(" (") + g_data->m_UserName + QStringLiteral(" R") +
                QLatin1String(g_bCanReadData ? "+" : "-") + QStringLiteral(" W") +
                QLatin1String(g_bCanWriteData ? "+" : "-") + QLatin1Char(')');
    SetText(0, text);
}

void CMainStatusBar::UpdateAccessPane()
{
    if (!g_data)
        return;
    const int level = g_data->m_AccessLevel;
    // Level 1 takes string 234; a level outside 0 to 3 would run past the table and shows "?"
    // instead.
    const QString name = level >= 0 && level <= 3 ? StatusText(kStatusLevelNames[level]) : QStringLiteral("?");
    QString text = StatusText(IDS_STATUS_ACCESS).replace(QLatin1String("%s"), name);
    const CMirentol32App* app = GetMirentol32App();
    // Runs on the finished text, so that the name is also replaced where it came in with the
    // level's name.
    if (app && app->m_bPartnerEdition)
        text.replace(QLatin1String("TERVAN"), QString::fromUtf8(kPartnerCompanyName));
    SetText(1, text);
}

// An index outside the list counts as no calculation chosen. One without a name is shown by
// number, counted from 1: index 2 reads "Umrechnung Nr. 3".
void CMainStatusBar::UpdateCalculationPane()
{
    if (!g_data)
        return;
    const int index = g_data->m_CurrentCalculation;
    QString text;
    if (index < 0 || index >= g_data->m_Calculations.size())
        text = StatusText(IDS_STATUS_NO_CALCULATION);
    else if (const QString& name = g_data->m_Calculations[index].Name; !name.isEmpty())
        text = StatusText(IDS_STATUS_CALCULATION_NAMED).replace(QLatin1String("%s"), name);
    else
        text = StatusText(IDS_STATUS_CALCULATION_NUMBERED).replace(QLatin1String("%d"), QString::number(index + 1));
    SetText(2, text, SBT_POPOUT);
}

void CMainStatusBar::SetMessageText(const QString& text, bool append)
{
    if (!append)
    {
        SetText(3, text);
        return;
    }
    // Appending replaces the last addition rather than stacking: "Bereit" with A gives "Bereit --
    // A", then with B "Bereit -- B". An empty text just removes the addition.
    QString current = GetText(3);
    // Only a separator after the first character counts.
    if (const int cut = current.indexOf(QLatin1String(kStatusMessageSeparator)); cut > 0)
        current.truncate(cut);
    if (!text.isEmpty())
        current += QLatin1String(kStatusMessageSeparator) + text;
    SetText(3, current);
}

void CMainStatusBar::SetParts(const QList<int>& rightEdges)
{
    // Parts that remain keep their text and style; only the right edges are new.
    m_parts.resize(rightEdges.size());
    for (int i = 0; i < rightEdges.size(); ++i)
        m_parts[i].right = rightEdges[i];
    update();
}

void CMainStatusBar::SetText(int part, const QString& text, int style)
{
    if (part < 0 || part >= m_parts.size())
        return;
    m_parts[part].text = text;
    m_parts[part].style = style;
    update();
}

QString CMainStatusBar::GetText(int part) const
{
    return part >= 0 && part < m_parts.size() ? m_parts[part].text : QString();
}

int CMainStatusBar::GetStyle(int part) const
{
    return part >= 0 && part < m_parts.size() ? m_parts[part].style : SBT_NORMAL;
}

// A part starts at the right edge of the one before, and -1 stands for the end of the bar. Edges
// are held to the width: at 600 pixels the calculation part runs from 450 to 600 instead of 700,
// and the message part has no width left and comes out empty. The adjustment leaves a margin, so
// the access part starts at 301, not 300.
QRect CMainStatusBar::GetRect(int part) const
{
    if (part < 0 || part >= m_parts.size())
        return QRect();
    const int left = part == 0 ? 0 : std::min(m_parts[part - 1].right < 0 ? width() : m_parts[part - 1].right, width());
    const int right = m_parts[part].right < 0 ? width() : std::min(m_parts[part].right, width());
    return QRect(left, 0, std::max(0, right - left), height()).adjusted(1, 2, -1, -1);
}

QRect CMainStatusBar::GetTextRect(int part) const
{
    const QRect area = GetRect(part);
    return area.isEmpty() ? area : area.adjusted(4, 1, -4, -1);
}

QSize CMainStatusBar::sizeHint() const { return QSize(kStatusBarParts[2], fontMetrics().height() + 8); }

// Width 0 lets the window become narrower than the fixed parts, which GetRect then cuts.
QSize CMainStatusBar::minimumSizeHint() const { return QSize(0, fontMetrics().height() + 8); }

void CMainStatusBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    for (int i = 0; i < m_parts.size(); ++i)
    {
        const QRect area = GetRect(i);
        if (area.isEmpty())
            continue;
        QStyleOptionFrame frame;
        frame.initFrom(this);
        // Must follow initFrom, which sets the rectangle to the whole widget.
        frame.rect = area;
        frame.lineWidth = 1;
        frame.state |= m_parts[i].style & SBT_POPOUT ? QStyle::State_Raised : QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
        const QRect textArea = GetTextRect(i);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(m_parts[i].text, Qt::ElideRight, textArea.width()));
    }
}
