// A column of a report table: its width, borders and cell spacing, and the content element that each
// cell draws with the cell's variable key ("Table.Column.row") in place of "COLUMN_VARIABLE".
#pragma once

#include "ReportPlacedElement.h"

class CReportColumn : public CReportPlacedElement
{
public:
    CReportColumn();
    ~CReportColumn() override;

    BOOL Write(TiXmlElement* element) const override;
    BOOL Read(const TiXmlElement* element) override;
    // Draws the column as one cell at its position (inside a table: the cell DrawCell set up).
    void Draw(QPainter* dc, double scale, BOOL markers, BOOL outline) override;
    void CopyTo(CReportElement* target) const override;
    std::unique_ptr<CReportElement> Clone() const override;
    void UpdateRegion(double scale) override;
    void Clamp(int left, int top, int right, int bottom) override;
    void SetPage(CReportPage* page) override;

    // Draws one cell (definition units) of a table's row (from 1).
    void DrawCell(const QRect& cell, const QString& tableName, int row, QPainter* dc, double scale,
                  BOOL markers, BOOL outline);
    // The variable key of a cell: "column.row", or "table.column.row".
    static QString CellKey(const QString& tableName, const QString& columnName, int row);

    const CReportPlacedElement* GetContent() const { return m_content.get(); }
    void SetContent(std::unique_ptr<CReportPlacedElement> content);

    int m_width = 0;
    int m_height = 0;
    QString m_name;
    int m_borderLeft = 0;
    int m_borderTop = 0;
    int m_borderRight = 0;
    int m_borderBottom = 0;
    COLORREF m_borderColor = 0;
    bool m_showBorderAlways = false;
    int m_spacingLeft = 0;
    int m_spacingTop = 0;
    int m_spacingRight = 0;
    int m_spacingBottom = 0;

private:
    std::unique_ptr<CReportPlacedElement> m_content;
    QString m_currentTable;
    int m_currentRow = 0;
};
