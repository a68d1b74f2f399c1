// The document commands of the application: a new document, the calibration document as an XML
// file, and the "Open" and "Save" entries that choose between the production database and a file.
#include "Mirentol32App.h"

#include "DocumentFileDialog.h"
#include "Mirentol32Dlg.h"
#include "ProcessObjects.h"
#include "Resource.h"

#include "ProgramSettings.h"
#include "TqsData.h"
#include "TqsDataXml.h"

#include "RegisteredMessages.h"
#include "ThreadDialog.h"
#include "XMessageBox.h"

#include "PageMessages.h"


CUnsavedWork::Snapshot CMirentol32App::DocumentSnapshot()
{
    return [this](bool takeEntries)
    {
        if (!g_data)
            return QByteArray();
        // The document as the pages give it back: what the page shown makes of it counts as no
        // change.
        if (takeEntries && m_pMainDlg)
            m_pMainDlg->TakeDocumentEntries();
        return CTqsDataXml::Write(*g_data, false);
    };
}

void CMirentol32App::MarkDocumentKept()
{
    if (g_data)
        m_unsavedWork.MarkKept();
}

void CMirentol32App::NotePageLeft()
{
    // The page left has put its entries into the document.
    if (g_data)
        m_unsavedWork.NotePageLeft();
}

void CMirentol32App::NotePageEntered()
{
    // What a page fills in when it is shown and gives back (units, values it derives) is no work of
    // the operator.
    if (g_data)
        m_unsavedWork.NotePageEntered();
}

bool CMirentol32App::HasUnsavedWork()
{
    // Until the main window has made the first document, nothing is the operator's work.
    return g_data && m_unsavedWork.HasWork();
}

int CMirentol32App::KeepUnsavedWork()
{
    if (!HasUnsavedWork())
        return 1;
    QString path;
    bool written = false;
    if (!KeepDocumentCopy(false, path, &written))
    {
        m_logger.Error("%s[%d] unsaved work not kept: %s could not be written", TRACE_FILE, __LINE__,
                       qUtf8Printable(path));
        return 0;
    }
    if (written)
        m_logger.Warn("%s[%d] the program ends with unsaved work: the document was written to %s", TRACE_FILE,
                      __LINE__, qUtf8Printable(path));
    else
        m_logger.Warn("%s[%d] the program ends with unsaved work: it is kept in %s", TRACE_FILE, __LINE__,
                      qUtf8Printable(path));
    MarkDocumentKept();
    return 1;
}

int CMirentol32App::AgreeToDocumentGoing(const QString& question)
{
    if (m_pMainDlg && !m_pMainDlg->AgreeToTransmitterGoing())
        return 0;
    if (!HasUnsavedWork())
        return 1;
    // The end of the session and the unattended run have nobody to ask.
    if (g_bSystemShutdown || CThreadDialog::IsAutomationDialogOpen())
    {
        KeepUnsavedWork();
        return 1;
    }
    m_logger.Info("%s[%d] the document holds unsaved work", TRACE_FILE, __LINE__);
    const auto ask = [this, &question]
    { return AppMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION) & 0xFFFF; };
    return m_unsavedWork.AgreeToGoing(ask, [this] { OnFileSaveDispatch(); }) ? 1 : 0;
}

void CMirentol32App::OnDocumentReplaced(bool keepRecordLock)
{
    m_strLastVkNo = g_data->m_Commission.VkNo;
    m_nLastPositionNo = g_data->m_Commission.PositionNo;
    // The record the document was is no longer worked on here (unless it is loaded again under
    // its lock); earlier locks whose release failed are released too.
    if (!keepRecordLock)
    {
        UnlockLoadedRecord();
        return;
    }
    const TqsOrderKey held = m_LockedRecordKey;
    m_LockedRecordKey.Clear();
    if (!m_UnreleasedLocks.isEmpty())
        UnlockLoadedRecord();
    m_LockedRecordKey = held;
}

void CMirentol32App::NewDocument(int ask)
{
    // The transmitter's open tables are asked about once on this road.
    const auto road = m_pMainDlg ? m_pMainDlg->OneTableQuestion() : nullptr;
    if (ask && m_pMainDlg && !m_pMainDlg->AgreeToTransmitterGoing())
        return;
    // Work that is there is asked for once; otherwise the plain question whether to go on.
    if (ask && HasUnsavedWork())
    {
        if (!AgreeToDocumentGoing(IDS_SAVE_BEFORE_REPLACING))
            return;
    }
    else if (ask && (AppMessageBox(IDS_DISCARD_DATA_QUESTION, MB_YESNO | MB_ICONQUESTION) & 0xFFFF) != IDYES)
        return;
    if (m_pMainDlg)
    {
        m_pMainDlg->UpdatePageData(0, nullptr);
        // The scale editor empties the old document's scale data; the new one keeps its defaults
        // (no subdivisions chosen).
        m_pMainDlg->ResetScaleEditor();
    }
    g_data->NewDocument(g_settings && g_settings->m_general.ConvertUnitLabels);
    if (m_pMainDlg)
    {
        m_pMainDlg->RefreshPages(PageMessage::DataNew());
        m_pMainDlg->ActivateOrderPage();
    }
    OnDocumentReplaced();
    if (m_pMainDlg)
    {
        m_pMainDlg->UpdateTitle(QString());
        m_pMainDlg->ResetTransmitterPage();
        const QString blank = QStringLiteral(" ");
        Platform::SendMessage(m_pMainDlg, WM_USER + 31, 0, reinterpret_cast<LPARAM>(&blank));
    }
}

// "Laden" and "Speichern" go to the production database where the operator may read or write it,
// else to an XML file. A database that is set up but cannot be used now (the server out of reach
// or not answering, its tables missing) is said in a box first, so that the file dialog that
// follows never stands in for the database without a word; a bench without a database, or a user
// without the right, goes to the file as it always does.
void CMirentol32App::OnFileOpenDispatch()
{
    // A server that did not answer the check keeps the rights: its box said so, and nothing is
    // done this time.
    if (!TestProductionDb(1) && g_bCanReadData)
        return;
    if (g_bCanReadData)
        OnDbRead();
    else
        OnOpenXml();
}

void CMirentol32App::OnFileSaveDispatch()
{
    // A server that did not answer the check keeps the rights: its box said so, and nothing is
    // done this time.
    if (!TestProductionDb(1) && g_bCanWriteData)
        return;
    if (g_bCanWriteData)
        OnDbSave();
    else
        OnSaveXml();
}

void CMirentol32App::OnOpenXml()
{
    DocumentFileRequest request;
    request.defaultExtension = QStringLiteral("xml");
    request.filter = GetString(IDS_XML_FILTER_OPEN);
    const QString path = AskDocumentFile(m_pMainDlg, request);
    if (path.isEmpty())
        return;
    if (m_pMainDlg)
    {
        m_pMainDlg->OpenDocumentFile(path);
        return;
    }
    if (!AgreeToDocumentGoing(IDS_SAVE_BEFORE_REPLACING))
        return;
    QString why;
    if (!g_data->ReadXml(path, &why))
        m_logger.Error("%s[%d] %s", TRACE_FILE, __LINE__, qUtf8Printable(why));
    OnDocumentReplaced();
}

void CMirentol32App::OnSaveXml()
{
    if (m_pMainDlg)
        m_pMainDlg->UpdatePageData(0, nullptr);
    if (!ValidateOrderNumbers(0) || (m_pMainDlg && !m_pMainDlg->m_pageTransmitter.AgreeOnDeviceTables()))
    {
        if (m_pMainDlg)
            m_pMainDlg->UpdatePageData(1, nullptr);
        return;
    }
    DocumentFileRequest request;
    request.save = true;
    request.defaultExtension = QStringLiteral("xml");
    request.proposedName =
        OrderFileName(g_data->m_Commission.PaNo, g_data->m_Commission.VkNo, g_data->m_Commission.PositionNo);
    request.filter = GetString(IDS_XML_FILTER_SAVE);
    const QString path = AskDocumentFile(m_pMainDlg, request);
    if (path.isEmpty())
        return;
    SaveXmlTo(path);
}

int CMirentol32App::SaveXmlTo(const QString& path)
{
    ClearRevisionsIfOrderChanged();
    QString why;
    const int written = g_data->WriteXml(path, true, true, &why);
    if (!written)
    {
        m_logger.Error("%s[%d] %s not written: %s", TRACE_FILE, __LINE__, qUtf8Printable(path), qUtf8Printable(why));
        AppMessageBox(IDS_SAVE_FAILED, MB_OK | MB_ICONERROR);
    }
    if (m_pMainDlg)
    {
        m_pMainDlg->UpdatePageData(1, nullptr);
        Platform::SendMessage(m_pMainDlg, WM_USER + 31, 0, 0);
    }
    // A file that was not written is not the document's file: title, order and lock stay.
    if (!written)
        return 0;
    m_strLastVkNo = g_data->m_Commission.VkNo;
    m_nLastPositionNo = g_data->m_Commission.PositionNo;
    if (m_pMainDlg)
        m_pMainDlg->UpdateTitle(path);
    UnlockLoadedRecord();
    MarkDocumentKept();
    return 1;
}
