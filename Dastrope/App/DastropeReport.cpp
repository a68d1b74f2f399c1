// The selection report of the chosen device.
#include "DastropeDlg.h"

#include "DastropeObjects.h"
#include "DastropeSettings.h"
#include "PageResults.h"
#include "Resource.h"
#include "ResultListCtrl.h"

#include "PrinterSettings.h"
#include "ReportLine.h"
#include "ReportPage.h"
#include "ReportRectangle.h"
#include "ReportText.h"
#include "SubstanceDb.h"
#include "Tqs32Db.h"
#include "TqsData.h"
#include "TqsReport.h"
#include "WinAppEx.h"
#include "XMessageBox.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <climits>
#include <cmath>
#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

using namespace Dastrope;

namespace
{
// The report fields' fixed words by the calibration program's numbers, in this program's table.
struct DastropeReportTextPair
{
    int reportId;
    int dastropeId;
};
constexpr DastropeReportTextPair kDastropeReportTexts[] = {
    {75, 4412},  // "Kompr. Faktor"
    {84, 165},   // density at normal conditions
    {85, 166},   // density at operating conditions
    {134, 167},  // mass flow
    {135, 168},  // volume flow
    {175, 158},  // "abs."
    {176, 157},  // gauge
    {206, 4410}, // "Bitte Prüfen:"
    {239, 4411}, // "Erweiterter Messbereich"
    {241, 143},  // below atmosphere
    {288, 169},  // volume at normal conditions
    {289, 170},  // volume at operating conditions
    {386, 175},  // "mit Dämpfung"
};

QString DastropeReportText(int id, const QString& language)
{
    for (const DastropeReportTextPair& pair : kDastropeReportTexts)
        if (pair.reportId == id)
            return GetAppString(pair.dastropeId, language);
    return QStringLiteral("?");
}

// The report's labels: variables that the definition names, in the program's language.
struct DastropeReportLabel
{
    const char* variable;
    int textId;
};
constexpr DastropeReportLabel kDastropeReportLabels[] = {
    {"TEXT_TITLE", 233},      {"TEXT_CUSTOMER_DATA", 234}, {"TEXT_CUSTOMER", 235},
    {"TEXT_REFERENCE", 236},  {"TEXT_TAG_NO", 237},        {"TEXT_DEVICE", 179},
    {"TEXT_V_NUMBER", 57349}, {"TEXT_DEVICE_TYPE", 238},   {"TEXT_CONE", 57350},
    {"TEXT_PIPE_SIZE", 183},  {"TEXT_FLOAT", 57351},       {"TEXT_MATERIAL", 239},
    {"TEXT_FLUID", 133},      {"TEXT_TEMPERATURE", 20245}, {"TEXT_PRESSURE", 20174},
    {"TEXT_DENSITY", 240},    {"TEXT_VISCOSITY", 241},     {"TEXT_FLOW", 242},
    {"TEXT_FLOW_RANGE", 180}, {"TEXT_FULL_SCALE", 243},    {"TEXT_FLOW_TYPE", 244},
    {"TEXT_REMARKS", 245},    {"TEXT_SALES_CONTACT", 246}, {"TEXT_DATABASE", 247},
};
// The sheet as its texts need it. The definition's page is a head (down to and with its first rule),
// a body of rows (elements that stand beside one another) and a foot (from its last rule on). Every
// wrapping box of the body grows with its lines and pushes the rows below it down; where the body
// then runs past the room the definition gives it, the rows give back the room they do not need
// (a short remark, no warnings), and what still does not fit goes on to the next page, which
// repeats the head and the foot. A heading (a band, or the warnings' caption) stays with the row
// after it, and a section that a page holds goes on whole with its heading rather than leave its
// last rows alone on the next page; a box longer than the room left is broken between its lines
// and goes on at the top of the next page. Nothing typed is left out or cut.
class CDastropeSheet
{
public:
    // Elements whose tops lie closer than this (tenths of a millimetre) stand in one row.
    static constexpr int kRowTolerance = 20;

    explicit CDastropeSheet(CReportDocument& report)
        : m_report(report), m_device(16, 16, QImage::Format_RGB32)
    {
        // Measured as the printer sets the texts: at its resolution (a fine one when the print
        // dialog chooses it), in the definition's tenths of a millimetre.
        const QPrinter* printer = CPrinterSettings::GetDefault();
        const int dpi = printer && printer->resolution() > 0 ? printer->resolution() : 1200;
        m_device.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
        m_device.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
        m_painter.begin(&m_device);
        m_painter.scale(m_device.logicalDpiX() / 254.0, m_device.logicalDpiY() / 254.0);
    }

    // Lays the sheet out; the number of pages it prints on.
    int LayOut();

private:
    struct Row
    {
        // Designed top and bottom.
        int top = 0;
        int bottom = 0;
        std::vector<CReportPlacedElement*> elements;
        // A band of a heading: it goes with the row after it.
        bool heading = false;
    };
    struct Placed
    {
        Row row;
        int page = 0;
        int top = 0;
        int height = 0;
        // The designed gap above it.
        int gap = 0;
    };

    static int Top(const CReportPlacedElement& element);
    static int Height(const CReportPlacedElement& element);
    static CReportText* WrappingBox(CReportPlacedElement* element);
    // The text a box prints, empty when it prints nothing.
    QString PrintedText(const CReportText& box) const;
    // The height (tenths of a millimetre) a wrapping box needs for a text as the sheet prints it:
    // 0 for no text. Measured with the report's font a little narrower than the box and with half a
    // line more, since the printer may set a word a hair wider; lines break between words, unless
    // the box holds the text with every line filled, as it then prints it.
    int Need(const CReportText& box, const QString& text);
    // Where the lines of a text in the box begin.
    QList<int> LineStarts(const CReportText& box, const QString& text);
    // The row's height with its boxes grown to their lines (grown) or as low as they may be.
    int RowHeight(const Row& row, bool grown);
    // Breaks the row's one wrapping box after the lines that fit into the room (at least the least
    // number of lines on either side): the box keeps them, the row returned holds a box of its own
    // with the rest. None when the row cannot be broken so.
    std::optional<Row> Break(Row& row, int room, int least);
    // The box prints this text from now on.
    void SetLiteralText(CReportText& box, const QString& text);

    CReportDocument& m_report;
    QImage m_device;
    QPainter m_painter;
    std::unordered_map<const CReportText*, int> m_need;
    // The boxes that a break made, not yet on a page.
    std::vector<std::unique_ptr<CReportPlacedElement>> m_made;
    int m_pieces = 0;
};

int CDastropeSheet::Top(const CReportPlacedElement& element)
{
    if (const auto* line = dynamic_cast<const CReportLine*>(&element))
        return std::min(line->GetY(), line->m_endY);
    return element.GetY();
}

int CDastropeSheet::Height(const CReportPlacedElement& element)
{
    if (const auto* text = dynamic_cast<const CReportText*>(&element))
        return std::max(text->m_height, 0);
    if (const auto* rectangle = dynamic_cast<const CReportRectangle*>(&element))
        return std::max(rectangle->m_height, 0);
    if (const auto* line = dynamic_cast<const CReportLine*>(&element))
        return std::abs(line->m_endY - line->GetY()) + 1;
    return 0;
}

CReportText* CDastropeSheet::WrappingBox(CReportPlacedElement* element)
{
    auto* text = dynamic_cast<CReportText*>(element);
    return text && text->m_wordWrap && text->m_angle == 0 ? text : nullptr;
}

QString CDastropeSheet::PrintedText(const CReportText& box) const
{
    if (!box.EvaluateCondition())
        return {};
    const QString text = m_report.ExpandText(box.m_text);
    return text.trimmed().isEmpty() ? QString() : text;
}

int CDastropeSheet::Need(const CReportText& box, const QString& text)
{
    if (text.isEmpty())
        return 0;
    QFont font;
    if (!m_report.SelectFont(&m_painter, box.m_fontName, font, 1.0))
        return box.m_height;
    m_painter.setFont(font);
    const auto height = [&](QTextOption::WrapMode mode)
    {
        QTextOption option(Qt::AlignTop | Qt::AlignLeft);
        option.setWrapMode(mode);
        return m_painter.boundingRect(QRectF(0, 0, box.m_width * 0.97, 1e6), text, option).height();
    };
    const int need = static_cast<int>(std::ceil(height(QTextOption::WrapAtWordBoundaryOrAnywhere) +
                                                m_painter.fontMetrics().lineSpacing() / 2.0));
    // A text that its box holds with every line filled to its end is printed so (a short word
    // before a long one): it needs no more room.
    if (need > box.m_height && height(QTextOption::WrapAnywhere) <= box.m_height)
        return box.m_height;
    return need;
}

QList<int> CDastropeSheet::LineStarts(const CReportText& box, const QString& text)
{
    QFont font;
    if (!m_report.SelectFont(&m_painter, box.m_fontName, font, 1.0))
        return {0};
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // Laid out in the font's own units, tenths of a millimetre, as the painter sets it.
    QTextLayout layout(laid, font);
    QTextOption option(Qt::AlignTop | Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<int> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
    {
        line.setLineWidth(box.m_width * 0.97);
        starts << line.textStart();
    }
    layout.endLayout();
    return starts;
}

int CDastropeSheet::RowHeight(const Row& row, bool grown)
{
    int height = row.bottom - row.top;
    if (!grown)
        height = 0;
    for (CReportPlacedElement* element : row.elements)
    {
        const int offset = Top(*element) - row.top;
        int own = Height(*element);
        if (CReportText* box = WrappingBox(element))
        {
            if (!m_need.contains(box))
                m_need[box] = Need(*box, PrintedText(*box));
            own = grown ? std::max(own, m_need[box]) : m_need[box];
        }
        else if (!grown && !element->EvaluateCondition())
            own = 0;
        height = std::max(height, offset + own);
    }
    return height;
}

void CDastropeSheet::SetLiteralText(CReportText& box, const QString& text)
{
    // A variable of its own, which the report puts in as it stands, whatever characters it holds.
    const QString name = QStringLiteral("SHEET_PIECE_%1").arg(++m_pieces);
    m_report.SetLiteralVariable(name, text);
    box.m_text = QLatin1Char('$') + name;
    box.SetDisplayCondition(QString());
    m_need[&box] = Need(box, text);
}

std::optional<CDastropeSheet::Row> CDastropeSheet::Break(Row& row, int room, int least)
{
    CReportText* box = nullptr;
    for (CReportPlacedElement* element : row.elements)
        if (CReportText* wrapping = WrappingBox(element))
        {
            if (box)
                return std::nullopt;
            box = wrapping;
        }
    if (!box)
        return std::nullopt;
    const QString text = PrintedText(*box);
    const QList<int> starts = LineStarts(*box, text);
    const int offset = Top(*box) - row.top;
    int others = 0;
    for (CReportPlacedElement* element : row.elements)
        if (element != box)
            others = std::max(others, Top(*element) - row.top + Height(*element));
    // The most lines that fit into the room left, and at least the least number of lines on
    // either side of the break.
    for (qsizetype lines = starts.size() - least; lines >= least; --lines)
    {
        QString first = text.left(starts[lines]);
        while (first.endsWith(QLatin1Char('\n')))
            first.chop(1);
        if (std::max(others, offset + Need(*box, first)) > room)
            continue;
        const QString rest = text.mid(starts[lines]);
        SetLiteralText(*box, first);
        auto piece = CloneElement(*box);
        SetLiteralText(*piece, rest);
        piece->SetPosition(piece->GetX(), 0);
        Row next;
        next.elements = {piece.get()};
        m_made.push_back(std::move(piece));
        return next;
    }
    return std::nullopt;
}

int CDastropeSheet::LayOut()
{
    CReportPage* page = m_report.GetTemplate(0);
    if (!page)
        return 0;
    std::vector<CReportPlacedElement*> all;
    for (const auto& element : page->GetElements())
        all.push_back(element.get());

    // The head ends with the first rule above every wrapping box, the foot begins with the last
    // rule below them.
    int boxesTop = INT_MAX;
    int boxesBottom = INT_MIN;
    for (CReportPlacedElement* element : all)
        if (WrappingBox(element))
        {
            boxesTop = std::min(boxesTop, Top(*element));
            boxesBottom = std::max(boxesBottom, Top(*element) + Height(*element));
        }
    int headEnd = INT_MIN;
    int footStart = INT_MAX;
    for (CReportPlacedElement* element : all)
        if (const auto* line = dynamic_cast<const CReportLine*>(element);
            line && line->GetY() == line->m_endY)
        {
            if (line->GetY() < boxesTop && (headEnd == INT_MIN || line->GetY() < headEnd))
                headEnd = line->GetY();
            if (line->GetY() >= boxesBottom && (footStart == INT_MAX || line->GetY() > footStart))
                footStart = line->GetY();
        }
    const auto inBody = [&](const CReportPlacedElement* element)
    { return Top(*element) > headEnd && Top(*element) < footStart; };

    // The body's rows, from the top, each with the designed gap above it.
    std::vector<CReportPlacedElement*> body;
    for (CReportPlacedElement* element : all)
        if (inBody(element))
            body.push_back(element);
    std::stable_sort(body.begin(), body.end(),
                     [](const CReportPlacedElement* a, const CReportPlacedElement* b)
                     { return Top(*a) < Top(*b); });
    std::vector<Row> rows;
    for (CReportPlacedElement* element : body)
    {
        // A row's elements begin within 2 mm of one another (a label a little below its box, a
        // heading's text in its band).
        const int top = Top(*element);
        if (rows.empty() || top >= rows.back().top + kRowTolerance)
            rows.push_back(Row{top, top, {}, false});
        Row& row = rows.back();
        row.bottom = std::max(row.bottom, top + Height(*element));
        row.elements.push_back(element);
        row.heading = row.heading || dynamic_cast<const CReportRectangle*>(element);
    }
    // A line of text alone in its row (the warnings' caption) heads what follows it, as a band
    // does, where it prints.
    for (Row& row : rows)
        if (row.elements.size() == 1 && dynamic_cast<const CReportText*>(row.elements.front()) &&
            !WrappingBox(row.elements.front()) && row.elements.front()->EvaluateCondition())
            row.heading = true;
    if (rows.empty())
        return 1;
    const int bodyTop = rows.front().top;
    int room = bodyTop;
    for (const Row& row : rows)
        room = std::max(room, row.bottom);

    // Each row grown with its boxes; then, while the body runs past its room, each row down to what
    // it needs, from the bottom up (what stands above a grown box stays where it was designed).
    struct Pending
    {
        Row row;
        int height = 0;
        int gap = 0;
    };
    std::deque<Pending> queue;
    int end = bodyTop;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const int gap = i == 0 ? 0 : rows[i].top - rows[i - 1].bottom;
        queue.push_back(Pending{rows[i], RowHeight(rows[i], true), gap});
        end += gap + queue.back().height;
    }
    for (auto pending = queue.rbegin(); pending != queue.rend() && end > room; ++pending)
    {
        const int give = std::min(end - room, pending->height - RowHeight(pending->row, false));
        if (give > 0)
        {
            pending->height -= give;
            end -= give;
        }
    }

    // Row after row onto the pages.
    std::vector<Placed> placed;
    int pageNo = 0;
    int cursor = bodyTop;
    int onPage = 0;
    while (!queue.empty())
    {
        Pending pending = std::move(queue.front());
        queue.pop_front();
        const int top = onPage == 0 ? cursor : cursor + pending.gap;
        const auto place = [&](Row row, int height)
        {
            placed.push_back(Placed{std::move(row), pageNo, top, height, pending.gap});
            cursor = top + height;
            ++onPage;
        };
        const auto nextPage = [&]
        {
            ++pageNo;
            cursor = bodyTop;
            onPage = 0;
        };
        if (top + pending.height <= room)
        {
            place(std::move(pending.row), pending.height);
            continue;
        }
        // Too long for the room left: a row that fits on a page of its own goes on to the next one,
        // with its section's rows on this page from its heading on, when they fit on a page with it
        // (else with the heading alone when nothing shows between the two); a longer one is broken
        // after the lines that fit (two at least on either side, unless it stands first on its page).
        // (A row below a heading alone on its page is broken rather than moved away from it; a
        // section that begins its page leaves the row to go alone.)
        const bool fitsAPage = bodyTop + pending.height <= room;
        const size_t firstOnPage = placed.size() - static_cast<size_t>(onPage);
        // (A heading begins a section of its own: it takes nothing of the one before along.)
        size_t heading = pending.row.heading ? firstOnPage : placed.size();
        while (heading > firstOnPage && !(placed[heading - 1].row.heading && placed[heading - 1].height > 0))
            --heading;
        size_t carried = placed.size();
        bool headingAlone = false;
        if (heading > firstOnPage)
        {
            --heading;
            bool shown = false;
            int together = pending.height;
            for (size_t i = heading; i < placed.size(); ++i)
            {
                shown = shown || (i > heading && placed[i].height > 0);
                together += placed[i].height + (i > heading ? placed[i].gap : 0);
            }
            together += pending.gap;
            headingAlone = !shown;
            if (headingAlone || bodyTop + together <= room)
                carried = heading;
        }
        if (onPage > 0 && fitsAPage && !(headingAlone && carried == firstOnPage))
        {
            queue.push_front(std::move(pending));
            if (carried == firstOnPage)
                carried = placed.size();
            while (placed.size() > carried)
            {
                Placed& last = placed.back();
                queue.push_front(Pending{std::move(last.row), last.height, last.gap});
                placed.pop_back();
            }
            nextPage();
            continue;
        }
        std::optional<Row> rest = Break(pending.row, room - top, onPage == 0 ? 1 : 2);
        if (!rest && onPage > 0)
        {
            queue.push_front(std::move(pending));
            nextPage();
            continue;
        }
        // Broken, or first on its page and not to be broken: it stands as it is.
        const int height = rest ? RowHeight(pending.row, false) : pending.height;
        place(pending.row, height);
        if (rest)
        {
            const int restHeight = RowHeight(*rest, false);
            queue.push_front(Pending{std::move(*rest), restHeight, 0});
            nextPage();
        }
    }

    // The pages after the first repeat its head and its foot.
    std::vector<CReportPage*> pages{page};
    for (int extra = 1; extra <= pageNo; ++extra)
    {
        auto copy = CloneElement(*page);
        std::vector<const CReportPlacedElement*> drop;
        for (size_t i = 0; i < all.size(); ++i)
            if (inBody(all[i]))
                drop.push_back(copy->GetElements()[i].get());
        for (const CReportPlacedElement* element : drop)
            copy->TakeElement(element);
        pages.push_back(m_report.AddTemplate(std::move(copy)));
    }
    for (Placed& where : placed)
        for (CReportPlacedElement* element : where.row.elements)
        {
            const int offset = Top(*element) - where.row.top;
            element->Offset(0, where.top + offset - Top(*element));
            if (CReportText* box = WrappingBox(element))
                box->m_height = std::max(where.height - offset, 0);
            if (where.page == 0)
                continue;
            std::unique_ptr<CReportPlacedElement> moved = page->TakeElement(element);
            if (!moved)
            {
                const auto made = std::find_if(m_made.begin(), m_made.end(),
                                               [element](const auto& own) { return own.get() == element; });
                if (made == m_made.end())
                    continue;
                moved = std::move(*made);
                m_made.erase(made);
            }
            pages[where.page]->AddElement(std::move(moved));
        }
    return pageNo + 1;
}
} // namespace

void CDastropeDlg::FillReportVariables(CTqsReport& report)
{
    CTqsReport::SetTextSource(&DastropeReportText);
    const QString language = GetAppLanguage();
    if (g_data && g_data->m_CurrentCalculation >= 0 &&
        g_data->m_CurrentCalculation < g_data->m_Calculations.size())
    {
        // The sheet's full scale is the chosen device's end value (the upper of its two flow rows),
        // not the flow asked for, which a customer would read as the device's.
        CalculationData sheet = g_data->m_Calculations[g_data->m_CurrentCalculation];
        if (!sheet.Results.ResultData.isEmpty())
            sheet.Flow[0].MaxFlow.Value = sheet.Results.ResultData.last().FlowSubstance;
        report.FillFields(g_data, &sheet, g_data->m_CurrentDevice, language, 0);
    }
    report.SetVariable(QStringLiteral("REPORT_EXTRA_TEXT"),
                       g_settings ? g_settings->m_reportExtraText : QString());
    report.SetVariable(QStringLiteral("SALES_CONTACT"), g_settings ? g_settings->m_salesContact : QString());
    for (const DastropeReportLabel& label : kDastropeReportLabels)
        report.SetVariable(QLatin1String(label.variable), GetAppString(label.textId, language));
    // The customer as the fluid page took it: customer and reference apart, the tag line left out
    // (the tag number is the device's).
    if (g_data)
    {
        QString customer;
        QString reference;
        SplitDocumentCustomer(&customer, &reference);
        report.SetLiteralVariable(QStringLiteral("CUSTOMER"),
                                  customer.replace(QLatin1String("\r\n"), QLatin1String("\n")));
        report.SetLiteralVariable(QStringLiteral("CUSTOMER_REFERENCE"), reference);
    }
    // What was typed on the fluid page prints as it was typed: a backslash in it ("C:\temp") is the
    // operator's own, not the start of an escape sequence of the report.
    report.SetLiteralVariable(QStringLiteral("TAG_NO"), report.GetVariable(QStringLiteral("TAG_NO")));
}

void CDastropeDlg::PrintReport()
{
    if (!TakeChosenDevice())
        return;
    CTqsReport report(g_tqsDb, g_substanceDb);
    if (!report.LoadFromFile(GetAppFolder() + QStringLiteral("Reports/Dastrope_Report.xml")))
        return;
    FillReportVariables(report);
    CDastropeSheet(report).LayOut();
    report.PrintToDefaultPrinter(QStringLiteral("DASTROPE"), TRUE);
}
