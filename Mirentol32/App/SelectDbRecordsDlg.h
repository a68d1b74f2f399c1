// The production record selection dialog "Datensatz <action>" (dialog 309): the operator types the
// PA number, the VK number or the position, the dialog lists the records of "tqs_orders" whose keys
// begin with what was typed (with their revisions, newest first), and one record is chosen (to load
// or delete it) or several are collected in a second list (to print them as a series).
//
// It opens its own connection to the production database for the time it is shown, on the
// application's record searcher (RecordSearcher.h): the connection is opened and asked on a thread
// of its own with short time-outs, while the windows paint and the dialog takes the operator's
// typing; a server that does not answer is named in the dialog (and, when the dialog is asked for,
// in a box instead of the dialog). A search typed while another is under way follows it. The search
// starts from N typed characters in the PA or the VK number: with "autocompletedbloading" (check
// box 552) N is 5 and the search waits for a pause of 800 ms in typing, otherwise N is 9 and it runs
// at every change. A shorter number is filled with "0" up to N, a position with "0" up to 4 digits
// (a typed 1 means 1000). Typed texts only ever reach the database as bound values; "%", "_" and
// the escape character are escaped in the LIKE patterns, so a number matches only itself as prefix.
#pragma once

#include "RecordSearcher.h"
#include "TqsProductionDb.h"
#include "TraceLog.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QTimer>

class QTreeWidget;
class QTreeWidgetItem;

class CSelectDbRecordsDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 309;
    enum ControlId
    {
        IDC_INSTRUCTION = 504,
        IDC_PA_NUMBER = 403,
        IDC_VK_NUMBER = 491,
        IDC_POSITION = 407,
        IDC_SEARCH_WHILE_TYPING = 552,
        IDC_FOUND = 510,
        IDC_CHOOSE = 515,
        IDC_CHOSEN = 512,
        IDC_ADD = 498,
        IDC_REMOVE = 499,
        // Under the found list: a search under way that takes its time, a server that did not
        // answer, a search that failed.
        IDC_SEARCH_STATE = 553
    };
    // The delay of the search after typing, with "autocompletedbloading".
    static constexpr int SEARCH_DELAY_MS = 800;
    // A search that takes longer says so under the found list.
    static constexpr int SEARCH_NOTE_DELAY_MS = 500;
    // A search the server did not answer is asked again after this pause, until it answers (or
    // the operator types): the dialog comes back by itself with the server.
    static constexpr int SEARCH_RETRY_MS = 2000;

    explicit CSelectDbRecordsDlg(QWidget* parent = nullptr);
    ~CSelectDbRecordsDlg() override;

    // One-record mode: runs the dialog on its own database connection; TRUE with the key filled
    // when exactly one record was chosen and confirmed. FALSE on cancel, with another count
    // ("selectedIds has %d items, not 1"), and without a production database: nothing is shown
    // when none is configured; a configured one that cannot be opened (a server out of reach or
    // not answering, tables missing) is said in one box, and the dialog does not show.
    int GetSelectedId(TqsOrderKey* key, const QString& action, const QString& buttonAction);
    // Several-record mode: TRUE with the keys in list order when at least one record was chosen.
    int GetSelectedIds(QList<TqsOrderKey>& keys, const QString& action, const QString& buttonAction);

    // The condition that selects exactly this record (BARC, KOMN, POSI and revision, every value
    // bound), with "$TABLE" standing for the caller's table; empty when the key gives no condition.
    // With includeEmpty, empty numbers and position 0 are part of it too.
    static SqlPiece BuildRecordCondition(const TqsOrderKey& key, int includeEmpty);
    // The condition builder of the search and of BuildRecordCondition: exact parts or prefixes
    // (BARC, KOMN) and a position range (POSI), the revision when asked; parts with empty values are
    // left out unless includeEmpty. "minLength": the length prefixes are filled up to with "0".
    static SqlPiece BuildCondition(const TqsOrderKey& key, bool exactBarc, bool exactKomn, bool exactPosi,
                                   bool withRevision, bool includeEmpty, int minLength);
    // The condition as it is logged: the values in quotes in place of their placeholders.
    static QString DescribeCondition(const SqlPiece& condition);
    // The shortest typed PA or VK number that starts a search.
    static int MinimumKeyLength(bool autoComplete) { return autoComplete ? 5 : 9; }
    // A typed position: filled with "0" up to 4 digits ("1" is 1000, "0010" is 10); 0 for none.
    static uint16_t TypedPosition(const QString& text);

    // The dialog as it runs: the action texts and the mode are set by the getters.
    void SetMode(const QString& action, const QString& buttonAction, bool multiSelect);
    // Opens the dialog's connection (the data link of the settings) and checks its tables, the
    // windows painting meanwhile; false (logged, the main window's panes following) when no
    // production database is configured or it did not open: why, then, in the operator's words
    // (empty when none is configured).
    bool OpenDatabase(QString* why = nullptr);
    bool IsDatabaseOpen() const { return m_dbOpen; }
    void CloseDatabase();
    // Fills the found list from the typed numbers (on the dialog's connection): returns when the
    // answer has come or the dialog has ended, the windows painting and the dialog taking the
    // operator's typing meanwhile. Asked again while it waits, it searches once more afterwards
    // for what is typed then.
    void Search();
    // A text of the three edits changed: the search, at once or after the typing pause.
    void OnKeyChanged();
    // Check box 552: the setting follows it and is saved; the search runs.
    void OnSearchWhileTypingClicked();
    // A found row into the chosen records (one-record mode: chosen and the dialog ends); FALSE for a
    // row outside the list and for a record listed already.
    bool AddRecord(int row);
    void OnAdd();
    void OnRemove();
    // The action button (and Return). One record: the found row that holds the selection mark;
    // what is typed and not searched yet is searched first (a search under way is waited for), so
    // that a key typed and confirmed at once is never dropped.
    void OnChoose();

    bool IsSearchPending() const { return m_searchTimer.isActive() || m_retryTimer.isActive(); }
    const QList<TqsOrderKey>& SelectedIds() const { return m_selectedIds; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    int Run();
    void OnInitDialog();
    // A line of either list: the key's four columns, right-aligned.
    static QTreeWidgetItem* NewLine(const TqsOrderKey& key);
    void AppendLine(QTreeWidget* list, const TqsOrderKey& key);
    static TqsOrderKey KeyOfLine(const QTreeWidget* list, int row);
    QString Text(int stringId) const;
    // Waits for the answer to a question of the record searcher as Search does; with noted, a
    // search that takes its time says so under the found list.
    CRecordSearcher::Answer WaitForAnswer(int question, bool noted = true);
    // The line under the found list (a string id; 0 empties it).
    void ShowSearchState(int stringId);

    CTraceLogger m_logger;
    QString m_action;
    QString m_buttonAction;
    bool m_multiSelect = false;
    QList<TqsOrderKey> m_selectedIds;
    bool m_dbOpen = false;
    bool m_searching = false;
    // A search was asked for while one was under way.
    bool m_searchAgain = false;
    // "Laden" came while a search was under way: the record is chosen from its answer.
    bool m_chooseWhenFound = false;
    bool m_initialised = false;
    QTimer m_searchTimer;
    // The search once more after the server did not answer; the list and the line under it stay
    // as they are until it answers.
    QTimer m_retryTimer;
    bool m_retrying = false;
    QTreeWidget* m_found = nullptr;
    QTreeWidget* m_chosen = nullptr;
};
