// A table of numbered report variables: columns side by side from the table's left edge, as many rows
// of the row height as fit into the table's height. A multipage table continues its rows on further
// copies of its page (CReportDocument::Paginate); the first row of a copy is set by the pagination.
#pragma once

#include "ReportColumn.h"
#include "ReportPlacedElement.h"

#include <vector>

class CReportTable : public CReportPlacedElement
{
public:
    CReportTable();
    ~CReportTable() override;

    BOOL Write(TiXmlElement* element) const override;
    BOOL Read(const TiXmlElement* element) override;
    // Draws all rows of this copy of the page, whether their variables exist or not.
    void Draw(QPainter* dc, double scale, BOOL markers, BOOL outline) override;
    void CopyTo(CReportElement* target) const override;
    std::unique_ptr<CReportElement> Clone() const override;
    void UpdateRegion(double scale) override;
    void Clamp(int left, int top, int right, int bottom) override;
    void SetPage(CReportPage* page) override;

    // Height divided by row height: 0 for a table lower than one row.
    int GetRowsPerPage() const { return m_rowHeight > 0 ? m_height / m_rowHeight : 0; }
    int GetRowHeight() const { return m_rowHeight; }
    bool IsMultipage() const { return m_multipage; }
    int GetFirstRow() const { return m_firstRow; }
    void SetFirstRow(int row) { m_firstRow = row; }
    // The row-count key of a column: the column name, or "table.column".
    QString GetColumnKey(const CReportColumn& column) const;
    const std::vector<std::unique_ptr<CReportColumn>>& GetColumns() const { return m_columns; }
    void AddColumn(std::unique_ptr<CReportColumn> column);

    int m_width = 0;
    int m_height = 0;
    QString m_name;

private:
    int m_rowHeight = 1;
    bool m_multipage = false;
    int m_firstRow = 0;
    std::vector<std::unique_ptr<CReportColumn>> m_columns;
};
