// Saving the calibration document as an order record of the production database: the checks
// before, the new revision of a write-protected record, the question before overwriting, the move
// of this program's lock to the saved record, and the XML copy of a document the database refused.
#include "Mirentol32App.h"

#include "FillText.h"
#include "Mirentol32Dlg.h"
#include "ProcessObjects.h"
#include "Resource.h"
#include "WaitCursor.h"

#include "ProgramSettings.h"
#include "TqsData.h"
#include "TqsDataXml.h"

#include "RegisteredMessages.h"
#include "XMessageBox.h"
#include "TqsProductionDb.h"

#include "AtomicFile.h"

#include <QDateTime>
#include <QFile>

#include <optional>
#include <sys/stat.h>
#include <utility>

QString CMirentol32App::OrderFileName(const QString& paNo, const QString& vkNo, int positionNo)
{
    // The numbers are typed by the operator: nothing in them may lead out of the folder.
    const auto plain = [](QString number) {
        for (const QChar c : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char('?'), QLatin1Char('*'), QLatin1Char(':')})
            number.replace(c, QLatin1Char('_'));
        return number;
    };
    QString name = QStringLiteral("%1_%2_%3.xml")
                       .arg(plain(paNo), plain(vkNo))
                       .arg(positionNo, POSITION_NUMBER_WIDTH, 10, QLatin1Char('0'));
    if (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    return name;
}

int CMirentol32App::CheckCalculationsUpToDate()
{
    QString names;
    for (const CalculationData& calculation : std::as_const(g_data->m_Calculations))
        if (calculation.NeedsRecalculation)
            names += calculation.Name + QLatin1Char('\n');
    if (names.isEmpty())
        return 0;
    AppMessageBox(FillText(GetString(IDS_CALCULATIONS_STALE), {names}), MB_OK | MB_ICONWARNING);
    return 1;
}

int CMirentol32App::ValidateOrderNumbers(int interactive)
{
    const CommissionData& c = g_data->m_Commission;
    const int minLength = g_settings ? g_settings->m_general.MinPavkLength : 6;
    const auto tooShort = [minLength](const QString& number) {
        return !number.isEmpty() && number != QLatin1String("0") && number.size() < minLength;
    };
    if (tooShort(c.PaNo))
    {
        AppMessageBox(IDS_PA_TOO_SHORT, MB_OK | MB_ICONWARNING);
        return 0;
    }
    if (tooShort(c.VkNo))
    {
        AppMessageBox(IDS_VK_TOO_SHORT, MB_OK | MB_ICONWARNING);
        return 0;
    }
    const auto none = [](const QString& number) { return number.isEmpty() || number == QLatin1String("0"); };
    if (interactive && none(c.VkNo) && none(c.PaNo))
    {
        AppMessageBox(IDS_NO_ORDER_NUMBERS, MB_OK | MB_ICONWARNING);
        return 0;
    }
    return CheckCalculationsUpToDate() ? 0 : 1;
}

void CMirentol32App::ClearRevisionsIfOrderChanged()
{
    const CommissionData& c = g_data->m_Commission;
    if (c.PositionNo != m_nLastPositionNo || c.VkNo != m_strLastVkNo)
        SecurityData::ClearRevisions(&g_data->m_Security);
}

CMirentol32App::KeptCopyFile CMirentol32App::KeptCopyFileAt(const QString& path)
{
    CMirentol32App::KeptCopyFile file;
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return file;
    file.device = st.st_dev;
    file.inode = st.st_ino;
    file.size = st.st_size;
    file.modifiedNs = static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return file;
}

bool CMirentol32App::IsKeptCopyAsWritten(const QString& path) const
{
    const auto written = m_keptCopies.constFind(path);
    return written != m_keptCopies.cend() && KeptCopyFileAt(path) == *written;
}

bool CMirentol32App::KeepDocumentCopy(bool withRevision, QString& path, bool* written)
{
    if (written)
        *written = false;
    const QString folder = GetAppFolder();
    const QString name = OrderFileName(g_data->m_Commission.PaNo, g_data->m_Commission.VkNo,
                                       g_data->m_Commission.PositionNo);
    path = folder + name;
    const QByteArray document = CTqsDataXml::Write(*g_data, false);
    // This very document is kept already (with an attempt's revision entry where one is asked
    // for), in a file this program wrote and nobody changed since.
    if (!m_strLastCopyPath.isEmpty() && m_lastCopyDocument == document && (m_bLastCopyWithRevision || !withRevision) &&
        IsKeptCopyAsWritten(m_strLastCopyPath))
    {
        path = m_strLastCopyPath;
        return true;
    }
    // The copy's own revision entry goes into its text only.
    const QList<RevisionEntry> revisions = g_data->m_Security.Revisions;
    if (withRevision)
        g_data->AddRevision(nullptr);
    const QByteArray text = withRevision ? CTqsDataXml::Write(*g_data, false) : document;
    g_data->m_Security.Revisions = revisions;
    // The first free name: what lies beside the program (the operator's file of the order, an
    // earlier copy of this run or of another) stays as it is.
    constexpr int kMostCopiesOfAnOrder = 999;
    QString why;
    if (!Platform::KeepInFileOfItsOwn(folder + name, text, kMostCopiesOfAnOrder, false, path, nullptr, &why))
    {
        m_logger.Error("%s[%d] the copy %s could not be written: %s", TRACE_FILE, __LINE__, qUtf8Printable(path),
                       qUtf8Printable(why));
        return false;
    }
    if (path != folder + name)
        m_logger.Info("%s[%d] %s lies beside the program already: it stays as it is", TRACE_FILE, __LINE__,
                      qUtf8Printable(folder + name));
    m_keptCopies.insert(path, KeptCopyFileAt(path));
    m_strLastCopyPath = path;
    m_lastCopyDocument = document;
    m_bLastCopyWithRevision = withRevision;
    if (written)
        *written = true;
    m_logger.Info("%s[%d] the document was written to %s", TRACE_FILE, __LINE__, qUtf8Printable(path));
    return true;
}

bool CMirentol32App::KeepSaveCopy(QString& path, bool* written)
{
    return KeepDocumentCopy(true, path, written);
}

int CMirentol32App::SaveRecord(int interactive)
{
    const auto showDocument = [this] {
        if (m_pMainDlg)
            m_pMainDlg->UpdatePageData(1, nullptr);
    };
    if (m_pMainDlg)
        m_pMainDlg->UpdatePageData(0, nullptr);
    if (!ValidateOrderNumbers(1))
    {
        showDocument();
        return 0;
    }
    // A device's linearisation table on the pages replaces the record's only when the operator says so.
    if (interactive && m_pMainDlg && !m_pMainDlg->m_pageTransmitter.AgreeOnDeviceTables())
    {
        showDocument();
        return 0;
    }
    const QString user = g_data->m_UserName;
    // Who holds a record's lock, as the box says it (logged); none when its lock row does not
    // refuse the save.
    const auto lockedText = [&](const TqsOrderKey& key, const RecordLockHolder& holder) -> std::optional<QString> {
        const QString text = LockRefusalText(key, holder);
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    };
    // What the database did not take is kept beside the program: the box's text with where it went.
    const auto keptInFile = [this](const QString& text, QString copy = QString()) {
        const bool kept = !copy.isEmpty() || KeepSaveCopy(copy);
        return text + QStringLiteral("\n\n") + FillText(GetString(kept ? IDS_SAVED_TO_FILE : IDS_FILE_NOT_WRITTEN), {copy});
    };
    const auto refuseLocked = [&](const TqsOrderKey& key, const RecordLockHolder& holder) {
        const std::optional<QString> locked = lockedText(key, holder);
        if (!locked)
            return false;
        showDocument();
        AppMessageBox(keptInFile(*locked), MB_OK | MB_ICONERROR);
        return true;
    };
    // What the database holds of the record, read on the worker: whether it is stored, whether that
    // revision is write-protected, and who holds its lock.
    TqsOrderKey key = CTqsProductionDb::MakeOrderKey(*g_data);
    int stored = 0;
    int writeProtected = 0;
    RecordLockHolder holder;
    holder.kind = RecordLockHolder::Nobody;
    // A server that does not answer the checks is no connection given up: the record is not saved
    // now, and the next save asks the server again.
    ProductionDbFailure lost;
    const auto notAnswered = [&] {
        if (lost.kind != ProductionDbFailure::None)
            AppMessageBox(ServerNotAnsweringText(IDS_SAVE_FAILED, lost), MB_OK | MB_ICONERROR);
    };
    if (!OpenProductionDb(ReadNote(IDS_DB_READING, QStringLiteral("the checks before the save of ") +
                                                          CTqsProductionDb::DescribeKey(key, 1)),
                             1, 1, 1, [&, own = OwnLockRow(key)](CTqsProductionDb& db) {
                                 CTqsData probe;
                                 CTqsProductionDb::SetOrderKey(probe, key);
                                 stored = db.QueryOrders(&probe);
                                 if (!stored)
                                     return;
                                 writeProtected = db.IsWriteProtected(&probe);
                                 if (!writeProtected)
                                     ReadLockHolder(db, key, user, own, holder);
                             },
                             &lost))
    {
        notAnswered();
        return 0;
    }

    if (stored)
    {
        bool newRevision = false;
        if (writeProtected)
        {
            // Quiet runs have nobody to ask: a write-protected revision stays as it is.
            if (!interactive)
            {
                m_logger.Warn("%s[%d] record %s is write-protected: not saved", TRACE_FILE, __LINE__,
                              qUtf8Printable(CTqsProductionDb::DescribeKey(key, 1)));
                showDocument();
                return 0;
            }
            if ((AppMessageBox(IDS_WRITE_PROTECTED_NEW_REVISION, MB_YESNO | MB_ICONWARNING) & 0xFFFF) != IDYES)
            {
                showDocument();
                return 0;
            }
            // The new revision follows the latest one stored now; the lock that counts is its own.
            int revision = 0;
            if (!OpenProductionDb(ReadNote(IDS_DB_READING, QStringLiteral("the new revision of ") +
                                                                  CTqsProductionDb::DescribeKey(key, 0)),
                                     1, 1, 1, [&](CTqsProductionDb& db) {
                                         TqsOrderKey next = key;
                                         next.Revision = db.GetLatestRevision(key) + 1;
                                         revision = next.Revision;
                                         ReadLockHolder(db, next, user, RecordLockRow(), holder);
                                     },
                                     &lost))
            {
                notAnswered();
                showDocument();
                return 0;
            }
            g_data->m_Commission.Revision = revision;
            g_data->m_Commission.WriteProtected = 0;
            key = CTqsProductionDb::MakeOrderKey(*g_data);
            newRevision = true;
        }
        // The lock that counts is the one of the record about to be written. Another program's row
        // of this user is taken over only where the operator agrees.
        if (!SettleOtherProgramsLock(key, holder, interactive != 0))
        {
            showDocument();
            return 0;
        }
        if (refuseLocked(key, holder))
            return 0;
        // The record this program holds locked is its own to overwrite: a quiet run goes on
        // without asking.
        const bool ownLockedRecord = !interactive && m_LockedRecordKey == key;
        if (!newRevision && !ownLockedRecord &&
            (AppMessageBox(IDS_OVERWRITE_RECORD, MB_YESNO | MB_ICONQUESTION) & 0xFFFF) != IDYES)
        {
            showDocument();
            return 0;
        }
    }

    CWaitCursor wait;
    ClearRevisionsIfOrderChanged();
    m_logger.Debug("%s[%d] Saving to DB...", TRACE_FILE, __LINE__);
    ProductionDbFailure failure;
    QString dbError;
    bool readOnly = false;
    const QString link = ProductionDbLinkFile();
    RecordLockHolder lockedBy;
    const int result = StoreOrder(link, failure, dbError, readOnly, lockedBy);
    m_logger.Debug("%s[%d] Save result=%d", TRACE_FILE, __LINE__, result);
    showDocument();
    m_logger.Debug("%s[%d] ActiveDialog refreshed", TRACE_FILE, __LINE__);
    if (m_pMainDlg)
        Platform::SendMessage(m_pMainDlg, WM_USER + 31, 0, 0);
    m_logger.Debug("%s[%d] StatusBar updated", TRACE_FILE, __LINE__);
    wait.End();
    if (m_pMainDlg)
    {
        m_pMainDlg->UpdateTitle(QString());
        // A write-protected record was saved as a new revision: the bar shows the one now open.
        m_pMainDlg->PostDeviceDisplayUpdate();
    }
    m_strLastVkNo = g_data->m_Commission.VkNo;
    m_nLastPositionNo = g_data->m_Commission.PositionNo;

    const TqsOrderKey savedKey = CTqsProductionDb::MakeOrderKey(*g_data);
    // The copy the session's end kept while it waited for this save: the record is stored, or the
    // copy is this save's refused one.
    const QString endCopy = std::exchange(m_strEndOfSessionCopy, QString());
    if (result == SAVE_ORDER_OK)
    {
        // Only the file the end wrote goes, as it wrote it.
        if (!endCopy.isEmpty() && IsKeptCopyAsWritten(endCopy) && QFile::remove(endCopy))
        {
            m_keptCopies.remove(endCopy);
            m_logger.Info("%s[%d] the record is stored: the copy %s kept for the session's end is removed", TRACE_FILE,
                          __LINE__, qUtf8Printable(endCopy));
        }
        m_logger.Debug("%s[%d] locking record", TRACE_FILE, __LINE__);
        // The save took the saved revision's lock row with it; the lock of another record loaded
        // before (and any earlier one not released yet) goes now.
        DropRecordLock(savedKey, false);
        UnlockLoadedRecord();
        // At the session's end no lock is taken again: the program releases what it holds.
        if (!g_bSystemShutdown)
        {
            RecordLockHolder taken;
            RecordLockRow row;
            const int locked = TakeRecordLockAside(link, savedKey, user, row, taken);
            if (locked == 1)
            {
                HoldRecordLock(savedKey, row);
            }
            else
            {
                m_logger.Error("%s[%d] could not lock record %s", TRACE_FILE, __LINE__,
                               qUtf8Printable(CTqsProductionDb::DescribeKey(savedKey, 1)));
                // The row this program tried to write may stand (its answer was lost): it is
                // released later.
                if (locked < 0)
                    KeepRowForRelease(savedKey, row);
            }
        }
        MarkDocumentKept();
        if (interactive)
            AppMessageBox(IDS_SAVED, MB_OK | MB_ICONINFORMATION);
        m_logger.Debug("%s[%d] MessageBox displayed", TRACE_FILE, __LINE__);
        return 1;
    }

    // Not stored (or not known to be stored): the box says why and where the data went instead.
    QString text = GetString(IDS_SAVE_FAILED);
    uint32_t icon = MB_ICONERROR;
    switch (result)
    {
    case SAVE_ORDER_KEY_INCOMPLETE:
        text += QLatin1Char('\n') + GetString(IDS_NO_ORDER_NUMBER);
        break;
    case SAVE_ORDER_FAILED:
        // The operator's words for the cause; the database's own text goes to the trace log.
        m_logger.Error("%s[%d] the save of %s failed: %s", TRACE_FILE, __LINE__,
                       qUtf8Printable(CTqsProductionDb::DescribeKey(savedKey, 1)), qUtf8Printable(dbError));
        text += QLatin1Char('\n') + ProductionDbWriteCause(readOnly, failure);
        break;
    case SAVE_ORDER_LOCKED:
    {
        // Another bench took the record between the check and the store: nothing was written.
        if (const std::optional<QString> locked = lockedText(savedKey, lockedBy))
            text += QLatin1Char('\n') + *locked;
        break;
    }
    case SAVE_ORDER_OUTCOME_UNKNOWN:
        // The record may well be stored: the operator reloads it and looks.
        text = GetString(IDS_SAVE_OUTCOME_UNKNOWN);
        icon = MB_ICONWARNING;
        break;
    default:
        break;
    }

    // The copy the session's end wrote as this save began is this save's copy.
    AppMessageBox(keptInFile(text, IsKeptCopyAsWritten(endCopy) ? endCopy : QString()), MB_OK | icon);
    m_logger.Debug("%s[%d] MessageBox displayed", TRACE_FILE, __LINE__);
    return 0;
}
