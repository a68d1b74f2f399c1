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

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <optional>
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

bool CMirentol32App::KeepSaveCopy(QString& path)
{
    const QString name = OrderFileName(g_data->m_Commission.PaNo, g_data->m_Commission.VkNo,
                                       g_data->m_Commission.PositionNo);
    path = GetAppFolder() + name;
    // A file of that name already there (an earlier copy of the order, or the file the operator
    // opened beside the program) is kept under its time, never written over.
    if (const QFileInfo earlier(path); earlier.exists())
    {
        const QString stem = path.chopped(4) + QLatin1Char('_') +
                             earlier.lastModified().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString aside = stem + QStringLiteral(".xml");
        for (int n = 2; QFileInfo::exists(aside); ++n)
            aside = stem + QStringLiteral("_%1.xml").arg(n);
        if (!QFile::rename(path, aside))
        {
            m_logger.Error("%s[%d] the copy %s is not written: the file of that name could not be kept as %s", TRACE_FILE,
                           __LINE__, qUtf8Printable(path), qUtf8Printable(aside));
            return false;
        }
        m_logger.Info("%s[%d] the earlier file %s is kept as %s", TRACE_FILE, __LINE__, qUtf8Printable(path),
                      qUtf8Printable(aside));
    }
    QString why;
    if (!g_data->AutoSave(GetAppFolder(), name, true, &why))
    {
        m_logger.Error("%s[%d] the copy %s could not be written: %s", TRACE_FILE, __LINE__, qUtf8Printable(path),
                       qUtf8Printable(why));
        return false;
    }
    m_logger.Info("%s[%d] the document was written to %s", TRACE_FILE, __LINE__, qUtf8Printable(path));
    m_strSaveCopyPath = path;
    m_saveCopyDocument = CTqsDataXml::Write(*g_data, false);
    return true;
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
    // Who holds a record's lock, as the box says it (logged); none when nobody does.
    const auto lockedText = [&](const TqsOrderKey& key, const RecordLockHolder& holder) -> std::optional<QString> {
        // A lock table that could not be read counts as held.
        if (holder.kind != RecordLockHolder::OtherUser && holder.kind != RecordLockHolder::Unknown)
            return std::nullopt;
        m_logger.Warn("%s[%d] record %s is locked by %s: not saved", TRACE_FILE, __LINE__,
                      qUtf8Printable(CTqsProductionDb::DescribeKey(key, 1)), qUtf8Printable(holder.user));
        return LockedRecordText(holder.user, holder.computer, holder.since);
    };
    // What the database did not take is kept beside the program: the box's text with where it went.
    const auto keptInFile = [this](const QString& text) {
        QString copy;
        const bool kept = KeepSaveCopy(copy);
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
                             1, 1, 1, [&](CTqsProductionDb& db) {
                                 CTqsData probe;
                                 CTqsProductionDb::SetOrderKey(probe, key);
                                 stored = db.QueryOrders(&probe);
                                 if (!stored)
                                     return;
                                 writeProtected = db.IsWriteProtected(&probe);
                                 if (!writeProtected)
                                     ReadLockHolder(db, key, user, holder);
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
                                         ReadLockHolder(db, next, user, holder);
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
        // The lock that counts is the one of the record about to be written.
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
        if (!endCopy.isEmpty() && QFile::remove(endCopy))
            m_logger.Info("%s[%d] the record is stored: the copy %s kept for the session's end is removed", TRACE_FILE,
                          __LINE__, qUtf8Printable(endCopy));
        m_logger.Debug("%s[%d] locking record", TRACE_FILE, __LINE__);
        // The save took the saved revision's lock row with it; the lock of another record loaded
        // before (and any earlier one not released yet) goes now.
        if (m_LockedRecordKey == savedKey)
            m_LockedRecordKey.Clear();
        UnlockLoadedRecord();
        // At the session's end no lock is taken again: the program releases what it holds.
        if (!g_bSystemShutdown)
        {
            RecordLockHolder taken;
            if (RecordLockAside(link, savedKey, user, true, &taken))
            {
                HoldRecordLock(savedKey);
            }
            else
            {
                m_logger.Error("%s[%d] could not lock record %s", TRACE_FILE, __LINE__,
                               qUtf8Printable(CTqsProductionDb::DescribeKey(savedKey, 1)));
                // A lock row of this user (or one that could not be read) is released later.
                if (taken.kind == RecordLockHolder::ThisUser || taken.kind == RecordLockHolder::Unknown)
                    HoldRecordLock(savedKey);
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

    AppMessageBox(keptInFile(text), MB_OK | icon);
    m_logger.Debug("%s[%d] MessageBox displayed", TRACE_FILE, __LINE__);
    return 0;
}
