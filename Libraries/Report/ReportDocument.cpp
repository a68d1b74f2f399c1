/*
 * Turns an XML report definition into printable pages and draws them on a printer. Both loaders
 * check the input and end in Parse, which empties the document before filling the templates and
 * fonts, so variables have to be set after loading. Setting numbered variables leaves row counts
 * behind, and Paginate then clones each template as many times as the template asks for into
 * m_pages. The printing methods work on m_pages alone, so a changed template or row count reaches
 * paper after the next pagination. PrintPages and PrintPage share the job painter and its page
 * counter to decide when a new sheet is due.
 */
#include "ReportDocument.h"

#include "AtomicFile.h"
#include "CodePage.h"
#include "LeadingInt.h"
#include "ModuleResources.h"
#include "PrintDialogAnswerer.h"
#include "PrinterSettings.h"
#include "ProgramInfo.h"
#include "Prompt.h"
#include "RegularFile.h"
#include "ReportText.h"
#include "XmlText.h"

#include <QFont>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>

#include <tinyxml.h>

#include <algorithm>
#include <cmath>

namespace
{
bool IsNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '.';
}

// Walks a text: every character outside a variable reference goes to character, every "$name" to
// variable with its name ("$$" is the reference of the empty name followed by "$"; a "$" at the end
// the reference of the empty name).
template <typename Character, typename Variable>
void ForEachVariableReference(const QString& text, Character character, Variable variable)
{
    // True from a "$" until the character that ends the name; an empty name is still a reference.
    bool pending = false;
    QString name;
    for (const QChar c : text)
    {
        if (!pending)
        {
            if (c == QLatin1Char('$'))
            {
                pending = true;
                name.clear();
            }
            else
                character(c);
        }
        else if (IsNameChar(c))
            name += c;
        else
        {
            // The character that ends a name is passed on as plain text, even when it is another
            // "$". So "$$" gives the empty name and then "$", and "$A$B" gives variable A followed
            // by the text "$B".
            variable(name);
            character(c);
            pending = false;
        }
    }
    // A name that runs to the end of the text has no ending character, so it is reported here.
    if (pending)
        variable(name);
}

// The folder part of a path with its trailing separator ("\" of definitions written elsewhere, or
// "/"), empty without one.
QString FolderOf(const QString& path)
{
    // lastIndexOf gives -1 for a missing separator, so the maximum picks whichever kind comes
    // last: "a/b\c.xml" has them at 1 and 3 and yields the first four characters.
    const int at = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return at < 0 ? QString() : path.left(at + 1);
}

QPageLayout::Orientation PageOrientation(const CReportPage* page)
{
    return page->GetOrientation() == 1 ? QPageLayout::Landscape : QPageLayout::Portrait;
}
} // namespace

CReportDocument::CReportDocument() = default;

CReportDocument::~CReportDocument()
{
    Clear();
}

// Leaves the definition folder and the resource module alone. The loaders rely on this: they set
// the folder before Parse, which calls Clear.
void CReportDocument::Clear()
{
    m_pages.clear();
    m_templates.clear();
    m_variables.clear();
    m_literalVariables.clear();
    m_rowCounts.clear();
    m_fonts.clear();
}

const Platform::CModuleResources& CReportDocument::GetResourceModule() const
{
    return m_resources ? *m_resources : ProgramResources();
}

const Platform::CModuleResources& CReportDocument::ProgramResources()
{
    // Built on the first call and shared by every document afterwards, so the returned reference
    // stays valid while the program runs.
    static const Platform::CModuleResources program(Platform::ExecutableBaseName());
    return program;
}

// The document keeps ownership, and the pointer dies with the next Paginate or Clear.
CReportPage* CReportDocument::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[index].get() : nullptr;
}

CReportPage* CReportDocument::GetTemplate(int index) const
{
    return index >= 0 && index < GetTemplateCount() ? m_templates[index].get() : nullptr;
}

CReportPage* CReportDocument::AddTemplate(std::unique_ptr<CReportPage> page)
{
    if (!page)
        return nullptr;
    page->SetDocument(this);
    m_templates.push_back(std::move(page));
    return m_templates.back().get();
}

const CReportFont* CReportDocument::GetFont(int index) const
{
    return index >= 0 && index < GetFontCount() ? m_fonts[index].get() : nullptr;
}

// Each check comes before the first change to the document, so a failed load leaves the folder,
// templates and variables untouched.
BOOL CReportDocument::LoadFromFile(const QString& path)
{
    if (path.isEmpty())
        return FALSE;
    QByteArray text;
    if (!Platform::ReadWholeRegularFile(path, Platform::MaxDocumentFileBytes, text))
        return FALSE;
    TiXmlDocument xml;
    if (!Platform::ParseXmlText(xml, Platform::LegacyTextToUtf8(text)))
        return FALSE;
    const TiXmlElement* report = xml.FirstChildElement("report");
    if (!report)
        return FALSE;
    // Pictures are read with their elements, from the new definition's folder.
    m_definitionFolder = FolderOf(path);
    return Parse(report);
}

BOOL CReportDocument::LoadFromResource(int resourceId, const QString& folder)
{
    const Platform::CModuleResources& resources = GetResourceModule();
    if (!resources.HasData(resourceId))
        return FALSE;
    TiXmlDocument xml("InternalResource.xml");
    if (!Platform::ParseXmlText(xml, Platform::LegacyTextToUtf8(resources.LoadData(resourceId))))
        return FALSE;
    const TiXmlElement* report = xml.FirstChildElement("report");
    if (!report)
        return FALSE;
    m_definitionFolder = folder.isEmpty() ? Platform::ExecutableFolder() : folder;
    return Parse(report);
}

// A page or font that cannot be read is skipped and the result is still TRUE, so a successful
// parse may leave no templates. No printable pages exist until Paginate runs.
BOOL CReportDocument::Parse(const TiXmlElement* report)
{
    if (!report)
        return FALSE;
    Clear();
    for (const TiXmlElement* e = report->FirstChildElement("page"); e; e = e->NextSiblingElement("page"))
    {
        auto page = std::make_unique<CReportPage>(this);
        if (page->Read(e))
            m_templates.push_back(std::move(page));
    }
    for (const TiXmlElement* e = report->FirstChildElement("font"); e; e = e->NextSiblingElement("font"))
    {
        auto font = std::make_unique<CReportFont>();
        if (font->Read(e))
            m_fonts.push_back(std::move(font));
    }
    return TRUE;
}

// Only templates and fonts are written; variables, row counts and paginated copies belong to a
// single print and are not saved.
BOOL CReportDocument::Save(const QString& path) const
{
    if (path.isEmpty())
        return FALSE;
    TiXmlDocument xml;
    xml.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    // LinkEndChild hands the node to the XML tree, which deletes it, so the raw pointers here need
    // no cleanup.
    auto* report = new TiXmlElement("report");
    xml.LinkEndChild(report);
    for (const auto& page : m_templates)
    {
        auto* element = new TiXmlElement("page");
        report->LinkEndChild(element);
        page->Write(element);
    }
    for (const auto& font : m_fonts)
    {
        auto* element = new TiXmlElement("font");
        report->LinkEndChild(element);
        font->Write(element);
    }
    TiXmlPrinter printer;
    xml.Accept(&printer);
    return Platform::WriteFileAtomically(path,
                                         QByteArray(printer.CStr(), static_cast<qsizetype>(printer.Size())))
               ? TRUE
               : FALSE;
}

BOOL CReportDocument::Merge(const CReportDocument& other, BOOL overwrite)
{
    // Merging a document into itself would append to the vector being walked and invalidate the
    // loop.
    if (&other == this)
        return FALSE;
    for (const auto& page : other.m_templates)
    {
        auto copy = CloneElement(*page);
        copy->SetDocument(this);
        m_templates.push_back(std::move(copy));
    }
    for (const auto& font : other.m_fonts)
    {
        // The search covers fonts added earlier in this loop too, so of two new fonts with the
        // same name only the first is taken.
        const bool known = std::any_of(m_fonts.begin(), m_fonts.end(),
                                       [&](const auto& own) { return own->m_name == font->m_name; });
        if (!known)
            m_fonts.push_back(std::make_unique<CReportFont>(*font));
    }
    for (auto it = other.m_variables.cbegin(); it != other.m_variables.cend(); ++it)
        if (overwrite || !m_variables.contains(it.key()))
        {
            m_variables.insert(it.key(), it.value());
            // The literal mark follows the value in both directions; a stale mark on an
            // overwritten name would stop ExpandText from unescaping an ordinary value.
            if (other.m_literalVariables.contains(it.key()))
                m_literalVariables.insert(it.key());
            else
                m_literalVariables.remove(it.key());
        }
    Paginate();
    return TRUE;
}

void CReportDocument::SetLiteralVariable(const QString& name, const QString& value)
{
    SetVariable(name, value);
    // SetVariable stores nothing for an empty name or value, so this test keeps marks from
    // existing without a variable.
    if (m_variables.contains(name))
        m_literalVariables.insert(name);
}

void CReportDocument::SetVariable(const QString& name, const QString& value)
{
    if (name.isEmpty())
        return;
    // Dropped before the value is looked at, so removing a variable removes its mark as well.
    m_literalVariables.remove(name);
    if (value.isEmpty())
    {
        m_variables.remove(name);
        return;
    }
    m_variables.insert(name, value);
    // The last dot splits key from row: "Table.Column.7" gives key "Table.Column" and row 7. A
    // name without a dot, or with its only dot in front, has no key and counts no row.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return;
    const int row = ParseLeadingInt(name.mid(dot + 1));
    if (row <= 0)
        return;
    // A new key starts at 0. Setting row 7 and then row 3 leaves 7, so the order of the calls does
    // not matter.
    int& count = m_rowCounts[name.left(dot)];
    count = std::max(count, row);
}

QString CReportDocument::GetVariable(const QString& name) const
{
    // An unknown name gives an empty string, so its reference vanishes from the printed text.
    return m_variables.value(name);
}

int CReportDocument::GetRowCount(const QString& key) const
{
    return m_rowCounts.value(key, 0);
}

QString CReportDocument::ReplaceVariables(const QString& text) const
{
    QString result;
    result.reserve(text.size());
    ForEachVariableReference(
        text, [&result](QChar c) { result += c; }, [this, &result](const QString& name) { result += GetVariable(name); });
    return result;
}

QString CReportDocument::ExpandText(const QString& text) const
{
    // The text between two literal values, with the ordinary values in it, is unescaped as one,
    // as ReplaceVariables and UnescapeText together do; a literal value is put in as it stands.
    QString result;
    // Collects template text and ordinary values until a literal one interrupts, so an escape
    // sequence may start in a value and end in the text after it, but cannot reach across a
    // literal value.
    QString run;
    ForEachVariableReference(
        text, [&run](QChar c) { run += c; },
        [this, &result, &run](const QString& name)
        {
            if (!m_literalVariables.contains(name))
            {
                run += GetVariable(name);
                return;
            }
            result += CReportText::UnescapeText(run) + GetVariable(name);
            run.clear();
        });
    return result + CReportText::UnescapeText(run);
}

// Destroys the previous pages first, so pointers from GetPage must not be kept across this call.
// Templates needing 1 and 3 sheets give four pages with the sub-pages 0, 0, 1 and 2.
void CReportDocument::Paginate()
{
    m_pages.clear();
    for (const auto& page : m_templates)
    {
        const int count = page->GetPhysicalPageCount();
        for (int j = 0; j < count; ++j)
        {
            auto copy = CloneElement(*page);
            copy->SetSubPage(j);
            m_pages.push_back(std::move(copy));
        }
    }
}

BOOL CReportDocument::PrintWithDialog(const QString& documentName, BOOL showDialog,
                                      ReportPrintDialogData* data, BOOL paginate)
{
    if (paginate)
        Paginate();
    if (GetPageCount() < 1)
        return FALSE;
    ReportPrintDialogData own;
    // Declared at this level because the dialog data only points to the printer, which must last
    // until PrintPages returns.
    std::unique_ptr<QPrinter> ownPrinter;
    const bool isOwn = data == nullptr;
    if (isOwn)
    {
        ownPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (const QPrinter* application = CPrinterSettings::GetDefault())
            CPrinterSettings::CopySettings(*application, *ownPrinter);
        own.flags = PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE;
        own.copies = 1;
        own.fromPage = 1;
        own.toPage = GetPageCount();
        own.minPage = 1;
        own.maxPage = GetPageCount();
        own.printer = ownPrinter.get();
        data = &own;
    }
    // Without data from the caller the dialog runs even if showDialog is FALSE.
    if ((showDialog || isOwn) && !RunPrintDialog(documentName, *data))
        return FALSE;
    return PrintPages(documentName, data->printer, data);
}

BOOL CReportDocument::PrintToDefaultPrinter(const QString& documentName, BOOL paginate)
{
    ReportPrintDialogData data;
    data.flags = PD_ALLPAGES | PD_NOSELECTION | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE | PD_USEDEVMODECOPIES;
    if (paginate)
        Paginate();
    if (GetPageCount() < 1)
        return FALSE;
    std::unique_ptr<QPrinter> ownPrinter;
    if (!PrinterForJob(documentName, data, ownPrinter))
        return FALSE;
    return PrintPages(documentName, data.printer, &data);
}

BOOL CReportDocument::PrintPages(const QString& documentName, QPrinter* printer, ReportPrintDialogData* data)
{
    if (!printer || !data)
        return FALSE;
    const int count = GetPageCount();
    int first = 1;
    int last = count;
    // The range counts only when both limits are set; otherwise the whole report prints. With 5
    // pages, 3 to 9 becomes 3 to 5, and 4 to 2 becomes page 2 alone.
    if (data->minPage != 0 && data->maxPage != 0)
    {
        first = data->fromPage == 0 ? 1 : std::min(data->fromPage, count);
        last = data->toPage == 0 ? count : std::min(data->toPage, count);
        if (last < first)
            first = last;
    }
    if (first < 1 || last < first)
        return FALSE;
    printer->setDocName(documentName);
    // The first sheet takes its orientation when the job starts, every later one before it starts.
    printer->setPageOrientation(PageOrientation(m_pages[first - 1].get()));
    QPainter painter;
    if (!painter.begin(printer))
        return FALSE;
    // Registering the painter with a count of 0 tells PrintPage that begin() has already opened
    // the first sheet.
    m_jobPainter = &painter;
    m_jobPages = 0;
    bool ok = true;
    for (int page = first; page <= last && ok; ++page)
        ok = PrintPage(&painter, page - 1, printer, 1.0, TRUE) != FALSE;
    // Has to precede end(), which would otherwise finish the job with the pages drawn so far.
    if (!ok)
        printer->abort();
    painter.end();
    // The painter is a local object, and a later one could have the same address and be mistaken
    // for this job's.
    m_jobPainter = nullptr;
    m_jobPages = 0;
    return ok && printer->printerState() != QPrinter::Error ? TRUE : FALSE;
}

BOOL CReportDocument::PrintPage(QPainter* dc, int index, QPrinter* settings, double scale, BOOL startEndPage)
{
    CReportPage* page = GetPage(index);
    if (!dc || !page || !dc->device())
        return FALSE;
    // Set before newPage(), because a sheet takes its orientation when it starts.
    if (settings)
        settings->setPageOrientation(PageOrientation(page));
    if (startEndPage)
    {
        // A painter not seen before starts a new job, which lets callers use PrintPage without
        // PrintPages.
        if (dc != m_jobPainter)
        {
            m_jobPainter = dc;
            m_jobPages = 0;
        }
        if (m_jobPages > 0)
        {
            // A device without pages, such as an image, has no sheet to start, so drawing
            // continues on the same surface.
            auto* paged = dynamic_cast<QPagedPaintDevice*>(dc->device());
            if (paged && !paged->newPage())
                return FALSE;
        }
        ++m_jobPages;
    }
    // Tenths of a millimetre from the top-left corner of the printable area; the device's default
    // font at its size in points.
    QPaintDevice* device = dc->device();
    dc->save();
    dc->resetTransform();
    // An inch is 254 tenths of a millimetre; at 600 dots per inch one unit becomes 600 / 254,
    // about 2.36 pixels.
    dc->scale(device->logicalDpiX() / 254.0, device->logicalDpiY() / 254.0);
    QFont font = QGuiApplication::font();
    // The pixel size is in the scaled units: 10 points give 10 * 254 / 72 = 35.28, so 35. The
    // lower limit of 1 is there because Qt rejects sizes of 0 or less.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pointSizeF() * 254.0 / 72.0))));
    dc->setFont(font);
    dc->setBackgroundMode(Qt::TransparentMode);
    page->Draw(dc, scale, FALSE, FALSE);
    dc->restore();
    return TRUE;
}

BOOL CReportDocument::SelectFont(QPainter* dc, const QString& fontName, QFont& font, double scale) const
{
    // The first font with the name decides, even when it cannot be made. A negative height is a
    // success too, hence the comparison with 0.
    for (const auto& candidate : m_fonts)
        if (candidate->m_name == fontName)
            return candidate->CreateFont(dc, font, scale) != 0 ? TRUE : FALSE;
    return FALSE;
}
