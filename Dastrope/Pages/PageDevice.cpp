/*
 * Fills a picture list with the device families of g_dpxDb and turns the user's choice in it into
 * g_selectedFamilies, g_selectedVNumberMasks and g_selectedTypeIds, which the results calculation
 * reads by a common index. OnInitDialog fills the list and the float-material box, then makes the
 * first selection from that box. Each list item carries its family id, and the handlers read the
 * family record again when they need more. On leaving, the float material goes to the document
 * first, then the lists are rebuilt, then the selection is checked against the devices in g_tqsDb.
 */
#include "PageDevice.h"

#include "DastropeApp.h"
#include "DastropeObjects.h"
#include "DeviceFamilyListCtrl.h"
#include "DpxDb.h"
#include "Resource.h"

#include "BmpReader.h"
#include "DynamicRecordSetOleDb.h"
#include "Tqs32Db.h"
#include "TqsData.h"
#include "WinAppEx.h"
#include "WinStyles.h"
#include "XMessageBox.h"

#include <QComboBox>
#include <QImage>
#include <QPixmap>

using namespace Controls;
using namespace WinStyle;
using namespace Dastrope;

namespace
{
// clang-format off
const DialogItem kPageDeviceTemplate[] = {
    {"BUTTON", CPageDevice::IDC_ALL_FAMILIES, "&alle Geräte", 7, 7, 60, 14, WS_TABSTOP},
    {"BUTTON", CPageDevice::IDC_ELECTRIC_OUTPUT, "&el. Signalausgang [mA]", 72, 7, 100, 14, WS_TABSTOP},
    {"STATIC", CPageDevice::IDC_FLOAT_MATERIAL_LABEL, "Schwebekörper-Werkstoff:", 180, 9, 80, 8, SS_CENTER},
    {"COMBOBOX", CPageDevice::IDC_FLOAT_MATERIAL, nullptr, 262, 7, 90, 80, CBS_DROPDOWNLIST | WS_TABSTOP},
};
// clang-format on
const QSize kPageDeviceSize(311, 198);

// The device-data join of the float check: devices with their float data.
const char* const kPageDeviceDeviceData =
    "SELECT [TQS_DEVICE_DATA].[Id], [TQS_DEVICE_DATA].[FloatMaterialId] FROM [TQS_DEVICE_DATA] INNER JOIN "
    "[TQS_FLOAT_DATA] ON ([TQS_FLOAT_DATA].[Float]=[TQS_DEVICE_DATA].[FloatId]) AND "
    "([TQS_FLOAT_DATA].[FloatMaterial]=[TQS_DEVICE_DATA].[FloatMaterialId]) WHERE ([TQS_DEVICE_DATA].[DeviceFamily]=?)";

// Family names and descriptions are looked up with the lower-case code; the float-material query
// turns it back to upper case.
QString PageDeviceLanguage() { return GetAppLanguage().toLower(); }

// The next part of a list up to the separator; the rest stays in the list.
QString PageDeviceTakeToken(QString& list, QChar separator)
{
    // "a;b" gives "a" and leaves "b"; the next call gives "b" and leaves the list empty. "a;" also
    // leaves it empty after "a", so a loop that runs until the list is empty sees no empty last
    // part. An empty list gives an empty part.
    const qsizetype at = list.indexOf(separator);
    QString token = at < 0 ? list : list.left(at);
    list = at < 0 ? QString() : list.mid(at + 1);
    return token;
}
} // namespace

// The order of the replacements matters. With the folder "C:/App", "%DPX_DATA%\x.htm" first
// becomes "%DPX_DATA%/x.htm", then "%DPX_DATA%x.htm" and at last "C:/App/Data/x.htm". Without the
// middle step the result would hold a double slash, and without the first step that middle step
// would miss paths stored with a back-slash.
QString ResolveFamilyDescriptionPath(const QString& storedPath, const QString& programFolder)
{
    if (storedPath.isEmpty())
        return QStringLiteral("about:blank");
    QString path = storedPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    path.replace(QLatin1String("%DPX_DATA%/"), QLatin1String("%DPX_DATA%"));
    const QString folder = programFolder.endsWith(QLatin1Char('/')) ? programFolder : programFolder + QLatin1Char('/');
    path.replace(QLatin1String("%DPX_DATA%"), folder + QLatin1String("Data/"));
    return path;
}

CPageDevice::CPageDevice(QWidget* parent)
    : CDastropePage(IDD_PAGE_DEVICE, parent), m_logger(CTraceLog::GetInstance()->GetLogger("CPageDevice"))
{
    resize(CDialogUnits(font()).ToPixels(kPageDeviceSize));
    CreateControls(kPageDeviceTemplate);
    m_list = new CDeviceFamilyListCtrl(this);
    Platform::SetControlId(m_list, IDC_FAMILY_LIST);
    PlaceControl(m_list, CDialogUnits(font()).ToPixels(QRect(7, 26, 297, 165)));
    // The box stays alive though hidden: its current data is still the float material that
    // OnLeavePage writes to the document and that the results page reads.
    m_floatMaterials = GetDlgItem<QComboBox>(this, IDC_FLOAT_MATERIAL);
    // Nothing shows the float-material filter: it stays on "Alle".
    m_floatMaterials->hide();
    if (QWidget* label = Platform::FindControl(this, IDC_FLOAT_MATERIAL_LABEL))
        label->hide();
}

CPageDevice::~CPageDevice() = default;

bool CPageDevice::OnInitDialog()
{
    CDastropePage::OnInitDialog();
    AddAnchor(m_list, TOP_LEFT, BOTTOM_RIGHT);
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(IDD_PAGE_DEVICE, this);
    connect(GetDlgItem<QAbstractButton>(this, IDC_ALL_FAMILIES), &QAbstractButton::clicked, this,
            [this]() { SelectAllFamilies(); });
    connect(GetDlgItem<QAbstractButton>(this, IDC_ELECTRIC_OUTPUT), &QAbstractButton::clicked, this,
            &CPageDevice::OnElectricOutput);
    // QComboBox emits "activated" only for a choice by the user, not when code fills the box or
    // sets its index. That is why OnInitDialog calls the handler itself once the box is filled.
    connect(m_floatMaterials, qOverload<int>(&QComboBox::activated), this, &CPageDevice::OnFloatMaterialChanged);
    connect(m_list, &CDeviceFamilyListCtrl::familyRightClicked, this, &CPageDevice::OnFamilyRightClick);
    // The families must be in the list before OnFloatMaterialChanged runs, because that call
    // selects among the items present. With the material 0 it selects them all, so the page starts
    // with every family chosen.
    FillFamilyList();
    FillFloatMaterials();
    OnFloatMaterialChanged();
    if (CWinAppEx* app = GetAppEx())
        app->HideSplash();
    return true;
}

void CPageDevice::FillFamilyList()
{
    m_list->clear();
    // A missing database is treated like an empty one: both give the message and leave the list
    // empty.
    const std::vector<DeviceFamilyRecord> families = g_dpxDb ? g_dpxDb->ReadFamilies() : std::vector<DeviceFamilyRecord>();
    if (families.empty())
    {
        XMessageBox(this, GetAppString(IDS_DATABASE_EMPTY), GetAppString(IDS_ERROR), MB_OK | MB_ICONERROR);
        return;
    }
    // Painting is held back while the items are added, so the list is drawn once at the end
    // instead of after each family.
    m_list->setUpdatesEnabled(false);
    const QString language = PageDeviceLanguage();
    for (const DeviceFamilyRecord& family : families)
    {
        const QString name = g_dpxDb->GetFamilyName(family.Id, language);
        QString why;
        // Only the first kPictureReadLimit bytes are decoded; a shorter object is passed whole,
        // since left() returns everything it has.
        const QImage picture = ReadBmpInBlob(family.Picture.left(kPictureReadLimit), &why);
        // The white image stands in when the picture cannot be read, so the family still gets an
        // icon of the usual size and can be chosen.
        QPixmap image(CDeviceFamilyListCtrl::kImageWidth, CDeviceFamilyListCtrl::kImageHeight);
        image.fill(Qt::white);
        if (picture.isNull())
        {
            m_logger.Warn("%s[%d] picture of family %d refused: %s", TRACE_FILE, __LINE__, family.Id, qUtf8Printable(why));
            XMessageBox(this, GetAppString(IDS_PICTURE_FAILED) + QLatin1Char('\n') + name, GetAppString(IDS_ERROR),
                        MB_OK | MB_ICONWARNING);
        }
        else
        {
            image = QPixmap::fromImage(picture.scaled(CDeviceFamilyListCtrl::kImageWidth, CDeviceFamilyListCtrl::kImageHeight,
                                                      Qt::IgnoreAspectRatio, Qt::FastTransformation));
        }
        auto* item = new QListWidgetItem(QIcon(image), name, m_list);
        // The id under Qt::UserRole is the link back to the database; the handlers here and
        // CurrentTask of the results page read it. The next role keeps whether the picture could
        // be read.
        item->setData(Qt::UserRole, family.Id);
        item->setData(Qt::UserRole + 1, !picture.isNull());
    }
    m_list->setUpdatesEnabled(true);
    m_list->viewport()->update();
}

void CPageDevice::FillFloatMaterials()
{
    m_floatMaterials->clear();
    // The first entry carries 0, which the rest of the code takes as "any float material". It is
    // added before the database is asked, so it is there even when the query fails.
    m_floatMaterials->addItem(GetAppString(IDS_ALL_FLOAT_MATERIALS), 0);
    if (g_tqsDb && g_tqsDb->GetSession()->IsOpen())
    {
        CDynamicRecordSetOleDb rs;
        if (rs.Open(*g_tqsDb->GetSession(),
                    QStringLiteral("SELECT [Mas_FloatMaterial].[Description], [TQS_FloatMaterial].[TQS_ID] FROM "
                                   "([TQS_FloatMaterial] INNER JOIN [Mas_FloatMaterial] ON "
                                   "[Mas_FloatMaterial].[ID]=[TQS_FloatMaterial].[FK_Description]) INNER JOIN "
                                   "[Mas_Language] ON [Mas_Language].[ID]=[TQS_FloatMaterial].[FK_Language] WHERE "
                                   "([Mas_Language].[Description]=?) AND ([TQS_FloatMaterial].[TQS_ID]<>?)"),
                    {PageDeviceLanguage().toUpper(), kHiddenFloatMaterial}))
        {
            // Result columns are counted from 1 in the order of the SELECT: 1 is the description,
            // 2 the TQS_ID.
            while (rs.MoveNext())
                m_floatMaterials->addItem(rs.GetString(1), rs.GetLong(2));
        }
        else
        {
            m_logger.Log(rs.FailureLevel(), "%s[%d] OpenSql=%s result=0x%08X", TRACE_FILE, __LINE__,
                         qUtf8Printable(rs.m_strSQL), static_cast<unsigned>(rs.m_hr));
        }
    }
    if (m_floatMaterials->currentIndex() < 0 && m_floatMaterials->count() > 0)
        m_floatMaterials->setCurrentIndex(0);
}

int CPageDevice::SelectAllFamilies()
{
    // Adds to the selection item by item; the return value is the number of items, 0 for an empty
    // list.
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setSelected(true);
    return m_list->count();
}

// One matching row is enough, so the query is opened and moved once. The two values must stand in
// the order of the question marks: the family from the shared query text, then the appended float
// material. "failed" separates "could not ask" from "no such device", as both return false.
bool CPageDevice::HasDeviceWithFloatMaterial(int deviceFamily, int floatMaterial, bool* failed)
{
    *failed = false;
    if (!g_tqsDb)
    {
        *failed = true;
        return false;
    }
    CDynamicRecordSetOleDb rs;
    if (!rs.Open(*g_tqsDb->GetSession(),
                 QLatin1String(kPageDeviceDeviceData) + QLatin1String(" AND ([TQS_DEVICE_DATA].[FloatMaterialId]=?)"),
                 {deviceFamily, floatMaterial}))
    {
        *failed = true;
        m_logger.Log(rs.FailureLevel(), "%s[%d] OpenSql=%s result=0x%08X", TRACE_FILE, __LINE__,
                     qUtf8Printable(rs.m_strSQL), static_cast<unsigned>(rs.m_hr));
        return false;
    }
    return rs.MoveNext();
}

// Uses the same join without the material condition, so a row comes back per device and the
// repeats are dropped here. A missing database or a failed query gives an empty list.
QList<int> CPageDevice::FloatMaterialsOfFamily(int deviceFamily)
{
    QList<int> materials;
    CDynamicRecordSetOleDb rs;
    if (!g_tqsDb || !rs.Open(*g_tqsDb->GetSession(), QLatin1String(kPageDeviceDeviceData), {deviceFamily}))
        return materials;
    while (rs.MoveNext())
    {
        const int material = rs.GetLong(2);
        if (!materials.contains(material))
            materials.append(material);
    }
    return materials;
}

void CPageDevice::OnFloatMaterialChanged()
{
    const int material = m_floatMaterials->currentData().toInt();
    // 0 means no restriction, so every family is selected.
    if (material <= 0)
    {
        SelectAllFamilies();
        return;
    }
    for (int i = 0; i < m_list->count(); ++i)
    {
        QListWidgetItem* item = m_list->item(i);
        DeviceFamilyRecord family;
        // A family whose record cannot be read is skipped and keeps the selection it had.
        if (!g_dpxDb || !g_dpxDb->ReadFamily(item->data(Qt::UserRole).toInt(), &family))
            continue;
        bool found = false;
        // A family can have several masks parted by ";". With "A;B" it is selected if either A or
        // B has a device in the material; the search stops at the first hit.
        for (const QString& token : family.VNumberMask.split(QLatin1Char(';')))
        {
            bool failed = false;
            if (HasDeviceWithFloatMaterial(g_tqsDb->GetDeviceFamilyByVNumberMask(token), material, &failed))
            {
                found = true;
                break;
            }
        }
        item->setSelected(found);
    }
}

void CPageDevice::OnElectricOutput()
{
    for (int i = 0; i < m_list->count(); ++i)
    {
        QListWidgetItem* item = m_list->item(i);
        DeviceFamilyRecord family;
        // Sets the state both ways: families without an electric output are deselected, so the
        // earlier choice does not add up with this one.
        if (g_dpxDb && g_dpxDb->ReadFamily(item->data(Qt::UserRole).toInt(), &family))
            item->setSelected(family.ElectricOutput);
    }
}

void CPageDevice::OnFamilyRightClick(int row)
{
    if (row < 0 || row >= m_list->count() || !g_dpxDb)
        return;
    const int familyId = m_list->item(row)->data(Qt::UserRole).toInt();
    const QString path =
        ResolveFamilyDescriptionPath(g_dpxDb->GetFamilyDescription(familyId, PageDeviceLanguage()), GetAppFolder());
    m_logger.Debug("%s[%d] ShowFile: %s", TRACE_FILE, __LINE__, qUtf8Printable(path));
    if (CDastropeApp* app = GetDastropeApp())
        app->ShowFile(path);
}

// Walks the rows instead of selectedItems(), which gives list order. Without a selection database
// the loop does not start and the result is empty, so callers may use g_dpxDb inside a loop over
// it. The item pointers belong to m_list and end with the next FillFamilyList.
QList<CPageDevice::ChosenFamily> CPageDevice::ChosenFamilies() const
{
    QList<ChosenFamily> chosen;
    for (int i = 0; g_dpxDb && i < m_list->count(); ++i)
    {
        const QListWidgetItem* item = m_list->item(i);
        DeviceFamilyRecord family;
        if (item->isSelected() && g_dpxDb->ReadFamily(item->data(Qt::UserRole).toInt(), &family))
            chosen.append({item, family});
    }
    return chosen;
}

void CPageDevice::GetSelectedFamilyNames()
{
    // The three lists are emptied together and get one entry each per family, so the same index
    // means the same family in all of them. CalculateResults relies on this.
    g_selectedFamilies.clear();
    g_selectedVNumberMasks.clear();
    g_selectedTypeIds.clear();
    const QString language = PageDeviceLanguage();
    for (const ChosenFamily& chosen : ChosenFamilies())
    {
        const DeviceFamilyRecord& family = chosen.family;
        g_selectedFamilies.append({g_dpxDb->GetFamilyName(family.Id, language), family.Id});
        g_selectedVNumberMasks.append(family.VNumberMask);
        g_selectedTypeIds.append(family.TypeId);
    }
}

bool CPageDevice::ValidateSelection()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    // The material is read from the document, not from the box, so OnLeavePage has to store it
    // there first.
    const int material = g_data ? g_data->m_DeviceData.FloatMaterialId : 0;
    if (selected.isEmpty() || material == 0)
        return true;
    CDastropeApp* app = GetDastropeApp();
    const QString language = PageDeviceLanguage();
    QString report;
    for (const ChosenFamily& chosen : ChosenFamilies())
    {
        QString masks = chosen.family.VNumberMask;
        QString names = chosen.item->text();
        int found = 0;
        QString text;
        while (!masks.isEmpty())
        {
            // Masks and names run in step: with the masks "A;B" and the name "X/Y", A belongs to X
            // and B to Y. If the name has fewer parts, the later masks get an empty name.
            const QString token = PageDeviceTakeToken(masks, QLatin1Char(';'));
            const QString name = PageDeviceTakeToken(names, QLatin1Char('/'));
            const int deviceFamily = g_tqsDb ? g_tqsDb->GetDeviceFamilyByVNumberMask(token) : 0;
            bool failed = false;
            if (HasDeviceWithFloatMaterial(deviceFamily, material, &failed))
            {
                ++found;
                break;
            }
            // A mask without a device family has no materials to list.
            if (deviceFamily != 0)
            {
                text += QLatin1Char('\n') + name + QLatin1String(":\n");
                for (int possible : FloatMaterialsOfFamily(deviceFamily))
                    text += QLatin1Char('\t') + (app ? app->GetFloatMaterialName(language, possible) : QStringLiteral("?")) +
                            QLatin1Char('\n');
            }
        }
        // The text counts only if no mask fitted. If A fails and B fits, the lines collected for A
        // are dropped, because the family can be built through B.
        if (found == 0)
            report += text;
    }
    if (report.isEmpty())
        return true;
    XMessageBox(this, GetAppString(IDS_FLOAT_MATERIALS) + QLatin1String("\n\n") + report, GetAppString(IDS_WARNING),
                MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// The material is stored before the check that reads it. The lists of the chosen families are
// rebuilt even when the check then refuses the selection; the return value is 1 in that case,
// otherwise 0.
int CPageDevice::OnLeavePage(int)
{
    if (g_data)
        g_data->m_DeviceData.FloatMaterialId = m_floatMaterials->currentData().toInt();
    GetSelectedFamilyNames();
    return ValidateSelection() ? 0 : 1;
}

// Nothing is reloaded: the list was filled in OnInitDialog and keeps the user's selection between
// visits.
int CPageDevice::OnEnterPage() { return 0; }
