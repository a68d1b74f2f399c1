// Reading, deleting and re-using order records of the production database. Every command opens its
// own database object and closes it before it returns; the record this program works on is held
// by a lock row, taken and checked in one statement.
#include "Mirentol32App.h"

#include "FillText.h"
#include "Mirentol32Dlg.h"
#include "ProcessObjects.h"
#include "Resource.h"
#include "SelectDbRecordsDlg.h"
#include "WaitCursor.h"

#include "ProgramSettings.h"
#include "SubstanceDb.h"
#include "TqsData.h"

#include "RegisteredMessages.h"
#include "XMessageBox.h"
#include "TqsProductionDb.h"

#include "PageMessages.h"

#include <QLocale>

namespace
{
// The transmitter model whose output conversion a new order starts with.
const char* const kNewOrderTransmitterModel = "TavorD";

// The open document is the record of that key: its order position and its revision. Another
// revision of the same position is another record.
bool IsOpenRecord(const TqsOrderKey& key, const CommissionData& commission)
{
    return key.BARC == commission.PaNo && key.KOMN == commission.VkNo && key.POSI == commission.PositionNo &&
           key.Revision == commission.Revision;
}
} // namespace

QString CMirentol32App::LockedRecordText(const QString& user, const QString& computer, const QDateTime& since) const
{
    return FillText(GetString(IDS_RECORD_LOCKED),
                    {user, computer, QLocale().toString(since, QLocale::ShortFormat)});
}

int CMirentol32App::AgreeToDeletion(const TqsOrderKey& key)
{
    // Only the deletion of the open record drops the document: its unsaved work is asked for first.
    return IsOpenRecord(key, g_data->m_Commission) ? AgreeToDocumentGoing(IDS_SAVE_BEFORE_DELETING) : 1;
}

int CMirentol32App::ReadRecordFromDb(int lock)
{
    CSelectDbRecordsDlg dialog(m_pMainDlg);
    TqsOrderKey key;
    if (!dialog.GetSelectedId(&key, GetString(IDS_LOAD_ACTION), GetString(IDS_LOAD_BUTTON)))
        return 0;
    if (CSelectDbRecordsDlg::BuildRecordCondition(key, 0).sql.isEmpty())
    {
        m_logger.Error("%s[%d] no condition for the record BARC '%s', KOMN '%s', POSI %d", TRACE_FILE, __LINE__,
                       qUtf8Printable(key.BARC), qUtf8Printable(key.KOMN), key.POSI);
        return 0;
    }
    return LoadRecord(key, lock);
}

int CMirentol32App::LoadRecord(TqsOrderKey key, int lock)
{
    // The transmitter's open tables are asked about once on this road.
    const auto road = m_pMainDlg ? m_pMainDlg->OneTableQuestion() : nullptr;
    if (!AgreeToDocumentGoing(IDS_SAVE_BEFORE_REPLACING))
        return 0;
    if (m_pMainDlg)
    {
        m_pMainDlg->UpdatePageData(0, nullptr);
        m_pMainDlg->BroadcastToPages(PageMessage::BeforeDataLoaded(), 0);
    }
    CWaitCursor wait;
    // The order is read into a document of its own on the worker: a load that fails leaves the
    // operator's document as it was, and only a whole load replaces it, here.
    CTqsData loaded;
    loaded.m_UserName = g_data->m_UserName;
    loaded.m_AccessLevel = g_data->m_AccessLevel;
    CTqsProductionDb::SetOrderKey(loaded, key);
    bool read = false;
    ProductionDbFailure lost;
    // The record this program believes it holds: whether its lock row is still there is read with
    // the record (a save whose answer was lost, or a bench of the same user, may have removed it).
    const bool believedHeld = lock && m_LockedRecordKey == key;
    const QString user = g_data->m_UserName;
    const RecordLockRow ownRow = m_LockedRecordRow;
    RecordLockHolder heldRow;
    const int done = OpenProductionDb(ReadNote(IDS_DB_LOADING, QStringLiteral("the load of ") + CTqsProductionDb::DescribeKey(key, 1)),
                                         1, 1, 1,
                                         [&](CTqsProductionDb& db) {
                                             read = db.LoadOrder(&loaded);
                                             if (read && believedHeld)
                                                 ReadLockHolder(db, key, user, ownRow, heldRow);
                                         },
                                         &lost);
    if (!done || !read)
    {
        if (m_pMainDlg)
            m_pMainDlg->UpdatePageData(1, nullptr);
        wait.End();
        // A database that could not be opened said so already; a load that the session's end
        // stopped says nothing, and the document stays as the end keeps it.
        if (done || lost.kind != ProductionDbFailure::None)
        {
            m_logger.Error("%s[%d] could not load record %s", TRACE_FILE, __LINE__,
                           qUtf8Printable(CTqsProductionDb::DescribeKey(key, 1)));
            AppMessageBox(lost.kind == ProductionDbFailure::None ? GetString(IDS_LOAD_FAILED)
                                                                 : ServerNotAnsweringText(IDS_LOAD_FAILED, lost),
                          MB_OK | MB_ICONERROR);
        }
        return 0;
    }
    // The units of the record join the program's list of units, on the windows' thread.
    loaded.m_pUserUnits = g_data->m_pUserUnits;
    loaded.RegisterUserUnits();
    g_data->TakeContentFrom(loaded);

    if (m_pMainDlg)
    {
        m_pMainDlg->RefreshPages(PageMessage::AfterDataLoaded());
        // The substance page shows the loaded record too, also while another page is active.
        if (m_pMainDlg->GetActivePage() != &m_pMainDlg->m_pageSubstance)
            m_pMainDlg->UpdatePageData(1, &m_pMainDlg->m_pageSubstance);
        m_pMainDlg->UpdateTitle(QString());
    }
    wait.End();
    // The record this program holds locked already keeps its lock: nothing to release and take
    // again (each a wait for other benches). Held is what the lock table says: without the row
    // this program wrote there the lock is taken as for any other record.
    const TqsOrderKey loadedKey = CTqsProductionDb::MakeOrderKey(*g_data);
    const bool held = believedHeld && m_LockedRecordKey == loadedKey && heldRow.kind == RecordLockHolder::ThisProgram;
    if (believedHeld && !held)
    {
        m_logger.Warn("%s[%d] record %s has no lock row of this program any more: its lock is taken again", TRACE_FILE,
                      __LINE__, qUtf8Printable(CTqsProductionDb::DescribeKey(key, 1)));
        // No row of this program to release (one that could not be read is tried); a row another
        // program wrote in its place is that program's.
        if (heldRow.kind != RecordLockHolder::Unknown && m_LockedRecordKey == key)
            DropRecordLock(key, false);
    }
    OnDocumentReplaced(held);

    // At the session's end no lock is taken: the program releases what it holds.
    if (lock && !held && !g_bSystemShutdown)
    {
        RecordLockHolder holder;
        RecordLockRow row;
        const int taken = TakeRecordLockAside(ProductionDbLinkFile(), loadedKey, g_data->m_UserName, row, holder);
        if (taken == 1)
        {
            HoldRecordLock(loadedKey, row);
        }
        else if (holder.kind == RecordLockHolder::OtherUser || holder.kind == RecordLockHolder::OtherProgram)
        {
            // Another program of this user works on it (another bench, or a second program here):
            // it is taken only where the operator agrees, told where it is held.
            bool declined = false;
            if (holder.kind == RecordLockHolder::OtherProgram && TakeOverRecordLock(loadedKey, holder, declined) == 1)
                return 1;
            // Not taken: the data are not the operator's to change.
            NewDocument(0);
            if (!declined)
                AppMessageBox(LockedRecordText(holder.user, holder.computer, holder.since), MB_OK | MB_ICONERROR);
            return 0;
        }
        else
        {
            m_logger.Error("%s[%d] could not lock record %s", TRACE_FILE, __LINE__,
                           qUtf8Printable(CTqsProductionDb::DescribeKey(loadedKey, 1)));
            // The row this program tried to write may stand (its answer was lost): it is released
            // later. The record is not held: a save of it asks as for any record.
            if (taken < 0)
                KeepRowForRelease(loadedKey, row);
        }
    }
    return 1;
}

void CMirentol32App::OnDeleteRecord()
{
    CSelectDbRecordsDlg dialog(m_pMainDlg);
    TqsOrderKey key;
    key.BARC = g_data->m_Commission.PaNo;
    key.KOMN = g_data->m_Commission.VkNo;
    key.POSI = g_data->m_Commission.PositionNo;
    if (!dialog.GetSelectedId(&key, GetString(IDS_DELETE_ACTION), GetString(IDS_DELETE_BUTTON)))
        return;
    if (CSelectDbRecordsDlg::BuildRecordCondition(key, 0).sql.isEmpty())
    {
        m_logger.Error("%s[%d] no condition for the record BARC '%s', KOMN '%s', POSI %d", TRACE_FILE, __LINE__,
                       qUtf8Printable(key.BARC), qUtf8Printable(key.KOMN), key.POSI);
        return;
    }
    if (!AgreeToDeletion(key))
        return;
    // Who holds the record's lock, read on the worker; a lock table that cannot be read counts as
    // held.
    const QString user = g_data->m_UserName;
    RecordLockHolder holder;
    DatabaseWorkNote note =
        ReadNote(IDS_DB_READING, QStringLiteral("the lock check before the deletion of ") + CTqsProductionDb::DescribeKey(key, 1));
    note.notDone = IDS_NOTHING_DELETED;
    const RecordLockRow own = OwnLockRow(key);
    if (!OpenProductionDb(note, 1, 1, 1, [&](CTqsProductionDb& db) { ReadLockHolder(db, key, user, own, holder); }))
        return;
    // A record another program of this user holds (another bench, or a second program here) is
    // that program's: it is not deleted under it.
    if (holder.kind == RecordLockHolder::OtherUser || holder.kind == RecordLockHolder::Unknown ||
        holder.kind == RecordLockHolder::OtherProgram)
    {
        AppMessageBox(LockedRecordText(holder.user, holder.computer, holder.since), MB_OK | MB_ICONERROR);
        return;
    }
    if ((AppMessageBox(IDS_DELETE_QUESTION, MB_YESNO | MB_ICONQUESTION) & 0xFFFF) != IDYES)
        return;
    ProductionDbFailure failure;
    QString error;
    bool readOnly = false;
    // Another program took the record's lock while the operator was asked: not deleted under it.
    RecordLockHolder lockedBy;
    const int deleted = DeleteOrderAside(ProductionDbLinkFile(), key, own, failure, error, readOnly, lockedBy);
    if (deleted < 0)
    {
        AppMessageBox(LockedRecordText(lockedBy.user, lockedBy.computer, lockedBy.since), MB_OK | MB_ICONERROR);
        return;
    }
    if (deleted == 0)
    {
        // The operator's words for the cause; the database's own text goes to the trace log.
        m_logger.Error("%s[%d] the deletion of %s failed: %s", TRACE_FILE, __LINE__,
                       qUtf8Printable(CTqsProductionDb::DescribeKey(key, 1)), qUtf8Printable(error));
        const QString cause = ProductionDbWriteCause(readOnly, failure);
        const QString record = RecordName(key);
        // The server may have deleted it: the operator looks before anything else is done with it.
        if (failure.kind == ProductionDbFailure::CommitOutcomeUnknown)
            AppMessageBox(FillText(GetString(IDS_DELETE_OUTCOME_UNKNOWN), {record}), MB_OK | MB_ICONWARNING);
        else
            AppMessageBox(FillText(GetString(IDS_DELETE_FAILED), {record}) + QLatin1Char('\n') + cause,
                          MB_OK | MB_ICONERROR);
        return;
    }
    m_logger.Info("%s[%d] deleted record %s", TRACE_FILE, __LINE__, qUtf8Printable(CTqsProductionDb::DescribeKey(key, 1)));
    // The lock of a deleted record went with it.
    DropRecordLock(key, false);
    if (IsOpenRecord(key, g_data->m_Commission))
        NewDocument(0);
}

void CMirentol32App::OnNewOrderFromExisting()
{
    if (!ReadRecordFromDb(1))
        return;
    QString scaleFile;
    int scaleId = -1;
    if (!g_data->m_Devices.isEmpty())
    {
        scaleFile = g_data->m_Devices.first().Scale.ScaleDefinitionFile;
        scaleId = g_data->m_Devices.first().Scale.ScaleDefinitionId;
    }
    CommissionData& commission = g_data->m_Commission;
    commission.PaNo = QStringLiteral("0");
    commission.VkNo = QStringLiteral("0");
    commission.PositionNo = 0;
    commission.Revision = 0;
    commission.YearIdx = 0;
    commission.RevisionIndex = 0;
    commission.Remarks.clear();
    commission.WriteProtected = 0;
    g_data->m_Devices.clear();
    g_data->m_CurrentDevice = -1;
    g_data->AddDevice(nullptr);
    SecurityData::ClearRevisions(&g_data->m_Security);
    g_data->m_Devices.first().Scale.ScaleDefinitionFile = scaleFile;
    g_data->m_Devices.first().Scale.ScaleDefinitionId = scaleId;

    if (m_pMainDlg)
    {
        m_pMainDlg->UpdatePageData(1, nullptr);
        m_pMainDlg->ActivateDevicePage();
    }
    const int current = g_data->m_CurrentCalculation;
    if (current >= 0 && current < g_data->m_Calculations.size())
        CTqsData::UpdateIoConversion(&g_data->m_Calculations[current], g_substanceDb,
                                     QString::fromLatin1(kNewOrderTransmitterModel));
    if (m_pMainDlg)
        m_pMainDlg->ActivateOrderPage();
}
