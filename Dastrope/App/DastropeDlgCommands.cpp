// The main dialog's document commands: a new selection, saving and loading the chosen device's
// document, a private temporary copy of it, and the help, tutorial and update-page commands.
#include "DastropeDlg.h"

#include "DastropeApp.h"
#include "DastropeObjects.h"
#include "DastropeSettings.h"
#include "DeviceFamilyListCtrl.h"
#include "DpxDb.h"
#include "PageDevice.h"
#include "PageResults.h"
#include "PageSubstance.h"
#include "Resource.h"
#include "ResultListCtrl.h"

#include "AtomicFile.h"
#include "CodePage.h"
#include "DesktopOpen.h"
#include "DocumentFileDialog.h"
#include "NormValues.h"
#include "RegularFile.h"
#include "TqsData.h"
#include "TqsDataXml.h"
#include "TraceLog.h"
#include "WinAppEx.h"
#include "XMessageBox.h"
#include "XmlText.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

#include <tinyxml.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace Dastrope;

namespace
{
constexpr int IDS_COMMAND_NOT_ROUNDED = 148;
constexpr int IDS_COMMAND_NO_DEVICE = 151;
constexpr int IDS_COMMAND_XML_FILTER = 154;
constexpr int IDS_COMMAND_READ_FAILED = 184;
constexpr int IDS_COMMAND_WRITE_FAILED = 57615;
constexpr int IDS_COMMAND_NO_HELP = 57414;
constexpr int IDS_COMMAND_CUSTOMER = 235;  // "Kunde"
constexpr int IDS_COMMAND_REFERENCE = 236; // "Referenz"

QString CommandCaption(int kindId)
{
    return GetAppString(IDS_PROGRAM_NAME) + QStringLiteral(": ") + GetAppString(kindId);
}

// The file dialog of the document commands: "xml" is its own extension, added before it asks
// whether an existing file is to be replaced.
QString CommandAskXmlFile(QWidget* owner, bool save)
{
    DocumentFileRequest request;
    request.save = save;
    request.defaultExtension = QStringLiteral("xml");
    // The table keeps the filter between double quotes.
    request.filter = GetAppString(IDS_COMMAND_XML_FILTER).remove(QLatin1Char('"'));
    return AskDocumentFile(owner, request);
}

bool CommandIsWellFormedXml(const QString& path, TiXmlDocument& document)
{
    QByteArray text;
    return Platform::ReadWholeRegularFile(path, Platform::MaxDocumentFileBytes, text) &&
           Platform::ParseXmlText(document, Platform::LegacyTextToUtf8(text));
}

// The document's task is what it shows: the norm values of the operating fluid and flow, with
// which the results page computes, follow their values as the fluid page makes them.
void CommandTakeTask(CalculationData& calculation)
{
    UpdateSubstanceNormValues(&calculation.Substance[0], &calculation.Flow[0], nullptr, nullptr);
}

// What a kept selection carries beside its document: the families and the float material chosen
// on the device page, which the document's own parts do not name without a device.
struct KeptChoice
{
    bool present = false;
    QList<int> families;
    int floatMaterialId = 0;
};
constexpr const char* kKeptChoiceElement = "Selection";

QByteArray WithKeptChoice(QByteArray document, const KeptChoice& choice)
{
    QStringList families;
    for (const int family : choice.families)
        families << QString::number(family);
    const QByteArray element = "    <" + QByteArray(kKeptChoiceElement) + " Families=\"" +
                               families.join(QLatin1Char(';')).toUtf8() + "\" FloatMaterialId=\"" +
                               QByteArray::number(choice.floatMaterialId) + "\" />\n";
    const qsizetype end = document.lastIndexOf("</Mirentol32>");
    if (end >= 0)
        document.insert(end, element);
    return document;
}

KeptChoice ReadKeptChoice(const TiXmlDocument& document)
{
    KeptChoice choice;
    const TiXmlElement* root = document.RootElement();
    const TiXmlElement* element = root ? root->FirstChildElement(kKeptChoiceElement) : nullptr;
    if (!element)
        return choice;
    choice.present = true;
    for (const QString& family :
         Platform::XmlAttributeText(element, "Families")
             .split(QLatin1Char(';'), Qt::SkipEmptyParts))
        choice.families << family.toInt();
    element->QueryIntAttribute("FloatMaterialId", &choice.floatMaterialId);
    return choice;
}

// A new file that only this user can read, written whole, where no file (nor link) of its name is;
// exists tells that the name was taken.
bool CommandWriteNewPrivateFile(const QString& path, const QByteArray& text, QString* why, bool* exists)
{
    return Platform::CreateFileWhole(path, text, why, exists, true);
}

// The selection and (when there are any) its texts in new files of their own under one name stem
// in the folder, which is made for this user only where it is not there; the stem, empty with why
// when they could not be written. Two programs ending at once each take a stem of their own.
QString CommandWriteKeptFiles(const QString& folder, const QByteArray& selection, const QByteArray& texts,
                              QString* why)
{
    if (!QDir(folder).exists())
    {
        QDir().mkpath(QFileInfo(QDir::cleanPath(folder)).absolutePath());
        if (::mkdir(QFile::encodeName(QDir::cleanPath(folder)).constData(), S_IRWXU) != 0 && errno != EEXIST)
        {
            *why = QString::fromLocal8Bit(std::strerror(errno));
            return {};
        }
    }
    const QString moment = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    for (int n = 1; n <= 1000; ++n)
    {
        const QString stem =
            folder + QLatin1String(kKeptStemPrefix) + moment + QLatin1Char('_') + QString::number(n);
        bool exists = false;
        if (!CommandWriteNewPrivateFile(stem + QStringLiteral(".xml"), selection, why, &exists))
        {
            if (exists)
                continue;
            return {};
        }
        if (texts.isEmpty() || CommandWriteNewPrivateFile(stem + QStringLiteral(".txt"), texts, why, &exists))
            return stem;
        // The pair stays whole: a stem whose text file is there already is another's.
        QFile::remove(stem + QStringLiteral(".xml"));
        if (!exists)
            return {};
    }
    *why = QStringLiteral("no free name");
    return {};
}

QString CommandFileName(const QString& path)
{
    QString name = path;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return name.section(QLatin1Char('/'), -1);
}
} // namespace

void CDastropeDlg::ResetDocument()
{
    m_fileName.clear();
    if (g_data)
    {
        g_data->NewDocument(g_settings && g_settings->m_convertUnitLabels);
        g_data->m_UserName = GetAppString(IDS_PROGRAM_NAME);
    }
    // A device that a document read before named is not looked for in the lists of the new one.
    m_pageResults->Preselect(0, false);
    m_pageResults->ResultList()->ClearSelectionMark();
    UpdateResultCommands();
}

void CDastropeDlg::StoreCurrentPage()
{
    // The pages that keep what was typed, asked as a switch to the device page asks them: the fluid
    // page stores into the document without its checks, the settings page writes the settings.
    // Each shows again what it stored, so that it stays whole while the command asks or tells
    // anything. The device page's choice and the results page's selection are the command's to set.
    CDastropePage* page = CurrentPage();
    if ((page != m_pageSubstance && page != m_pageConfiguration) || !m_pageEntered)
        return;
    page->OnLeavePage(CPageNavigator::LeaveParam(m_navigator->Current(), CPageNavigator::DEVICE));
    page->OnEnterPage();
}

void CDastropeDlg::OnFileNew()
{
    if (!AgreeToSelectionGoing(IDS_SAVE_BEFORE_REPLACING))
        return;
    SetActivePage(m_pageDevice);
    g_selectedFamilies.clear();
    g_selectedVNumberMasks.clear();
    g_selectedTypeIds.clear();
    ResetDocument();
    m_pageDevice->OnEnterPage();
    m_pageDevice->SelectAllFamilies();
    m_unsavedWork.MarkKept();
    UpdateTitle();
}

bool CDastropeDlg::ValidateChosenDevice(int row)
{
    CResultListCtrl* list = m_pageResults->ResultList();
    if (row < 0)
        row = list->SelectionMark();
    const int index = list->ItemData(row);
    if (row < 0 || index < 0 || index >= m_pageResults->Results().size())
        return false;
    const DeviceResult& result = m_pageResults->Results()[index];
    if (result.ExactMatch || result.Rounded)
        return true;
    XMessageBox(this, GetAppString(IDS_COMMAND_NOT_ROUNDED), GetAppString(IDS_PROGRAM_NAME),
                MB_OK | MB_ICONWARNING);
    return false;
}

bool CDastropeDlg::TakeChosenDevice()
{
    StoreCurrentPage();
    const DeviceResult* chosen = m_pageResults->ChosenResult();
    if (!chosen)
    {
        // None chosen, or the task changed since: the list no longer holds what is asked for.
        UpdateResultCommands();
        XMessageBox(this, GetAppString(IDS_COMMAND_NO_DEVICE), CommandCaption(IDS_WARNING),
                    MB_OK | MB_ICONWARNING);
        return false;
    }
    if (!ValidateChosenDevice(-1))
        return false;
    // What the other pages wrote meanwhile (the device page's float material choice) is no part of
    // the device: the document carries the chosen one whole.
    m_pageResults->WriteChosenDevice(*chosen);
    return true;
}

bool CDastropeDlg::SaveAsXml(const QString& givenPath, bool setTitle)
{
    if (!TakeChosenDevice() || !g_data)
        return false;
    QString path = givenPath;
    if (path.isEmpty())
    {
        path = CommandAskXmlFile(this, true);
        if (path.isEmpty())
            return false;
    }
    // The file carries the chosen range as the operating flow range, and no result rows, so that a
    // reload lists that range's task. The open selection keeps the task that was typed and the
    // chosen device: the list of that task is the list the device was chosen from.
    CalculationData& calculation = g_data->m_Calculations[0];
    const CalculationResults kept = calculation.Results;
    const FlowData asked = calculation.Flow[0];
    ResetResults(&calculation.Results, false);
    calculation.Flow[0].MinFlow = kept.ResultData.value(0).FlowSubstance;
    calculation.Flow[0].MaxFlow.Value = kept.ResultData.value(1).FlowSubstance;
    CommandTakeTask(calculation);
    calculation.Results.PressureDrop = kept.PressureDrop;
    SecurityData::ClearRevisions(&g_data->m_Security);
    QString error;
    const int written = g_data->WriteXml(path, true, true, &error);
    calculation.Flow[0] = asked;
    calculation.Results = kept;
    if (!written)
    {
        XMessageBox(this, GetAppString(IDS_COMMAND_WRITE_FAILED) + QStringLiteral("\n") + path,
                    CommandCaption(IDS_ERROR), MB_OK | MB_ICONERROR);
        return false;
    }
    // The list of the task, computed anew, chooses the saved device again, as after a reload.
    m_pageResults->Preselect(g_data->m_DeviceData.DeviceDataId, true);
    // The operator's own file: the selection is saved (a copy mailed or handed over is not).
    if (setTitle)
    {
        m_fileName = CommandFileName(path);
        m_unsavedWork.MarkKept();
        UpdateTitle();
    }
    return true;
}

bool CDastropeDlg::LoadFromXml(const QString& givenPath)
{
    QString path = givenPath;
    if (path.isEmpty())
    {
        path = CommandAskXmlFile(this, false);
        if (path.isEmpty())
            return false;
    }
    if (!g_data)
        return false;
    StoreCurrentPage();
    // The file is read into a document of its own: one that cannot be read, is no XML at all (the
    // operator gets this program's one message, not the document reader's as well) or has no
    // calculation (no selection to show) replaces nothing of the open selection. Its user units
    // join the program's list only with the document.
    KeptChoice choice;
    const auto read = [this, &path, &choice](CTqsData& loaded)
    {
        loaded.m_UserName = g_data->m_UserName;
        loaded.m_AccessLevel = g_data->m_AccessLevel;
        TiXmlDocument document;
        if (CommandIsWellFormedXml(path, document) && loaded.ReadXml(path) &&
            !loaded.m_Calculations.isEmpty())
        {
            choice = ReadKeptChoice(document);
            return true;
        }
        XMessageBox(this, GetAppString(IDS_COMMAND_READ_FAILED), CommandCaption(IDS_ERROR),
                    MB_OK | MB_ICONERROR);
        return false;
    };
    // A file that cannot be taken asks nothing; one that can is read again after the question,
    // whose "Yes" may have saved the selection into this very file.
    if (CTqsData probe; !read(probe))
        return false;
    if (!AgreeToSelectionGoing(IDS_SAVE_BEFORE_REPLACING))
        return false;
    CTqsData loaded;
    if (!read(loaded))
        return false;
    g_data->TakeContentFrom(loaded);
    g_data->RegisterUserUnits();
    CalculationData& calculation = g_data->m_Calculations[0];
    // A file may carry a norm value of another task than its values (written before a save kept
    // the two together): the list after a load is the list of the values the fluid page shows.
    CommandTakeTask(calculation);
    ResetResults(&calculation.Results, false);
    ResultRow low;
    low.FlowSubstance = calculation.Flow[0].MinFlow;
    ResultRow high;
    high.FlowSubstance = calculation.Flow[0].MaxFlow.Value;
    calculation.Results.ResultData = {low, high};
    // Taken before the current page shows the document: the results page, entered, calculates
    // anew and forgets the document's device.
    const int savedDevice = g_data->m_DeviceData.DeviceDataId;
    if (CDastropePage* page = CurrentPage())
        page->OnEnterPage();
    SetActivePage(m_pageDevice);
    m_pageResults->Preselect(savedDevice, false);
    // A selection that a session's end kept names its families and float material itself; any
    // other file chooses the families that build its device type, all float materials.
    CDeviceFamilyListCtrl* families = m_pageDevice->FamilyList();
    QComboBox* floatMaterials = m_pageDevice->FloatMaterials();
    if (floatMaterials->count() > 0)
        floatMaterials->setCurrentIndex(
            choice.present ? std::max(floatMaterials->findData(choice.floatMaterialId), 0) : 0);
    const int typeId = g_data->m_DeviceData.DeviceTypeId;
    for (int row = 0; row < families->count(); ++row)
    {
        const int id = families->item(row)->data(Qt::UserRole).toInt();
        if (choice.present)
        {
            families->item(row)->setSelected(choice.families.contains(id));
            continue;
        }
        // Without a device type the families stay as they are.
        DeviceFamilyRecord family;
        if (typeId == 0 || !g_dpxDb || !g_dpxDb->ReadFamily(id, &family))
            continue;
        // Each piece of the TypeId list up to ";" counts with the number it begins with.
        bool builds = false;
        for (const QString& piece : family.TypeId.split(QLatin1Char(';')))
        {
            QString digits;
            for (const QChar c : piece.trimmed())
            {
                if (!c.isDigit() && !(digits.isEmpty() && (c == QLatin1Char('-') || c == QLatin1Char('+'))))
                    break;
                digits += c;
            }
            if (digits.toInt() == typeId)
                builds = true;
        }
        families->item(row)->setSelected(builds);
    }
    m_fileName = CommandFileName(path);
    // With its device the selection shows that device's list; without one, the list of its task when
    // the task is whole, else the fluid page to go on typing it.
    const SubstanceCheck task = CheckSubstanceForResults(calculation.Substance[0], calculation.Flow[0]);
    const bool wholeTask =
        !task.incomplete && !task.flowMissing && !task.temperatureOutOfRange && !task.pressureOutOfRange;
    SetActivePage(savedDevice != 0 || wholeTask ? static_cast<CDastropePage*>(m_pageResults)
                                                : static_cast<CDastropePage*>(m_pageSubstance));
    // The selection as loaded, with the families and float material the device page now shows.
    m_unsavedWork.MarkKept();
    UpdateTitle();
    return true;
}

QString CDastropeDlg::KeepChangedSelection()
{
    if (!g_data || !HasSelectionChanged())
        return {};
    // The selection as the pages hold it: what was typed, and the device chosen for it (which a
    // load preselects again in the task's list).
    StoreCurrentPage();
    if (const DeviceResult* chosen = m_pageResults->ChosenResult())
        m_pageResults->WriteChosenDevice(*chosen);
    CTqsData copy;
    copy.CopyContentFrom(*g_data);
    SecurityData::ClearRevisions(&copy.m_Security);
    copy.AddRevision(nullptr);
    KeptChoice choice;
    const CDeviceFamilyListCtrl* families = m_pageDevice->FamilyList();
    for (int row = 0; row < families->count(); ++row)
        if (families->item(row)->isSelected())
            choice.families << families->item(row)->data(Qt::UserRole).toInt();
    choice.floatMaterialId = m_pageDevice->FloatMaterials()->currentData().toInt();
    const QByteArray selection = WithKeptChoice(CTqsDataXml::Write(copy, false), choice);
    const QByteArray texts = KeptCustomerText();
    CTraceLogger logger = CTraceLog::GetInstance()->GetLogger("CDastropeDlg");
    for (const QString& folder : CDastropeApp::KeptSelectionFolders())
    {
        QString why;
        const QString stem = CommandWriteKeptFiles(folder, selection, texts, &why);
        if (stem.isEmpty())
        {
            logger.Error("%s[%d] the selection was not kept in %s: %s", TRACE_FILE, __LINE__,
                         qUtf8Printable(folder), qUtf8Printable(why));
            continue;
        }
        if (texts.isEmpty())
            logger.Warn("%s[%d] the program ends with work not saved: the selection was kept in %s.xml",
                        TRACE_FILE, __LINE__, qUtf8Printable(stem));
        else
            logger.Warn(
                "%s[%d] the program ends with work not saved: the selection was kept in %s.xml, its customer "
                "and reference in %s.txt",
                TRACE_FILE, __LINE__, qUtf8Printable(stem), qUtf8Printable(stem));
        m_unsavedWork.MarkKept();
        return stem + QStringLiteral(".xml");
    }
    return {};
}

QByteArray CDastropeDlg::KeptCustomerText() const
{
    QString customer;
    QString reference;
    SplitDocumentCustomer(&customer, &reference);
    if (customer.isEmpty() && reference.isEmpty())
        return {};
    return (GetAppString(IDS_COMMAND_CUSTOMER) + QStringLiteral(":\n") + customer + QStringLiteral("\n\n") +
            GetAppString(IDS_COMMAND_REFERENCE) + QStringLiteral(":\n") + reference + QLatin1Char('\n'))
        .toUtf8();
}

QString CDastropeDlg::SaveTemporaryDocument()
{
    // A file of this user only, named "TQS_...", that outlives this function (deleted at exit).
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/TQS_XXXXXX.xml"));
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString path = file.fileName();
    file.close();
    if (!SaveAsXml(path, false))
    {
        QFile::remove(path);
        return {};
    }
    if (CDastropeApp* app = GetDastropeApp())
        app->m_tempFiles.append(path);
    return path;
}

void CDastropeDlg::OnHelp()
{
    const QString path =
        GetAppFolder() + QStringLiteral("Help/Dastrope_Help_") + GetAppLanguage() + QStringLiteral(".htm");
    QFile file;
    if (!Platform::OpenRegularFile(file, path))
    {
        XMessageBox(this, GetAppString(IDS_COMMAND_NO_HELP), GetAppString(IDS_ERROR), MB_OK | MB_ICONERROR);
        return;
    }
    file.close();
    if (CDastropeApp* app = GetDastropeApp())
        app->ShowFile(path);
}

void CDastropeDlg::OnTutorial()
{
    QProcess::startDetached(GetAppFolder() + QStringLiteral("Dapo_Tutorial.exe"), {});
}

void CDastropeDlg::OnUpdateWebPage()
{
    CDastropeApp* app = GetDastropeApp();
    const QString url = app ? app->GetMessageText(QStringLiteral("Update_URL"), GetAppLanguage()) : QString();
    // An address, not a file: the desktop's browser opens it, as the update notice's link does.
    if (!url.isEmpty() && !Controls::OpenWithDesktop(url))
        CTraceLog::GetInstance()->GetLogger("CDastropeDlg").Warn("%s[%d] web page '%s' not opened", TRACE_FILE, __LINE__, qUtf8Printable(url));
}
