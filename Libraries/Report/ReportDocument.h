// A report definition loaded for printing, with its named text variables.
//
// Calling order of a print: LoadFromFile (or LoadFromResource), SetVariable for every value, then
// PrintWithDialog or PrintToDefaultPrinter with the paginate flag set. Loading clears the
// variables; pagination reads the row counts that the numbered variables ("Table.Column.7") leave.
//
// Printing goes to a QPrinter: the print dialog is asked through the prompt interface (tests and the
// unattended run answer it); a printer set to PDF output writes a PDF file. Each page is
// drawn on a painter in tenths of a millimetre from the top-left corner of the printable area, with
// the paper orientation set before the page.
#pragma once

#include "ReportFont.h"
#include "ReportPage.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class QFont;
class QPainter;
class QPrinter;
class TiXmlElement;

namespace Platform
{
class CModuleResources;
}

// Flags of the print dialog data.
constexpr DWORD PD_ALLPAGES = 0x00000000;
constexpr DWORD PD_NOSELECTION = 0x00000004;
constexpr DWORD PD_NOPAGENUMS = 0x00000008;
// The dialog chooses the printer for later prints and prints nothing itself.
constexpr DWORD PD_PRINTSETUP = 0x00000040;
constexpr DWORD PD_RETURNDC = 0x00000100;
constexpr DWORD PD_USEDEVMODECOPIES = 0x00040000;
constexpr DWORD PD_USEDEVMODECOPIESANDCOLLATE = 0x00040000;
constexpr DWORD PD_HIDEPRINTTOFILE = 0x00100000;

// What the print dialog is given and gives back: the page range and the printer with its settings.
struct ReportPrintDialogData
{
    DWORD flags = 0;
    int copies = 1;
    int fromPage = 0;
    int toPage = 0;
    int minPage = 0;
    int maxPage = 0;
    // The printer and its settings; the dialog may change them. Not owned.
    QPrinter* printer = nullptr;
};

class CReportDocument
{
public:
    CReportDocument();
    ~CReportDocument();
    CReportDocument(const CReportDocument&) = delete;
    CReportDocument& operator=(const CReportDocument&) = delete;

    // Reads a definition file; on failure the document keeps what it had. Files in the Windows
    // code page are read as such.
    BOOL LoadFromFile(const QString& path);
    // Reads a definition from a numbered data resource of the resource module; the definition
    // folder becomes the folder given, or the program's folder.
    BOOL LoadFromResource(int resourceId, const QString& folder);
    // Writes the definition (pages, then fonts) to a file, atomically.
    BOOL Save(const QString& path) const;
    // Reads a "report" element: replaces everything the document holds.
    BOOL Parse(const TiXmlElement* report);
    // Appends another document's pages, the fonts whose names are new, and its variables (all of
    // them with overwrite, else only new names); then paginates.
    BOOL Merge(const CReportDocument& other, BOOL overwrite);

    // An empty name is ignored; an empty value removes the variable. A name "key.n" with n > 0
    // raises the row count of the key to n (row counts are never lowered).
    void SetVariable(const QString& name, const QString& value);
    // The same for a value that prints as it stands (ExpandText): a text typed by a person, whose
    // backslashes are its own characters, not escape sequences. SetVariable makes it an ordinary
    // variable again.
    void SetLiteralVariable(const QString& name, const QString& value);
    QString GetVariable(const QString& name) const;
    int GetRowCount(const QString& key) const;
    // Replaces every "$name" (name characters: letters, digits, "_" and ".") by the variable's
    // value; "$$" gives "$", a "$" at the end is dropped. Values are not scanned again.
    QString ReplaceVariables(const QString& text) const;
    // The text as a text element prints it: ReplaceVariables, then the escape sequences turned into
    // characters (CReportText::UnescapeText), those of the values too; only the values of literal
    // variables stand as they are, whatever characters they hold.
    QString ExpandText(const QString& text) const;

    // Rebuilds the printable pages: each template as often as its multipage tables need.
    void Paginate();
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CReportPage* GetPage(int index) const;
    int GetTemplateCount() const { return static_cast<int>(m_templates.size()); }
    CReportPage* GetTemplate(int index) const;
    // Appends a page to the definition, after its others (the next pagination prints it); the
    // page belongs to this document from then on.
    CReportPage* AddTemplate(std::unique_ptr<CReportPage> page);
    int GetFontCount() const { return static_cast<int>(m_fonts.size()); }
    const CReportFont* GetFont(int index) const;

    // Prints after the print dialog (shown when asked or when the caller gives no data). FALSE
    // without printable pages, when the dialog is cancelled or when printing fails.
    BOOL PrintWithDialog(const QString& documentName, BOOL showDialog, ReportPrintDialogData* data,
                         BOOL paginate);
    // Prints on the application's printer (CPrinterSettings); without one the print dialog is
    // shown instead.
    BOOL PrintToDefaultPrinter(const QString& documentName, BOOL paginate);
    // One print job over the data's page range. FALSE when the job cannot start or a page fails.
    BOOL PrintPages(const QString& documentName, QPrinter* printer, ReportPrintDialogData* data);
    // Prints one printable page: with printer settings their orientation becomes the page's; with
    // the flag, a new sheet is started unless this is the painter's first page.
    BOOL PrintPage(QPainter* dc, int index, QPrinter* settings, double scale, BOOL startEndPage);
    // The first font of that name (case-sensitive), made for drawing; FALSE when there is none or
    // it has no size, and the painter's font is used.
    BOOL SelectFont(QPainter* dc, const QString& fontName, QFont& font, double scale) const;

    void Clear();
    // Folder of the definition, with its trailing separator (or empty): pictures are looked up in it.
    const QString& GetDefinitionFolder() const { return m_definitionFolder; }
    // Where resources (definitions by id, pictures by "$name") are looked up: by default the
    // program's own module.
    void SetResourceModule(const Platform::CModuleResources* module) { m_resources = module; }
    const Platform::CModuleResources& GetResourceModule() const;
    // The program's own module.
    static const Platform::CModuleResources& ProgramResources();

private:
    std::vector<std::unique_ptr<CReportFont>> m_fonts;
    QHash<QString, QString> m_variables;
    // The names of the variables whose values print as they stand.
    QSet<QString> m_literalVariables;
    QHash<QString, int> m_rowCounts;
    std::vector<std::unique_ptr<CReportPage>> m_pages;
    std::vector<std::unique_ptr<CReportPage>> m_templates;
    QString m_definitionFolder;
    const Platform::CModuleResources* m_resources = nullptr;
    // The painter of the print job and how many pages it has printed.
    const QPainter* m_jobPainter = nullptr;
    int m_jobPages = 0;
};
