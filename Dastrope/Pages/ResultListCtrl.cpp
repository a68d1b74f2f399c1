/*
 * Shows the computed devices as table rows, filtered and coloured by rating, with a tooltip per
 * row and titles that wrap. Three numberings meet: the index into m_results, the row on screen,
 * which skips hidden results, and the logical column, which m_columns turns into a list column.
 * SetupColumns builds the columns and empties the rows, so FillList has to follow it; FillList
 * stores texts by logical column and the model picks the shown ones. Titles wrap by the current
 * widths, so FitTitles belongs after a change of width or title. Selection changes leave as
 * resultSelected with the row, not the result index.
 */
#include "ResultListCtrl.h"

#include "DastropeApp.h"
#include "DastropeObjects.h"
#include "DpxDb.h"
#include "Resource.h"
#include "ResultRating.h"

#include "DoubleFormat.h"
#include "ToolTipEx.h"
#include "Tqs32Db.h"
#include "WinAppEx.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

#include <cmath>
#include <vector>

using namespace Dastrope;

namespace
{
constexpr int IDS_RESULT_DAMPED = 175;       // "mit Dämpfung"
constexpr int IDS_RESULT_SCALE_LENGTH = 176; // "Skalenlänge"
constexpr int IDS_RESULT_PIPE_SIZE = 183;    // "Nennweite"
constexpr int IDS_RESULT_FAMILY = 57348;
constexpr int IDS_RESULT_DEVICE = 57349;
constexpr int IDS_RESULT_CONE = 57350;
constexpr int IDS_RESULT_FLOAT = 57351;
constexpr int IDS_RESULT_FLOAT_MATERIAL = 57352;
constexpr int IDS_RESULT_QMIN = 57353;
constexpr int IDS_RESULT_QMAX = 57354;
constexpr int IDS_RESULT_PRESSURE_DROP = 57355;

// The logical columns in the order they are inserted, with their titles, design widths (the cone
// and pipe-size columns: without scale lengths) and alignment.
struct ResultListColumn
{
    // One of the COL_ ids; it indexes Row::cells, m_columns, m_widths and m_titles, whichever
    // columns are shown.
    int logical;
    // 0 means no text resource: SetupColumns then uses a single blank as the title.
    int titleId;
    const char* titleSuffix;
    int width;
    bool right;
};
// SetupColumns walks this table and numbers the columns it keeps, so the order here is the order
// on screen. With the scale length hidden, COL_FLOAT becomes list column 5 instead of 6.
const ResultListColumn kResultListColumns[] = {
    {CResultListCtrl::COL_IMAGE, 0, "", CResultListCtrl::kImageColumnWidth, false},
    {CResultListCtrl::COL_FAMILY, IDS_RESULT_FAMILY, "", 100, false},
    {CResultListCtrl::COL_DEVICE, IDS_RESULT_DEVICE, "", 80, false},
    {CResultListCtrl::COL_CONE, IDS_RESULT_CONE, "", 80, false},
    {CResultListCtrl::COL_PIPE_SIZE, IDS_RESULT_PIPE_SIZE, "", 80, false},
    {CResultListCtrl::COL_SCALE_LENGTH, IDS_RESULT_SCALE_LENGTH, " [mm]", 70, true},
    {CResultListCtrl::COL_FLOAT, IDS_RESULT_FLOAT, "", 120, false},
    {CResultListCtrl::COL_FLOAT_MATERIAL, IDS_RESULT_FLOAT_MATERIAL, "", 120, false},
    {CResultListCtrl::COL_QMIN, IDS_RESULT_QMIN, "", 70, true},
    {CResultListCtrl::COL_QMAX, IDS_RESULT_QMAX, "", 70, true},
    {CResultListCtrl::COL_PRESSURE_DROP, IDS_RESULT_PRESSURE_DROP, " [mbar]", 70, true},
};

QString ResultListLanguage()
{
    return GetAppLanguage().toLower();
}

QColor ResultListColour(COLORREF colour)
{
    // A COLORREF keeps red in its lowest byte while Qt's packed colour keeps blue there, so the
    // channels are passed one by one.
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}
} // namespace

// The rows as filled: per row the result's index, its cell texts by logical column, its colour and
// whether it shows the "Sp" disc; the columns as list column -> logical column.
class CResultListModel : public QAbstractTableModel
{
public:
    struct Row
    {
        // Position in m_results, which differs from the row number as soon as a result before it
        // was filtered out.
        int index = -1;
        // Filled for every logical column, hidden ones included, so a row does not depend on which
        // columns are shown.
        std::array<QString, CResultListCtrl::LOGICAL_COLUMNS> cells;
        COLORREF colour = CResultListCtrl::kGreen;
        bool special = false;
    };

    explicit CResultListModel(QObject* parent) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // A table has no child rows; Qt expects 0 for a valid parent.
        return parent.isValid() ? 0 : static_cast<int>(rows.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(logical.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
            return {};
        const Row& row = rows[static_cast<size_t>(index.row())];
        // The view asks by list column while the cells are stored by logical column, so the number
        // is translated first; alignment and titles are stored by list column and need no
        // translation.
        const int column = logical[static_cast<size_t>(index.column())];
        switch (role)
        {
        case Qt::DisplayRole:
            return row.cells[static_cast<size_t>(column)];
        case Qt::DecorationRole:
            if (column == CResultListCtrl::COL_IMAGE && row.special)
                return CResultListCtrl::SpecialImage();
            return {};
        case Qt::BackgroundRole:
            return row.index >= 0 ? QVariant(ResultListColour(row.colour)) : QVariant();
        case Qt::ForegroundRole:
            return QColor(Qt::black);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(
                Qt::Alignment((right[static_cast<size_t>(index.column())] ? Qt::AlignRight : Qt::AlignLeft) |
                              Qt::AlignVCenter));
        case Qt::UserRole:
            // Hands out the index into m_results, not the row.
            return row.index;
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
            return {};
        if (role == Qt::DisplayRole)
            return titles[static_cast<size_t>(section)];
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(
                (right[static_cast<size_t>(section)] ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
        return {};
    }
    void SetRows(std::vector<Row> filled)
    {
        beginResetModel();
        rows = std::move(filled);
        endResetModel();
    }
    // Rows go together with the columns, so the list is empty until SetRows runs again. The three
    // vectors must have the same length, because all are read with the same section number.
    void SetColumns(std::vector<int> columns, std::vector<QString> columnTitles, std::vector<bool> alignRight)
    {
        beginResetModel();
        rows.clear();
        logical = std::move(columns);
        titles = std::move(columnTitles);
        right = std::move(alignRight);
        endResetModel();
    }
    void SetTitle(int section, const QString& title)
    {
        // The section is not checked here; the caller passes a column that is shown.
        titles[static_cast<size_t>(section)] = title;
        emit headerDataChanged(Qt::Horizontal, section, section);
    }

    std::vector<Row> rows;
    std::vector<int> logical;
    std::vector<QString> titles;
    std::vector<bool> right;
};

namespace
{
// A piece of a title that a line may end after: a word before a blank, or the part of a compound
// up to its hyphen ("Schwebekörper-Werkstoff"; not "Q-Min": both sides have three letters or more).
struct ResultListTitlePiece
{
    QString text;
    // Tells TitleLines whether to put a blank back when the next piece joins the same line; after
    // a hyphen the pieces join directly.
    bool blankAfter;
};

std::vector<ResultListTitlePiece> ResultListTitlePieces(const QString& title)
{
    std::vector<ResultListTitlePiece> pieces;
    for (const QString& word : title.split(QLatin1Char(' '), Qt::SkipEmptyParts))
    {
        qsizetype start = 0;
        // Starting at 3 and stopping while three characters still follow keeps short parts whole;
        // the check against start asks the same of a part between two hyphens. In "Q-Min" (5
        // characters) 3 + 3 < 5 fails at once, so the word is not split.
        for (qsizetype i = 3; i + 3 < word.size(); ++i)
            if (word[i] == QLatin1Char('-') && i - start >= 3)
            {
                // The hyphen stays at the end of the first part, so it is drawn at the end of the
                // line when the title breaks there.
                pieces.push_back({word.mid(start, i + 1 - start), false});
                start = i + 1;
            }
        pieces.push_back({word.mid(start), true});
    }
    return pieces;
}

// The titles of the list: a title longer than its column wraps onto further lines, at blanks and
// hyphens (inside a word only where the word alone is wider), and the header grows to show every
// line. Its size hint stays the whole title's on one line.
class CResultListHeader : public QHeaderView
{
public:
    explicit CResultListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
    {
        setTextElideMode(Qt::ElideNone);
    }

    // The title of a section broken into the lines its width allows.
    QStringList TitleLines(int logicalIndex) const
    {
        const QFontMetrics metrics(font());
        // Width left for text between the two margins, at least 1 so that a very narrow section
        // still has a positive width to measure against.
        const int room = std::max(1, sectionSize(logicalIndex) - 2 * Margin());
        QStringList lines;
        QString line;
        bool blank = false;
        for (const ResultListTitlePiece& piece : ResultListTitlePieces(Title(logicalIndex)))
        {
            const QString joined =
                line.isEmpty() ? piece.text : line + (blank ? QStringLiteral(" ") : QString()) + piece.text;
            // Pieces are gathered until the next one would not fit. With room for 60 pixels, a 40
            // pixel piece followed by a 30 pixel one gives two lines. The first piece of a line is
            // taken even when it is too wide; the loop below cuts it.
            if (line.isEmpty() || metrics.horizontalAdvance(joined) <= room)
                line = joined;
            else
            {
                lines << line;
                line = piece.text;
            }
            blank = piece.blankAfter;
            // A word wider than the column alone goes on in the next line.
            while (metrics.horizontalAdvance(line) > room && line.size() > 1)
            {
                // At least one character goes onto each line even when it is wider than the
                // column, so the rest gets shorter in every round and the loop ends. The inner
                // limit leaves at least one character for the next line.
                qsizetype fits = 1;
                while (fits + 1 < line.size() && metrics.horizontalAdvance(line.left(fits + 1)) <= room)
                    ++fits;
                lines << line.left(fits);
                line = line.mid(fits);
            }
        }
        // A title without pieces, such as the blank one of the image column, still gives one empty
        // line, so the list has at least one entry.
        if (!line.isEmpty() || lines.isEmpty())
            lines << line;
        return lines;
    }
    // The narrowest section in which the title breaks only at blanks and hyphens.
    int NarrowestTitleWidth(int logicalIndex) const
    {
        const QFontMetrics metrics(font());
        int widest = 0;
        for (const ResultListTitlePiece& piece : ResultListTitlePieces(Title(logicalIndex)))
            widest = std::max(widest, metrics.horizontalAdvance(piece.text));
        // Adds the same margins that TitleLines takes off, so in a section of this width the
        // widest piece just fits. With a piece of 90 and margins of 4 the result is 98, which
        // leaves room for exactly 90.
        return widest + 2 * Margin();
    }
    // The height that shows every line of every title at the sections' widths.
    int WrappedHeight() const
    {
        int height = 0;
        for (int section = 0; section < count(); ++section)
            height = std::max(height, sectionSizeFromContents(section).height());
        return height;
    }

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
        // The base class measures the title on one line, and each further line adds one line
        // spacing. With a base height of 24, a spacing of 16 and three lines the section needs 24
        // + 2 * 16 = 56. The width stays as measured.
        const qsizetype lines = TitleLines(logicalIndex).size();
        if (lines > 1)
            size.setHeight(size.height() + static_cast<int>(lines - 1) * fontMetrics().lineSpacing());
        return size;
    }
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        // The flag makes initStyleOptionForIndex put the wrapped lines into the option while a
        // section is drawn; at other times the option keeps the whole title. It is mutable because
        // Qt's paint method is const.
        m_painting = true;
        QHeaderView::paintSection(painter, rect, logicalIndex);
        m_painting = false;
    }
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override
    {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        if (m_painting)
            option->text = TitleLines(logicalIndex).join(QLatin1Char('\n'));
    }

private:
    QString Title(int logicalIndex) const
    {
        // The header is created before a model is attached to it, so a missing model counts as an
        // empty title.
        return model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    }
    int Margin() const
    {
        QStyleOptionHeader option;
        initStyleOption(&option);
        return style()->pixelMetric(QStyle::PM_HeaderMargin, &option, this);
    }

    mutable bool m_painting = false;
};
} // namespace

CResultListCtrl::CResultListCtrl(QWidget* parent) : QTableView(parent), m_model(new CResultListModel(this))
{
    // -1 marks a logical column that is not shown; until SetupColumns has run this holds for all
    // of them.
    m_columns.fill(-1);
    setHorizontalHeader(new CResultListHeader(this));
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    // Moves without a pressed button have to arrive too, because viewportEvent passes them on to
    // the tooltip.
    setMouseTracking(true);
    // Same size as the picture SpecialImage draws, so the disc is not scaled.
    setIconSize(QSize(20, 20));
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(22);
    // What the cells need is measured on every row, not only on the first thousand.
    horizontalHeader()->setResizeContentsPrecision(-1);
    verticalHeader()->setResizeContentsPrecision(-1);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    // The rating colour stays visible under the selection: the selected row is framed by a darker
    // text colour only.
    setStyleSheet(
        QStringLiteral("QTableView { selection-background-color: #3478c6; selection-color: white; }"));
    // The selection model exists only once setModel has run, so this connection has to come after
    // it. A later setModel would bring a new selection model that is not connected.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this]() { emit resultSelected(SelectionMark()); });
}

CResultListCtrl::~CResultListCtrl()
{
    // Created on demand by OnToolTipNeedText; still null, which delete accepts, when no tip was
    // ever shown.
    delete m_toolTip;
}

QPixmap CResultListCtrl::SpecialImage()
{
    QPixmap image(20, 20);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(150, 120, 0), 1));
    painter.setBrush(QColor(255, 215, 0));
    // The circle spans 1.5 to 18.5; with its 1 pixel pen it reaches from 1 to 19 and so is not
    // clipped by the 20 pixel image.
    painter.drawEllipse(QRectF(1.5, 1.5, 17, 17));
    QFont font = painter.font();
    font.setPixelSize(9);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, QStringLiteral("Sp"));
    return image;
}

void CResultListCtrl::SetupColumns(const CResultFilter& filter)
{
    m_columns.fill(-1);
    m_widths.fill(0);
    m_showScaleLength = filter.ShowScaleLength;
    std::vector<int> logical;
    std::vector<QString> titles;
    std::vector<bool> right;
    for (const ResultListColumn& column : kResultListColumns)
    {
        if (column.logical == COL_SCALE_LENGTH && !filter.ShowScaleLength)
            continue;
        int width = column.width;
        // The two columns give up 25 each, from 80 to 55, to make room for the scale length of 70,
        // so the list grows by only 20 in total.
        if (filter.ShowScaleLength && (column.logical == COL_CONE || column.logical == COL_PIPE_SIZE))
            width -= 25;
        QString title = column.titleId ? GetAppString(column.titleId) + QLatin1String(column.titleSuffix)
                                       : QStringLiteral(" ");
        // Titles set through SetColumnTitle for the two flow columns survive a rebuild; the other
        // columns go back to their resource text.
        if ((column.logical == COL_QMIN || column.logical == COL_QMAX) &&
            !m_titles[static_cast<size_t>(column.logical)].isEmpty())
            title = m_titles[static_cast<size_t>(column.logical)];
        // The number of columns kept so far is the list column of this one, so it must be read
        // before the push_back below.
        m_columns[static_cast<size_t>(column.logical)] = static_cast<int>(logical.size());
        m_widths[static_cast<size_t>(column.logical)] = width;
        logical.push_back(column.logical);
        titles.push_back(title);
        right.push_back(column.right);
    }
    // Columns left out keep the width 0 from the fill above, so the sum covers the shown ones
    // only.
    m_widthSum = 0;
    for (int width : m_widths)
        m_widthSum += width;
    m_model->SetColumns(std::move(logical), std::move(titles), std::move(right));
    // Widths can be set only now, since the sections come into being with the model reset in
    // SetColumns.
    for (int logicalColumn = 0; logicalColumn < LOGICAL_COLUMNS; ++logicalColumn)
        if (m_columns[static_cast<size_t>(logicalColumn)] >= 0)
            setColumnWidth(m_columns[static_cast<size_t>(logicalColumn)],
                           m_widths[static_cast<size_t>(logicalColumn)]);
}

void CResultListCtrl::SetColumnTitle(int logicalColumn, const QString& title)
{
    if (logicalColumn < 0 || logicalColumn >= LOGICAL_COLUMNS)
        return;
    // Stored even while the column is hidden or not set up yet; SetupColumns picks it up for the
    // flow columns.
    m_titles[static_cast<size_t>(logicalColumn)] = title;
    if (m_columns[static_cast<size_t>(logicalColumn)] >= 0)
        m_model->SetTitle(m_columns[static_cast<size_t>(logicalColumn)], title);
}

int CResultListCtrl::ShownColumn(int logicalColumn) const
{
    // Hidden and out-of-range columns both give -1, which the measuring methods below turn into 0
    // or an empty answer.
    return logicalColumn >= 0 && logicalColumn < LOGICAL_COLUMNS
               ? m_columns[static_cast<size_t>(logicalColumn)]
               : -1;
}

QString CResultListCtrl::ColumnTitle(int logicalColumn) const
{
    const int column = ShownColumn(logicalColumn);
    return column < 0 ? QString() : m_model->titles[static_cast<size_t>(column)];
}

int CResultListCtrl::CellWidth(int logicalColumn) const
{
    const int column = ShownColumn(logicalColumn);
    // Width of the cells alone, without the title; a negative hint from Qt counts as 0.
    return column < 0 ? 0 : std::max(0, sizeHintForColumn(column));
}

int CResultListCtrl::TitleWidth(int logicalColumn) const
{
    const int column = ShownColumn(logicalColumn);
    return column < 0 ? 0 : horizontalHeader()->sectionSizeHint(column);
}

int CResultListCtrl::NarrowestTitleWidth(int logicalColumn) const
{
    const int column = ShownColumn(logicalColumn);
    // The cast relies on the header installed by the constructor; replacing it with another type
    // would break this method, TitleLines and FitTitles.
    return column < 0
               ? 0
               : static_cast<const CResultListHeader*>(horizontalHeader())->NarrowestTitleWidth(column);
}

QStringList CResultListCtrl::TitleLines(int logicalColumn) const
{
    const int column = ShownColumn(logicalColumn);
    return column < 0 ? QStringList()
                      : static_cast<const CResultListHeader*>(horizontalHeader())->TitleLines(column);
}

void CResultListCtrl::FitTitles()
{
    auto* header = static_cast<CResultListHeader*>(horizontalHeader());
    // Makes the header forget its cached size, which still belongs to the earlier widths or
    // titles.
    if (header->count() > 0)
        header->headerDataChanged(Qt::Horizontal, 0, header->count() - 1);
    // The table's layout respects the header's minimum height, so it must be set before
    // updateGeometries for the wrapped lines to get their room.
    header->setMinimumHeight(header->WrappedHeight());
    updateGeometries();
    header->viewport()->update();
}

int CResultListCtrl::ColumnCount() const
{
    return m_model->columnCount();
}

// The cache is passed in by FillList and lives for one fill, so each pipe size is looked up once
// per fill. The "?" is cached as well, which spares repeated lookups of sizes without a
// translation.
QString CResultListCtrl::PipeSizeText(int coneSizeId, QHash<int, QString>& cache) const
{
    const auto known = cache.constFind(coneSizeId);
    if (known != cache.constEnd())
        return *known;
    QString text =
        g_tqsDb && g_tqsDb->GetSession()->IsOpen()
            ? g_tqsDb->GetTranslation(QStringLiteral("TQS_Pipesize"), QStringLiteral("Mas_Pipesize_DPX"),
                                      coneSizeId, GetAppLanguage())
            : QString();
    // A pipe size without translation (or none at all) shows as unknown.
    if (text.isEmpty())
        text = QStringLiteral("?");
    cache.insert(coneSizeId, text);
    return text;
}

// Returns how many results the filter held back. The rows are built aside and handed over in one
// go, and each shown result also gets its rating colour written back into m_results.
int CResultListCtrl::FillList(CResultFilter filter)
{
    m_showScaleLength = filter.ShowScaleLength;
    int hidden = 0;
    std::vector<CResultListModel::Row> rows;
    rows.reserve(static_cast<size_t>(m_results.size()));
    QHash<int, QString> pipeSizes;
    const QString damped = GetAppString(IDS_RESULT_DAMPED);
    int preselectedRow = -1;
    for (int i = 0; i < m_results.size(); ++i)
    {
        DeviceResult& result = m_results[i];
        // The test for a positive id keeps results with id 0 from matching when no device is
        // preselected.
        const bool preselected = g_preselectedDeviceId > 0 && g_preselectedDeviceId == result.DeviceDbId;
        // A preselected device is listed whatever the filter says. Otherwise Preferred 0 marks a
        // special device, and the error codes 24 and 25 are the too long and too short scale, as
        // in RangeRounding. A result with code 24 under HideLarge is counted as hidden unless its
        // device is the preselected one.
        if (!preselected &&
            ((!filter.ShowSpecial && result.Preferred == 0) || (filter.HideLarge && result.ErrorCode == 24) ||
             (filter.HideSmall && result.ErrorCode == 25)))
        {
            ++hidden;
            continue;
        }
        const int rating = GetRating(i);
        result.BackColor = rating == ResultRating::Bad        ? kRed
                           : rating == ResultRating::Doubtful ? kYellow
                                                              : kGreen;
        CResultListModel::Row row;
        row.index = i;
        row.colour = result.BackColor;
        row.special = result.Preferred == 0;
        // The helper refers to the local row, so all cells must be written before the row is moved
        // into the list.
        auto cell = [&row](int logical) -> QString& { return row.cells[static_cast<size_t>(logical)]; };
        cell(COL_FAMILY) = result.FamilyName;
        cell(COL_DEVICE) = result.DeviceName;
        cell(COL_CONE) = result.ConeName;
        cell(COL_PIPE_SIZE) = PipeSizeText(result.ConeSizeId, pipeSizes);
        cell(COL_SCALE_LENGTH) =
            result.ScaleLength != 0.0 ? FormatSignificant(result.ScaleLength, 3, true) : QString();
        // The damping bit shows up as words behind the float's name; BuildResultTip therefore
        // leaves it out of its warning text.
        cell(COL_FLOAT) = (result.WarningCode & kDampingWarning)
                              ? result.FloatName + QLatin1Char(' ') + damped
                              : result.FloatName;
        cell(COL_FLOAT_MATERIAL) = result.FloatMaterialName;
        cell(COL_QMIN) = FormatSignificant(result.Qmin, -1, true);
        // A range text takes the place of the single maximum flow, and BuildResultTip then asks
        // the user to choose one.
        cell(COL_QMAX) =
            result.RangeText.isEmpty() ? FormatSignificant(result.Qmax, -1, true) : result.RangeText;
        cell(COL_PRESSURE_DROP) = FormatSignificant(result.PressureDrop, -1, true);
        // Taken before the push_back, so the size is the number of the row about to be added. If
        // several results belong to the preselected device, the last one wins.
        if (preselected)
            preselectedRow = static_cast<int>(rows.size());
        rows.push_back(std::move(row));
    }
    {
        // The refill itself is no choice of the user.
        const QSignalBlocker quiet(selectionModel());
        m_model->SetRows(std::move(rows));
    }
    // Runs after the signals are released, so selecting the preselected row does emit
    // resultSelected, unlike the refill.
    if (preselectedRow >= 0)
        SetSelectionMark(preselectedRow);
    return hidden;
}

int CResultListCtrl::GetRating(int index) const
{
    if (index < 0 || index >= m_results.size())
        return ResultRating::Good;
    return ResultRating::Rate(m_results[index].ErrorCode, m_results[index].WarningCode);
}

// Expects an index into m_results, not a row. Each section ends with an empty line, and without
// the application object the error and warning headings appear without their message.
QString CResultListCtrl::BuildResultTip(int index) const
{
    if (index < 0 || index >= m_results.size())
        return {};
    const DeviceResult& r = m_results[index];
    const QString language = ResultListLanguage();
    CDastropeApp* app = GetDastropeApp();
    QString tip = QStringLiteral("<b><font color='#2184FF'>%1</font> - %2 - %3</b>\n\n")
                      .arg(r.FamilyName, r.ConeName, r.FloatName);
    if (r.ErrorCode != 0)
        tip += QStringLiteral("<b><font color='#FF2121'>") + GetAppString(IDS_ERROR) +
               QStringLiteral(":</font></b>\n") +
               (app ? app->ApplyEditionName(r.ErrorCode, language) : QString()) + QStringLiteral("\n\n");
    // Damping alone gives no warning section. Together with other bits it is masked out, so the
    // message is looked up for the remaining bits only.
    if (r.WarningCode != 0 && r.WarningCode != kDampingWarning)
        tip +=
            GetAppString(IDS_WARNING) + QStringLiteral(":\n") +
            (app ? app->ApplyEditionNameFmt(static_cast<unsigned>(r.WarningCode & ~kDampingWarning), language)
                 : QString()) +
            QStringLiteral("\n\n");
    if (r.RangeText.isEmpty())
    {
        if (r.FamilyId != kWideRatioFamily)
        {
            const double ratio = std::fabs(r.Qmax / r.Qmin);
            // The span 9.99 to 10.01 absorbs rounding: 100 / 10 passes, while 100 / 12 = 8.33 adds
            // the note. Because the whole test is negated, an infinite or undefined ratio from a
            // minimum flow of 0 adds the note as well.
            if (!(ratio >= 9.99 && ratio <= 10.01) && app)
                tip += app->GetMessageText(QStringLiteral("No_1-10_Flowrange"), language) +
                       QStringLiteral("\n\n");
        }
    }
    else if (app)
        tip += app->GetMessageText(QStringLiteral("Choose_Max_Flow"), language) + QStringLiteral("\n\n");
    if (m_showScaleLength && (r.MinDeviceScaleLength != 0.0 || r.MaxDeviceScaleLength != 0.0))
        tip += GetAppString(IDS_RESULT_SCALE_LENGTH) + QStringLiteral(" [mm]: ") +
               FormatSignificant(r.MinDeviceScaleLength, 3, true) + QStringLiteral(" ... ") +
               FormatSignificant(r.MaxDeviceScaleLength, 3, true) + QStringLiteral("\n\n");
    const QString familyTip = g_dpxDb ? g_dpxDb->GetFamilyResultTip(r.FamilyId, language) : QString();
    if (!familyTip.isEmpty())
        tip += QLatin1Char('\n') + familyTip;
    // Removes the empty line left by whichever section came last.
    while (!tip.isEmpty() && (tip.endsWith(QLatin1Char(' ')) || tip.endsWith(QLatin1Char('\n'))))
        tip.chop(1);
    return tip;
}

int CResultListCtrl::RowCount() const
{
    return m_model->rowCount();
}

int CResultListCtrl::ItemData(int row) const
{
    // The way from a row on screen back to its result; -1 for a row that does not exist, which
    // BuildResultTip answers with an empty text.
    return row >= 0 && row < RowCount() ? m_model->rows[static_cast<size_t>(row)].index : -1;
}

QString CResultListCtrl::CellText(int row, int logicalColumn) const
{
    // A hidden column gives an empty text although its cell is filled.
    if (row < 0 || row >= RowCount() || logicalColumn < 0 || logicalColumn >= LOGICAL_COLUMNS ||
        m_columns[static_cast<size_t>(logicalColumn)] < 0)
        return {};
    return m_model->rows[static_cast<size_t>(row)].cells[static_cast<size_t>(logicalColumn)];
}

COLORREF CResultListCtrl::RowColour(int row) const
{
    return row >= 0 && row < RowCount() ? m_model->rows[static_cast<size_t>(row)].colour : 0;
}

bool CResultListCtrl::RowIsSpecial(int row) const
{
    return row >= 0 && row < RowCount() && m_model->rows[static_cast<size_t>(row)].special;
}

int CResultListCtrl::SelectionMark() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    // Single selection of whole rows leaves at most one entry, so the first one is the answer; -1
    // means nothing is selected.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void CResultListCtrl::SetSelectionMark(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    // Changes the selection like a click does, so resultSelected is emitted when the row was not
    // selected before.
    selectRow(row);
    scrollTo(m_model->index(row, 0));
}

void CResultListCtrl::ClearSelectionMark()
{
    // Clearing by code is not reported, so no resultSelected with -1 goes out.
    const QSignalBlocker quiet(selectionModel());
    clearSelection();
    // The current cell is kept apart from the selection in Qt and would otherwise stay on the old
    // row.
    setCurrentIndex(QModelIndex());
}

// The viewport point finds the row, the screen point places the tip. False means there is nothing
// to show, and viewportEvent then hides a tip that is still open.
bool CResultListCtrl::OnToolTipNeedText(const QPoint& viewportPoint, const QPoint& screenPoint)
{
    const QModelIndex hit = indexAt(viewportPoint);
    if (!hit.isValid())
        return false;
    const QString text = BuildResultTip(ItemData(hit.row()));
    if (text.isEmpty())
        return false;
    if (!m_toolTip)
    {
        m_toolTip = new CToolTipEx;
        m_toolTip->Create(this);
    }
    m_toolTip->Show(screenPoint.x(), screenPoint.y(), screenPoint.x(), screenPoint.y(), text);
    return true;
}

bool CResultListCtrl::viewportEvent(QEvent* event)
{
    // The tooltip sees each viewport event before the list handles it, but only once a first tip
    // has created it.
    if (m_toolTip)
        m_toolTip->RelayEvent(event);
    if (event->type() == QEvent::Resize)
        emit viewportResized();
    if (event->type() == QEvent::ToolTip)
    {
        auto* help = static_cast<QHelpEvent*>(event);
        if (!OnToolTipNeedText(help->pos(), help->globalPos()) && m_toolTip)
            m_toolTip->Hide();
        // Answered here in either case, so Qt's own tooltip handling does not run as well.
        return true;
    }
    return QTableView::viewportEvent(event);
}

void CResultListCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
    {
        const QModelIndex hit = indexAt(event->position().toPoint());
        if (hit.isValid())
            emit resultRightClicked(hit.row());
        // The base class never sees a right press, so it changes neither the selection nor the
        // current row; the receiver gets just the row under the mouse.
        return;
    }
    QTableView::mousePressEvent(event);
}
