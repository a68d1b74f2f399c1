// The results page's list of suitable devices: one row per computed device that the result filter
// does not hide, coloured by its traffic-light rating (green usable, yellow usable after a check,
// red: no standard device), special devices marked with the "Sp" disc, and for the row under the
// mouse an HTML tip with the device's errors, warnings, hints, scale-length range and the family's
// own text. The list owns the results of the last run; each row knows the index of its result.
#pragma once

#include "DeviceResult.h"
#include "ResultFilter.h"
#include "ToolTipEx.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTableView>

#include <array>

class CToolTipEx;
class CResultListModel;

class CResultListCtrl : public QTableView
{
    Q_OBJECT

public:
    // The logical columns; 10, 11 and 12 are never shown.
    enum LogicalColumn
    {
        COL_IMAGE = 0,
        COL_FAMILY = 1,
        COL_DEVICE = 2,
        COL_CONE = 3,
        COL_SCALE_LENGTH = 4,
        COL_FLOAT = 5,
        COL_FLOAT_MATERIAL = 6,
        COL_QMIN = 7,
        COL_QMAX = 8,
        COL_PRESSURE_DROP = 9,
        COL_PIPE_SIZE = 13,
        LOGICAL_COLUMNS = 14
    };
    // Row backgrounds of the three ratings.
    static constexpr COLORREF kGreen = RGB(190, 255, 190);
    static constexpr COLORREF kYellow = RGB(255, 255, 190);
    static constexpr COLORREF kRed = RGB(255, 190, 190);
    static constexpr int kImageColumnWidth = 25;
    // The family whose range spans 1:100: no 1:10 hint.
    static constexpr int kWideRatioFamily = 75;

    explicit CResultListCtrl(QWidget* parent = nullptr);
    ~CResultListCtrl() override;

    // The results of the last run (the page fills and empties them).
    QList<DeviceResult>& Results() { return m_results; }
    const QList<DeviceResult>& Results() const { return m_results; }

    // No rows, the columns of the filter anew (the scale-length column only when it shows scale
    // lengths, and then the cone and pipe-size columns 25 narrower).
    void SetupColumns(const CResultFilter& filter);
    // Title of the Q-Min or Q-Max column (the page adds the flow unit).
    void SetColumnTitle(int logicalColumn, const QString& title);
    // Refills the rows under the filter: the number of hidden results.
    int FillList(CResultFilter filter);
    // 0 green, 10 yellow, 20 red; 0 for an index outside the results.
    int GetRating(int index) const;
    // The HTML tip of a result; empty for an index outside the results.
    QString BuildResultTip(int index) const;
    // Shows the tip of the row at a point of the viewport at a screen position; false (nothing
    // shown) when the point lies on no row.
    virtual bool OnToolTipNeedText(const QPoint& viewportPoint, const QPoint& screenPoint);

    // The list column of a logical column, -1 when it is not shown; its design width (0 when not
    // shown); the sum of the design widths.
    int ColumnOf(int logicalColumn) const { return m_columns[logicalColumn]; }
    int DesignWidth(int logicalColumn) const { return m_widths[logicalColumn]; }
    int DesignWidthSum() const { return m_widthSum; }
    int ColumnCount() const;
    QString ColumnTitle(int logicalColumn) const;
    // What a logical column needs to show every cell whole (0 when not shown or without rows), and
    // what its title needs on one line.
    int CellWidth(int logicalColumn) const;
    int TitleWidth(int logicalColumn) const;
    // The narrowest width in which a column's title breaks only between words.
    int NarrowestTitleWidth(int logicalColumn) const;
    // The lines of a column's title at its width; the header grows to show them all (FitTitles,
    // after the widths changed).
    QStringList TitleLines(int logicalColumn) const;
    void FitTitles();

    // Rows as shown: count, the result index of a row (-1 outside), a cell's text, a row's colour.
    int RowCount() const;
    int ItemData(int row) const;
    QString CellText(int row, int logicalColumn) const;
    COLORREF RowColour(int row) const;
    bool RowIsSpecial(int row) const;
    // The selected row, -1 for none; selecting a row tells the page (resultSelected).
    int SelectionMark() const;
    void SetSelectionMark(int row);
    void ClearSelectionMark();

    // The "Sp" disc of a special device (20 x 20).
    static QPixmap SpecialImage();
    CToolTipEx* ToolTip() const { return m_toolTip; }

signals:
    // A row became the selection (its index), or the selection went (-1).
    void resultSelected(int row);
    void resultRightClicked(int row);
    // The room for the rows changed (the list's size, or a scroll bar came or went).
    void viewportResized();

protected:
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The list column of a logical column; -1 when it is not shown or no logical column.
    int ShownColumn(int logicalColumn) const;
    QString PipeSizeText(int coneSizeId, QHash<int, QString>& cache) const;

    QList<DeviceResult> m_results;
    CResultListModel* m_model = nullptr;
    QPointer<CToolTipEx> m_toolTip;
    std::array<QString, LOGICAL_COLUMNS> m_titles;
    std::array<int, LOGICAL_COLUMNS> m_widths{};
    std::array<int, LOGICAL_COLUMNS> m_columns{};
    int m_widthSum = 0;
    bool m_showScaleLength = true;
};
