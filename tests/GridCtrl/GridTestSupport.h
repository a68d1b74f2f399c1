// Fixtures of the grid tests: a shown grid of a known size and an owner that records notifications.
#pragma once

#include "GridCtrl.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

struct RecordedNotification
{
    int code;
    int row;
    int col;
    bool operator==(const RecordedNotification&) const = default;
};

// Records every notification; answers -1 to the codes listed in vetoes.
class RecordingOwner : public CGridOwner
{
public:
    std::vector<RecordedNotification> notes;
    std::vector<int> vetoes;
    int displayRequests = 0;
    std::vector<CGridCellRange> hints;
    std::function<void(GridDisplayInfo&)> fill;

    LRESULT OnGridNotify(CGridCtrl&, const GridNotification& n) override
    {
        notes.push_back({n.hdr.code, n.iRow, n.iColumn});
        for (int code : vetoes)
        {
            if (code == n.hdr.code)
                return -1;
        }
        return 0;
    }
    LRESULT OnGridDisplayInfo(CGridCtrl&, GridDisplayInfo& info) override
    {
        displayRequests++;
        if (fill)
            fill(info);
        return 0;
    }
    LRESULT OnGridCacheHint(CGridCtrl&, const GridCacheHint& hint) override
    {
        hints.push_back(hint.range);
        return 0;
    }
    int Count(int code) const
    {
        int n = 0;
        for (const auto& note : notes)
            n += note.code == code;
        return n;
    }
};

// A grid inside a shown top-level window: rows x cols with fixed rows and columns, every cell
// 60 x 20 pixels, text "r<row>c<col>".
class GridFixture : public ::testing::Test
{
protected:
    void Build(int rows, int cols, int fixedRows, int fixedCols, QSize client = QSize(400, 300))
    {
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Grid test"));
        grid = new CGridCtrl(0, 0, 0, 0);
        grid->Create(CGridRect(0, 0, 10, 10), window.get(), 1234);
        grid->SetOwner(&owner);
        grid->setFrameShape(QFrame::NoFrame);
        grid->SetRowCount(rows);
        grid->SetColumnCount(cols);
        grid->SetFixedRowCount(fixedRows);
        grid->SetFixedColumnCount(fixedCols);
        for (int r = 0; r < rows; r++)
        {
            grid->SetRowHeight(r, 20);
            for (int c = 0; c < cols; c++)
                grid->SetItemText(r, c, QStringLiteral("r%1c%2").arg(r).arg(c));
        }
        for (int c = 0; c < cols; c++)
            grid->SetColumnWidth(c, 60);
        grid->SetModified(FALSE);
        grid->setGeometry(0, 0, client.width(), client.height());
        window->resize(client);
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        grid->setFocus();
        QApplication::processEvents();
        grid->UpdateScrollBars();
    }

    void TearDown() override
    {
        window.reset();
        QApplication::processEvents();
    }

    // A key as the operator presses it: to the widget that has the keyboard (an open popup's, else
    // the focus widget of the active window).
    static void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key(key), modifiers);
        QApplication::processEvents();
    }
    static void Type(const QString& text)
    {
        QTest::keyClicks(static_cast<QWidget*>(nullptr), text);
        QApplication::processEvents();
    }

    std::unique_ptr<QWidget> window;
    CGridCtrl* grid = nullptr;
    RecordingOwner owner;
};
