// The grid control's clipboard commands, printing and text files.
#include "GridCtrl.h"

#include "NumericEdit.h"
#include "AtomicFile.h"
#include "RegularFile.h"
#include "TraceLog.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextStream>

#include <ctime>

namespace
{
std::function<void(QWidget*, const QString&)>& MessageHandler()
{
    static std::function<void(QWidget*, const QString&)> handler = [](QWidget* parent, const QString& text) {
        QMessageBox::warning(parent, QApplication::applicationName(), text);
    };
    return handler;
}

CTraceLogger& Logger()
{
    static CTraceLogger logger = CTraceLog::GetInstance()->GetLogger("CGridCtrl", LOG_PARENT);
    return logger;
}

// The report of a file that cannot be opened: its name and the reason.
QString FileOpenFailure(const QString& fileName, const QString& why)
{
    return QStringLiteral("%1 cannot be opened:\n%2").arg(QDir::toNativeSeparators(fileName), why);
}

// The title of the first window up the parent chain that has one.
QString ParentTitle(const QWidget* widget)
{
    for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
    {
        if (!w->windowTitle().isEmpty())
            return w->windowTitle();
    }
    return {};
}
}  // namespace

void CGridCtrl::SetMessageHandler(std::function<void(QWidget*, const QString&)> handler)
{
    MessageHandler() = std::move(handler);
}

void CGridCtrl::ShowMessage(const QString& strText)
{
    if (MessageHandler())
        MessageHandler()(this, strText);
}

// ---- changing cell texts on the user's behalf

void CGridCtrl::ModifyCellText(int nRow, int nCol, const QString& strText)
{
    if (!IsCellEditable(nRow, nCol))
        return;
    if (NotifyParent(nRow, nCol, GVN_BEGINLABELEDIT) < 0)
        return;
    ApplyEditedText(nRow, nCol, strText);
}

void CGridCtrl::ApplyEditedText(int nRow, int nCol, const QString& strText)
{
    const QString oldText = GetItemText(nRow, nCol);
    if (strText == oldText)
        return;
    // The cell judges the new text against the one it holds.
    if (!ValidateEdit(nRow, nCol, strText))
        return;
    SetItemText(nRow, nCol, strText);
    if (NotifyParent(nRow, nCol, GVN_ENDLABELEDIT) >= 0)
    {
        SetModified(TRUE, nRow, nCol);
        RedrawCell(nRow, nCol);
    }
    else
        SetItemText(nRow, nCol, oldText);
}

void CGridCtrl::ClearSelectedText()
{
    if (!m_bEditable)
        return;
    const QList<CGridCellId> cells = m_selectedCells.values();
    for (const CGridCellId& cell : cells)
        ModifyCellText(cell.row, cell.col, QString());
}

void CGridCtrl::ClearCells(CGridCellRange selection)
{
    for (int row = selection.GetMinRow(); row <= selection.GetMaxRow(); row++)
    {
        if (GetRowHeight(row) <= 0)
            continue;
        for (int col = selection.GetMinCol(); col <= selection.GetMaxCol(); col++)
        {
            if (GetColumnWidth(col) > 0)
                ModifyCellText(row, col, QString());
        }
    }
    Refresh();
}

// ---- clipboard

QMimeData* CGridCtrl::CreateClipboardData()
{
    const CGridCellRange selection = GetSelectedCellRange();
    if (!IsValid(selection))
        return nullptr;
    if (m_bVirtualMode)
        SendCacheHint(selection);
    QString text;
    bool firstLine = true;
    for (int row = selection.GetMinRow(); row <= selection.GetMaxRow(); row++)
    {
        if (GetRowHeight(row) <= 0)
            continue;
        if (!firstLine)
            text += QLatin1Char('\n');
        firstLine = false;
        bool firstField = true;
        for (int col = selection.GetMinCol(); col <= selection.GetMaxCol(); col++)
        {
            if (GetColumnWidth(col) <= 0)
                continue;
            if (!firstField)
                text += QLatin1Char('\t');
            firstField = false;
            if (IsCellSelected(row, col))
                text += GetItemText(row, col);
        }
    }
    if (m_bVirtualMode)
        SendCacheHint(CGridCellRange());
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}

void CGridCtrl::OnEditCopy()
{
    if (QMimeData* data = CreateClipboardData())
        QApplication::clipboard()->setMimeData(data);
}

void CGridCtrl::OnEditCut()
{
    if (!m_bEditable)
        return;
    QMimeData* data = CreateClipboardData();
    if (!data)
        return;
    QApplication::clipboard()->setMimeData(data);
    ClearSelectedText();
}

void CGridCtrl::OnEditPaste()
{
    if (!m_bEditable)
        return;
    CGridCellId cell;
    const CGridCellRange selection = GetSelectedCellRange();
    if (IsValid(selection))
        cell = selection.GetTopLeft();
    else
    {
        cell = GetFocusCell();
        if (!IsValid(cell))
            cell = GetTopLeftScrollCell();
        if (!IsValid(cell))
            return;
    }
    if (IsItemEditing(cell.row, cell.col))
    {
        CGridCellBase* pCell = GetCell(cell.row, cell.col);
        if (!pCell)
            return;
        // The in-place edit filters what it takes, pasted text too.
        if (auto* filtered = qobject_cast<CNumericEdit*>(pCell->GetEditWnd()))
        {
            filtered->OnPaste();
            return;
        }
        if (auto* edit = qobject_cast<QLineEdit*>(pCell->GetEditWnd()))
        {
            edit->paste();
            return;
        }
    }
    if (const QMimeData* data = QApplication::clipboard()->mimeData())
        PasteText(cell, data, TRUE);
}

BOOL CGridCtrl::PasteText(CGridCellId cell, const QMimeData* pDataObject, BOOL bSelectPastedCells)
{
    if (!IsValid(cell) || !IsCellEditable(cell) || !pDataObject || !pDataObject->hasText())
        return FALSE;
    QString text = pDataObject->text();
    const int nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);

    CGridCellRange pasteRange(cell.row, cell.col, -1, -1);
    // Lines end at a line feed (a carriage return before it belongs to the line end); fields are
    // separated by tabs only, so that decimal commas stay inside their fields.
    const QStringList lines = text.split(QLatin1Char('\n'));
    int lineCount = lines.size();
    if (lineCount > 1 && lines.last().isEmpty())
        lineCount--;
    int line = 0;
    for (int i = 0; i < lineCount; i++, line++)
    {
        QString current = lines.at(i);
        if (current.endsWith(QLatin1Char('\r')))
            current.chop(1);
        int targetRow = cell.row + line;
        while (targetRow < GetRowCount() && GetRowHeight(targetRow) == 0)
        {
            targetRow++;
            line++;
        }
        QString rest = current;
        int field = 0;
        while (!rest.isEmpty())
        {
            const int separator = rest.indexOf(QLatin1Char('\t'));
            const QString value = separator >= 0 ? rest.left(separator) : rest;
            int targetCol = cell.col + field;
            while (targetCol < GetColumnCount() && GetColumnWidth(targetCol) == 0)
            {
                targetCol++;
                field++;
            }
            if (IsValid(targetRow, targetCol))
            {
                ModifyCellText(targetRow, targetCol, value.trimmed());
                SetItemState(targetRow, targetCol, GetItemState(targetRow, targetCol) & ~GVIS_SELECTED);
                pasteRange.SetMaxRow(std::max(pasteRange.GetMaxRow(), targetRow));
                pasteRange.SetMaxCol(std::max(pasteRange.GetMaxCol(), targetCol));
            }
            rest = separator >= 0 ? rest.mid(separator + 1) : QString();
            field++;
        }
    }
    if (bSelectPastedCells)
        SelectRange(pasteRange, TRUE, TRUE);
    else
    {
        ClearSelection();
        Refresh();
    }
    return TRUE;
}

void CGridCtrl::OnEditSelectAll()
{
    NotifyParent(m_cellLeftClickDown.row, m_cellLeftClickDown.col, GVN_SELCHANGING);
    SelectAll();
    NotifyParent(m_cellFocus.row, m_cellFocus.col, GVN_SELCHANGED);
}

BOOL CGridCtrl::CanEditCopy() const
{
    return GetSelectedCount() > 0;
}

BOOL CGridCtrl::CanEditCut() const
{
    return m_bEditable && GetSelectedCount() > 0;
}

BOOL CGridCtrl::CanEditPaste()
{
    const CGridCellId cell = GetFocusCell();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return IsValid(cell) && IsCellEditable(cell) && data && data->hasText();
}

// ---- printing

void CGridCtrl::SetPrintMargins(int nHeaderHeight, int nFooterHeight, int nLeftMargin, int nRightMargin,
                                   int nTopMargin, int nBottomMargin, int nGap)
{
    auto keep = [](int& member, int value) {
        if (value >= 0)
            member = value;
    };
    keep(m_nHeaderHeight, nHeaderHeight);
    keep(m_nFooterHeight, nFooterHeight);
    keep(m_nLeftMargin, nLeftMargin);
    keep(m_nRightMargin, nRightMargin);
    keep(m_nTopMargin, nTopMargin);
    keep(m_nBottomMargin, nBottomMargin);
    keep(m_nGap, nGap);
}

void CGridCtrl::GetPrintMargins(int& nHeaderHeight, int& nFooterHeight, int& nLeftMargin, int& nRightMargin,
                                   int& nTopMargin, int& nBottomMargin, int& nGap) const
{
    nHeaderHeight = m_nHeaderHeight;
    nFooterHeight = m_nFooterHeight;
    nLeftMargin = m_nLeftMargin;
    nRightMargin = m_nRightMargin;
    nTopMargin = m_nTopMargin;
    nBottomMargin = m_nBottomMargin;
    nGap = m_nGap;
}

void CGridCtrl::Print(QPrinter* pPrinter)
{
    std::unique_ptr<QPrinter> ownPrinter;
    if (!pPrinter)
    {
        ownPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        QPrintDialog dialog(ownPrinter.get(), this);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
        if (dialog.exec() != QDialog::Accepted)
            return;
        pPrinter = ownPrinter.get();
    }
    QString title = QApplication::applicationDisplayName();
    if (title.isEmpty())
        title = ParentTitle(this);
    pPrinter->setDocName(title);

    QPainter painter;
    if (!painter.begin(pPrinter))
    {
        Logger().Error("%s[%d] cannot start printing on '%s'", __FILE__, __LINE__,
                       pPrinter->printerName().toUtf8().constData());
        return;
    }
    CGridPrintInfo info;
    const QRect full = pPrinter->pageLayout().fullRectPixels(pPrinter->resolution());
    info.m_rectDraw = CGridRect(0, 0, full.width(), full.height());
    OnBeginPrinting(&painter, &info);
    bool ok = true;
    for (int page = 1; page <= info.m_nMaxPage && ok; page++)
    {
        if (page > 1)
            ok = pPrinter->newPage();
        if (!ok)
            break;
        info.m_nCurPage = page;
        painter.save();
        OnPrint(&painter, &info);
        painter.restore();
    }
    OnEndPrinting(&painter, &info);
    if (ok)
        painter.end();
    else
    {
        pPrinter->abort();
        painter.end();
    }
}

void CGridCtrl::OnBeginPrinting(QPainter* pDC, CGridPrintInfo* pInfo)
{
    if (!pDC || !pInfo || !pDC->device())
        return;
    m_printerFont = QFont(QStringLiteral("Arial"));
    m_printerFont.setPixelSize(10);
    m_printerFont.setWeight(QFont::Normal);
    const QFontMetrics metrics(m_printerFont);
    const QString sample = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSATUVWXYZ");
    m_CharSize = QSize(metrics.horizontalAdvance(sample) / 52, metrics.height());

    const int nMargins = (m_nLeftMargin + m_nRightMargin) * m_CharSize.width();
    QPaintDevice* device = pDC->device();
    m_PaperSize = QSize(device->width(), device->height());
    if (m_bWysiwygPrinting)
    {
        const int screenDpiX = logicalDpiX();
        const int screenDpiY = logicalDpiY();
        m_LogicalPageSize = QSize(screenDpiX * m_PaperSize.width() / device->logicalDpiX() * 3 / 4,
                                  screenDpiY * m_PaperSize.height() / device->logicalDpiY() * 3 / 4);
    }
    else
    {
        const int width = static_cast<int>(GetTotalWidth()) + nMargins;
        m_LogicalPageSize = QSize(width, static_cast<int>((static_cast<long long>(width) * m_PaperSize.height()
                                                           + m_PaperSize.width() / 2)
                                                          / m_PaperSize.width()));
    }
    m_nPageHeight = m_LogicalPageSize.height() - GetFixedRowHeight()
        - (m_nHeaderHeight + m_nFooterHeight + 2 * m_nGap) * m_CharSize.height();

    int nTotalRowHeight = 0;
    m_nNumPages = 1;
    for (int row = GetFixedRowCount(); row < GetRowCount(); row++)
    {
        nTotalRowHeight += GetRowHeight(row);
        if (nTotalRowHeight > m_nPageHeight)
        {
            m_nNumPages++;
            nTotalRowHeight = GetRowHeight(row);
        }
    }
    m_nPageWidth = m_LogicalPageSize.width() - GetFixedColumnWidth() - nMargins;
    m_nPageMultiplier = 1;
    if (m_bWysiwygPrinting)
    {
        int nTotalColWidth = 0;
        for (int col = GetFixedColumnCount(); col < GetColumnCount(); col++)
        {
            nTotalColWidth += GetColumnWidth(col);
            if (nTotalColWidth > m_nPageWidth)
            {
                m_nPageMultiplier++;
                nTotalColWidth = GetColumnWidth(col);
            }
        }
        m_nNumPages *= m_nPageMultiplier;
    }
    pInfo->m_nMaxPage = m_nNumPages;
    pInfo->m_nCurPage = 1;
}

void CGridCtrl::OnPrint(QPainter* pDC, CGridPrintInfo* pInfo)
{
    if (!pDC || !pInfo || m_LogicalPageSize.isEmpty())
        return;
    pDC->setFont(m_printerFont);
    // Logical page units onto the paper.
    pDC->setWindow(0, 0, m_LogicalPageSize.width(), m_LogicalPageSize.height());
    pDC->setViewport(0, 0, m_PaperSize.width(), m_PaperSize.height());
    const int leftMargin = m_nLeftMargin * m_CharSize.width();
    const int margins = (m_nLeftMargin + m_nRightMargin) * m_CharSize.width();
    QPoint origin(leftMargin, 0);
    pDC->translate(origin);

    // Header
    pInfo->m_rectDraw = CGridRect(0, 0, m_LogicalPageSize.width() - margins, m_nHeaderHeight * m_CharSize.height());
    PrintHeader(pDC, pInfo);
    pDC->translate(0, (m_nHeaderHeight + m_nGap) * m_CharSize.height() + GetFixedRowHeight());

    // The first row and column of this page.
    const int pageRow = (pInfo->m_nCurPage + m_nPageMultiplier - 1) / m_nPageMultiplier;
    const int band = pInfo->m_nCurPage - (pageRow - 1) * m_nPageMultiplier;
    m_nCurrPrintRow = GetFixedRowCount();
    int totalRowHeight = 0;
    int pagesBefore = 1;
    while (m_nCurrPrintRow < GetRowCount() && pagesBefore < pageRow)
    {
        totalRowHeight += GetRowHeight(m_nCurrPrintRow);
        if (totalRowHeight > m_nPageHeight)
        {
            pagesBefore++;
            if (pagesBefore == pageRow)
                break;
            totalRowHeight = GetRowHeight(m_nCurrPrintRow);
        }
        m_nCurrPrintRow++;
    }
    if (pageRow == 1)
        m_nCurrPrintRow = GetFixedRowCount();
    m_nCurrPrintCol = GetFixedColumnCount();
    for (int b = 1; b < band && m_nCurrPrintCol < GetColumnCount(); b++)
    {
        int totalColWidth = 0;
        while (m_nCurrPrintCol < GetColumnCount())
        {
            totalColWidth += GetColumnWidth(m_nCurrPrintCol);
            if (totalColWidth > m_nPageWidth)
                break;
            m_nCurrPrintCol++;
        }
    }

    PrintRowHeadings(pDC, pInfo);

    // Column headings above the cells.
    pInfo->m_rectDraw.bottom = GetFixedRowHeight();
    pDC->translate(0, -GetFixedRowHeight());
    m_nPageWidth += GetFixedColumnWidth();
    PrintColumnHeadings(pDC, pInfo);
    m_nPageWidth -= GetFixedColumnWidth();
    pDC->translate(GetFixedColumnWidth(), GetFixedRowHeight());

    if (m_nCurrPrintRow < GetRowCount())
    {
        CGridRect rect;
        rect.bottom = -1;
        const int firstRow = m_nCurrPrintRow;
        while (m_nCurrPrintRow < GetRowCount())
        {
            rect.top = rect.bottom + 1;
            rect.bottom = rect.top + GetRowHeight(m_nCurrPrintRow) - 1;
            if (rect.bottom > m_nPageHeight)
                break;
            rect.right = -1;
            for (int col = m_nCurrPrintCol; col < GetColumnCount(); col++)
            {
                rect.left = rect.right + 1;
                rect.right = rect.left + GetColumnWidth(col) - 1;
                if (rect.right > m_nPageWidth)
                    break;
                if (CGridCellBase* cell = GetCell(m_nCurrPrintRow, col))
                    cell->PrintCell(pDC, m_nCurrPrintRow, col, rect);
                PrintCellLines(pDC, rect, col == 0 ? 0 : 1, m_nCurrPrintRow == firstRow ? 0 : 1,
                               m_nCurrPrintRow == 0 ? &rect.top : nullptr, col == 0 ? &rect.left : nullptr);
            }
            m_nCurrPrintRow++;
        }

        // Footer at the bottom of the page.
        pDC->resetTransform();
        pDC->setWindow(0, 0, m_LogicalPageSize.width(), m_LogicalPageSize.height());
        pDC->setViewport(0, 0, m_PaperSize.width(), m_PaperSize.height());
        pDC->translate(leftMargin, m_LogicalPageSize.height() - m_nFooterHeight * m_CharSize.height());
        pInfo->m_rectDraw = CGridRect(0, 0, m_LogicalPageSize.width() - margins, m_nFooterHeight * m_CharSize.height());
        PrintFooter(pDC, pInfo);
    }
    pDC->resetTransform();
}

void CGridCtrl::PrintFixedRowCells(int nStartColumn, int nStopColumn, int& row, CGridRect& rect, QPainter* pDC,
                                   BOOL& bFirst)
{
    for (int col = nStartColumn; col < nStopColumn; col++)
    {
        rect.left = rect.right + 1;
        rect.right = rect.left + GetColumnWidth(col) - 1;
        if (rect.right > m_nPageWidth)
            break;
        if (CGridCellBase* cell = GetCell(row, col))
            cell->PrintCell(pDC, row, col, rect);
        const int leftX = rect.left - 1;
        PrintCellLines(pDC, rect, col == 0 ? 0 : 1, row == 0 ? 0 : 1, row == 0 ? &rect.top : nullptr,
                       bFirst ? &leftX : nullptr);
        bFirst = FALSE;
    }
}

void CGridCtrl::PrintCellLines(QPainter* pDC, const CGridRect& rect, int nHorzOverlap, int nVertOverlap,
                               const int* pTopY, const int* pLeftX)
{
    pDC->save();
    pDC->setPen(QPen(GridColor(m_crGridLines), 0));
    if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_HORZ)
    {
        pDC->drawLine(rect.left - nHorzOverlap, rect.bottom, rect.right, rect.bottom);
        if (pTopY)
            pDC->drawLine(rect.left - nHorzOverlap, *pTopY, rect.right, *pTopY);
    }
    if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_VERT)
    {
        pDC->drawLine(rect.right, rect.top - nVertOverlap, rect.right, rect.bottom);
        if (pLeftX)
            pDC->drawLine(*pLeftX, rect.top - nVertOverlap, *pLeftX, rect.bottom);
    }
    pDC->restore();
}

void CGridCtrl::PrintColumnHeadings(QPainter* pDC, CGridPrintInfo*)
{
    pDC->save();
    pDC->setFont(m_printerFont);
    CGridRect rect;
    rect.bottom = -1;
    for (int row = 0; row < GetFixedRowCount(); row++)
    {
        rect.top = rect.bottom + 1;
        rect.bottom = rect.top + GetRowHeight(row) - 1;
        rect.right = -1;
        BOOL bFirst = TRUE;
        if (m_nCurrPrintCol >= GetFixedColumnCount())
        {
            BOOL bDummy = TRUE;
            PrintFixedRowCells(0, GetFixedColumnCount(), row, rect, pDC, bDummy);
        }
        PrintFixedRowCells(m_nCurrPrintCol, GetColumnCount(), row, rect, pDC, bFirst);
    }
    pDC->restore();
}

void CGridCtrl::PrintRowHeadings(QPainter* pDC, CGridPrintInfo*)
{
    pDC->save();
    pDC->setFont(m_printerFont);
    CGridRect rect;
    rect.right = -1;
    for (int col = 0; col < GetFixedColumnCount(); col++)
    {
        rect.left = rect.right + 1;
        rect.right = rect.left + GetColumnWidth(col) - 1;
        rect.bottom = -1;
        for (int row = m_nCurrPrintRow; row < GetRowCount(); row++)
        {
            rect.top = rect.bottom + 1;
            rect.bottom = rect.top + GetRowHeight(row) - 1;
            if (rect.bottom > m_nPageHeight)
                break;
            if (CGridCellBase* cell = GetCell(row, col))
                cell->PrintCell(pDC, row, col, rect);
            const int topY = rect.top - 1;
            PrintCellLines(pDC, rect, col == 0 ? 0 : 1, row == 0 ? 0 : 1, row == m_nCurrPrintRow ? &topY : nullptr,
                           col == 0 ? &rect.left : nullptr);
        }
    }
    pDC->restore();
}

void CGridCtrl::PrintHeader(QPainter* pDC, CGridPrintInfo* pInfo)
{
    pDC->save();
    QFont bold = m_printerFont;
    bold.setWeight(QFont::Bold);
    pDC->setFont(bold);
    pDC->setPen(Qt::black);
    const CGridRect& rc = pInfo->m_rectDraw;
    const QString title = ParentTitle(this);
    if (!title.isEmpty())
        pDC->drawText(rc.ToQRect(), Qt::AlignCenter | Qt::TextSingleLine, title);
    const QString appTitle = QApplication::applicationDisplayName();
    if (!appTitle.isEmpty())
        pDC->drawText(rc.ToQRect(), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, appTitle);
    pDC->setPen(QPen(Qt::black, 0));
    pDC->drawLine(rc.left, rc.bottom, rc.right, rc.bottom);
    pDC->restore();
}

void CGridCtrl::PrintFooter(QPainter* pDC, CGridPrintInfo* pInfo)
{
    pDC->save();
    const CGridRect& rc = pInfo->m_rectDraw;
    pDC->setPen(QPen(Qt::black, 0));
    pDC->drawLine(rc.left, rc.top, rc.right, rc.top);
    QFont bold = m_printerFont;
    bold.setWeight(QFont::Bold);
    pDC->setFont(bold);
    const QString page = QString::asprintf("Page %d of %d", pInfo->m_nCurPage, pInfo->m_nMaxPage);
    pDC->drawText(rc.ToQRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, page);
    char stamp[128] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%c", &local);
    pDC->drawText(rc.ToQRect(), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromLocal8Bit(stamp));
    pDC->restore();
}

void CGridCtrl::OnEndPrinting(QPainter*, CGridPrintInfo*)
{
    m_printerFont = QFont();
}

// ---- text files

BOOL CGridCtrl::Save(const QString& strFileName, QChar chSeparator)
{
    QString text;
    for (int row = 0; row < GetRowCount(); row++)
    {
        for (int col = 0; col < GetColumnCount(); col++)
        {
            text += GetItemText(row, col);
            text += (col == GetColumnCount() - 1) ? QChar(QLatin1Char('\n')) : chSeparator;
        }
    }
    // As every writer of the program: the old file stays whole until the new one is complete.
    QString why;
    bool openFailed = false;
    if (Platform::WriteFileAtomically(strFileName, text.toUtf8(), &why, &openFailed))
        return TRUE;
    Logger().Error("%s[%d] cannot %s '%s': %s", __FILE__, __LINE__, openFailed ? "create" : "write",
                   strFileName.toUtf8().constData(), why.toUtf8().constData());
    ShowMessage(openFailed ? FileOpenFailure(strFileName, why) : QStringLiteral("Unable to save grid list"));
    return FALSE;
}

BOOL CGridCtrl::Load(const QString& strFileName, QChar chSeparator)
{
    if (m_bVirtualMode)
        return FALSE;
    QByteArray content;
    QString why;
    if (!Platform::ReadWholeRegularFile(strFileName, Platform::MaxDocumentFileBytes, content, &why))
    {
        Logger().Error("%s[%d] cannot open '%s': %s", __FILE__, __LINE__, strFileName.toUtf8().constData(),
                       why.toUtf8().constData());
        ShowMessage(FileOpenFailure(strFileName, why));
        return FALSE;
    }
    DeleteAllItems();
    QTextStream in(content);
    bool firstLine = true;
    while (!in.atEnd())
    {
        const QString line = in.readLine();
        QStringList fields;
        if (!line.isEmpty())
            fields = line.split(chSeparator);
        if (firstLine)
        {
            for (const QString& heading : fields)
                InsertColumn(heading, DT_CENTER | DT_VCENTER | DT_SINGLELINE, -1);
            firstLine = false;
            continue;
        }
        if (fields.isEmpty())
            continue;
        const int row = InsertRow(fields.at(0), -1);
        for (int col = 1; col < fields.size(); col++)
            SetItemText(row, col, fields.at(col));
    }
    if (in.status() != QTextStream::Ok)
    {
        ShowMessage(QStringLiteral("Unable to load grid data"));
        return FALSE;
    }
    AutoSizeColumns(m_nAutoSizeStyle);
    return TRUE;
}
