/*
 * Keeps the program's settings in memory and moves them between typed blocks and an XML file. Load
 * sets the defaults, reads the file and lets one reader function per block overwrite them; Save
 * runs the matching writer functions and replaces the file in one step. Readers and writers must
 * agree on names, words and the meaning of a missing attribute, since some writers leave out
 * values that the reader assumes anyway. A failed save is remembered by path, and Load then keeps
 * the settings in memory instead of going back to the older file.
 */
#include "ProgramSettings.h"

#include "AtomicFile.h"
#include "CodePage.h"
#include "FileNumber.h"
#include "ProgramInfo.h"
#include "RegularFile.h"
#include "TraceLog.h"
#include "WinAppEx.h"
#include "XmlText.h"

#include <QFile>

#include <tinyxml.h>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace
{
const char* const kSettingsFileName = "Mirentol32.cfg";
const char* const kRootElement = "mirentol32-settings";
// Suffix of the copy of a file that was not accepted.
const char* const kRejectedSuffix = ".bad";
// Copies of rejected files kept beside the settings file, at most.
constexpr int kMostRejectedCopies = 99;
// String id of the text shown while no production database is connected.
constexpr int kNoDatabaseTextId = 160;

// Keeps the content of a settings file that was not accepted beside it, "<file>.bad" or the next
// free name: a copy of an earlier rejected file stays, and one with this content is the copy.
bool KeepRejectedFile(const QString& file, const QByteArray& content, QString& copy)
{
    return Platform::KeepInFileOfItsOwn(file + QLatin1String(kRejectedSuffix), content, kMostRejectedCopies, true,
                                        copy);
}

CTraceLogger SettingsLogger()
{
    return CTraceLog::GetInstance()->GetLogger("CProgramSettings", LOG_PARENT);
}

// Log lines are formatted with %s, so the path is needed as bytes in the local encoding.
QByteArray LocalPath(const QString& path)
{
    return QFile::encodeName(path);
}

// ---- reading -------------------------------------------------------------------------------------

// The leading integer of a text: blanks, an optional sign and decimal digits (saturated at the
// limits of int). False when there are no digits.
bool LeadingInt(const char* text, int& value)
{
    // Parsed into a local so that a failure leaves the caller's value alone. Int0 and IntKeep
    // ignore the result and rely on this.
    int parsed = 0;
    if (!LeadingFileInt(text, parsed))
        return false;
    value = parsed;
    return true;
}

// Reads attributes of one element, with a fixed fallback for missing or odd values in each kind of
// getter. It borrows the element, so the document must outlive the reader and the pointers that
// Raw returns.
class AttributeReader
{
public:
    explicit AttributeReader(const TiXmlElement* element) : m_element(element) {}

    const char* Raw(const char* name) const { return m_element->Attribute(name); }

    // The value; empty when missing.
    QString Text(const char* name) const
    {
        return Platform::XmlAttributeText(m_element, name);
    }
    // The leading integer; 0 when missing or without digits.
    int Int0(const char* name) const
    {
        int value = 0;
        LeadingInt(Raw(name), value);
        return value;
    }
    // The leading integer; missing or without digits leaves the member as it was.
    void IntKeep(const char* name, int& member) const { LeadingInt(Raw(name), member); }
    // True only for "true" in any letter case.
    bool OnIfTrue(const char* name) const { return Is(name, "true"); }
    // False only for "false" in any letter case.
    bool OffIfFalse(const char* name) const { return !Is(name, "false"); }
    // A missing attribute matches no word. That makes OnIfTrue false and OffIfFalse true for it,
    // and a value such as "1" has the same effect.
    bool Is(const char* name, const char* word) const
    {
        const char* value = Raw(name);
        return value && qstricmp(value, word) == 0;
    }
    // A missing or unknown word gives LEFT here and BOTTOM in YAlign; AttributeWriter falls back
    // to the same words for unknown codes.
    int XAlign(const char* name) const
    {
        return Is(name, "CENTER")  ? SETTINGS_ALIGN_CENTER
               : Is(name, "RIGHT") ? SETTINGS_ALIGN_RIGHT
                                   : SETTINGS_ALIGN_LEFT;
    }
    int YAlign(const char* name) const
    {
        return Is(name, "CENTER") ? SETTINGS_ALIGN_CENTER
               : Is(name, "TOP")  ? SETTINGS_ALIGN_TOP
                                  : SETTINGS_ALIGN_BOTTOM;
    }
    // Laser width: the leading integer; missing, empty or outside 1 to 100 gives 8.
    int LaserWidth(const char* name) const
    {
        // "12" gives 12, while "0" and "101" are out of range and give 8.
        int value = 0;
        return LeadingInt(Raw(name), value) && value >= 1 && value <= 100 ? value : 8;
    }

private:
    const TiXmlElement* m_element;
};

// The offsets, alignments and sizes that the output blocks share.
template <class Block> void ReadPlacement(const AttributeReader& in, Block& block)
{
    // Int0 overwrites the member, so an attribute missing from an existing block gives 0 and not
    // the block's default. Defaults survive only when the whole block is missing.
    block.XOffset = in.Int0("xoffset");
    block.YOffset = in.Int0("yoffset");
    block.XAlign = in.XAlign("xalign");
    block.YAlign = in.YAlign("yalign");
    block.XSize = in.Int0("xsize");
    block.YSize = in.Int0("ysize");
}

void ReadGeneral(const TiXmlElement* element, TqsGeneralSettings& s)
{
    const AttributeReader in(element);
    s.Language = in.Text("language");
    s.DbConnection = in.Text("dbconnection");
    in.IntKeep("defaultscaleprinter", s.DefaultScalePrinter);
    s.EditMinMax = in.OnIfTrue("editminmax");
    // A missing or empty attribute leaves the default. Anything else must be 1 to 6: "3" gives 3,
    // while "9" and a text without digits give 6.
    const char* minPavk = in.Raw("minpavklength");
    if (minPavk && *minPavk)
    {
        int value = 0;
        LeadingInt(minPavk, value);
        s.MinPavkLength = value < 1 || value > 6 ? 6 : value;
    }
    in.IntKeep("autologon", s.AutoLogon);
    // Values outside 0 to 3 all collapse into -1, whether they came from the file or were there
    // before.
    if (s.AutoLogon < 0 || s.AutoLogon > 3)
        s.AutoLogon = -1;
    s.AutoSelectResultScale = in.OffIfFalse("autoselectresultscale");
    s.EnableResetLinearization = in.OnIfTrue("enableresetlinearization");
    s.ConvertUnitLabels = in.OnIfTrue("convertunitlabels");
    s.AutoCompleteDbLoading = in.OffIfFalse("autocompletedbloading");
    s.EnableDatabaseNavigation = in.OnIfTrue("enabledatabasenavigation");
}

void ReadLaser(const AttributeReader& in, LaserRendererSettings& s)
{
    ReadPlacement(in, s);
    s.LaserWidth = in.LaserWidth("laserwidth");
}

void ReadFoba(const TiXmlElement* element, FobaRendererSettings& s)
{
    const AttributeReader in(element);
    ReadLaser(in, s);
    s.HideModule = in.OffIfFalse("hidemodule");
}

void ReadGdi(const TiXmlElement* element, GdiRendererSettings& s)
{
    const AttributeReader in(element);
    s.XOffset = in.Int0("xoffset");
    s.YOffset = in.Int0("yoffset");
}

void ReadEps(const TiXmlElement* element, EpsRendererSettings& s)
{
    const AttributeReader in(element);
    ReadPlacement(in, s);
    s.FileName = in.Text("filename");
    s.AlwaysShowSaveDialog = in.OnIfTrue("alwaysshowsavedialog");
}

void ReadHpgl(const TiXmlElement* element, HpglRendererSettings& s)
{
    const AttributeReader in(element);
    ReadPlacement(in, s);
    s.PenWidth = in.Int0("penwidth");
    s.EmulateThickPen = in.Is("emulatethickpen", "YES");
    // The serial port numbers keep their defaults when missing and are then checked, so a value
    // that is present but out of range is replaced too.
    in.IntKeep("baud", s.Baud);
    if (s.Baud < 100)
        s.Baud = 9600;
    in.IntKeep("parity", s.Parity);
    in.IntKeep("databits", s.DataBits);
    if (s.DataBits < 1 || s.DataBits > 10)
        s.DataBits = 8;
    in.IntKeep("stopbits", s.StopBits);
    s.ComPort = in.Int0("comport");
    in.IntKeep("maxdatablocksize", s.MaxDataBlockSize);
    if (s.MaxDataBlockSize < 16)
        s.MaxDataBlockSize = 128;
    in.IntKeep("datablockdelay", s.DataBlockDelay);
    // Only the upper end is limited. A number too large for int saturates in LeadingInt and ends
    // up as 120000 here.
    if (s.DataBlockDelay > 120000)
        s.DataBlockDelay = 120000;
    s.ExtraInitCommands = in.Text("extrainitcommands");

    for (const TiXmlElement* pen = element->FirstChildElement("pen"); pen;
         pen = pen->NextSiblingElement("pen"))
    {
        const AttributeReader p(pen);
        // A missing or unreadable index reads as 0, so such a pen is skipped together with those
        // below 1.
        const int index = p.Int0("penidx");
        if (index > 0)
            s.PenColors.insert(index, ParseSettingsColor(p.Text("color")));
    }
    for (const TiXmlElement* sub = element->FirstChildElement("charsubstitution"); sub;
         sub = sub->NextSiblingElement("charsubstitution"))
    {
        const AttributeReader c(sub);
        // An entry without an original has nothing to replace and is dropped; an empty
        // substitution is accepted.
        const QString original = c.Text("original");
        if (!original.isEmpty())
            s.CharSubstitutions.insert(original, c.Text("substitution"));
    }
}

void ReadMarkus(const TiXmlElement* element, MarkusRendererSettings& s)
{
    const AttributeReader in(element);
    ReadLaser(in, s);
    s.LaserAddress = in.Text("laseraddress");
    s.TemplatePath = in.Text("templatepath");
    s.SavePath = in.Text("savepath");
    s.LoadPath = in.Text("loadpath");
    s.DeleteFileAfterJob = in.OffIfFalse("deletefileafterjob");
    s.HideModule = in.OffIfFalse("hidemodule");
}

// ---- writing -------------------------------------------------------------------------------------

class AttributeWriter
{
public:
    // Borrows the element as AttributeReader does. Each method here must write what the matching
    // getter reads back as the same value.
    explicit AttributeWriter(TiXmlElement* element) : m_element(element) {}

    void Text(const char* name, const QString& value)
    {
        // Load hands the parser UTF-8, so texts are stored in it as well.
        m_element->SetAttribute(name, value.toUtf8().constData());
    }
    void Word(const char* name, const char* value) { m_element->SetAttribute(name, value); }
    void Int(const char* name, int value)
    {
        m_element->SetAttribute(name, QByteArray::number(value).constData());
    }
    void TrueFalse(const char* name, bool value) { Word(name, value ? "TRUE" : "FALSE"); }
    // Leaves the attribute out when false, so it may only be paired with OnIfTrue, which reads a
    // missing attribute as false.
    void TrueIfSet(const char* name, bool value)
    {
        if (value)
            Word(name, "TRUE");
    }
    // Leaves the attribute out when true and therefore belongs with OffIfFalse, which reads a
    // missing attribute as true.
    void FalseIfClear(const char* name, bool value)
    {
        if (!value)
            Word(name, "FALSE");
    }
    void XAlign(const char* name, int code)
    {
        Word(name, code == SETTINGS_ALIGN_RIGHT    ? "RIGHT"
                   : code == SETTINGS_ALIGN_CENTER ? "CENTER"
                                                   : "LEFT");
    }
    void YAlign(const char* name, int code)
    {
        Word(name, code == SETTINGS_ALIGN_TOP ? "TOP" : code == SETTINGS_ALIGN_CENTER ? "CENTER" : "BOTTOM");
    }

private:
    TiXmlElement* m_element;
};

// Writes all six values even when they are 0 or the fallback, so the file shows every placement
// attribute that can be edited.
template <class Block> void WritePlacement(AttributeWriter& out, const Block& block)
{
    out.Int("xoffset", block.XOffset);
    out.Int("yoffset", block.YOffset);
    out.XAlign("xalign", block.XAlign);
    out.YAlign("yalign", block.YAlign);
    out.Int("xsize", block.XSize);
    out.Int("ysize", block.YSize);
}

void WriteGeneral(TiXmlElement* element, const TqsGeneralSettings& s)
{
    AttributeWriter out(element);
    // A language nobody chose stays unwritten, so that the bench keeps following the user's.
    if (!s.Language.isEmpty())
        out.Text("language", s.Language);
    out.Text("dbconnection", s.DbConnection);
    out.Int("defaultscaleprinter", s.DefaultScalePrinter);
    out.TrueIfSet("editminmax", s.EditMinMax);
    out.Int("autologon", s.AutoLogon);
    out.TrueFalse("autoselectresultscale", s.AutoSelectResultScale);
    out.TrueIfSet("enableresetlinearization", s.EnableResetLinearization);
    out.TrueIfSet("convertunitlabels", s.ConvertUnitLabels);
    out.TrueFalse("autocompletedbloading", s.AutoCompleteDbLoading);
    out.TrueIfSet("enabledatabasenavigation", s.EnableDatabaseNavigation);
}

void WriteLaser(AttributeWriter& out, const LaserRendererSettings& s)
{
    WritePlacement(out, s);
    out.Int("laserwidth", s.LaserWidth);
}

void WriteFoba(TiXmlElement* element, const FobaRendererSettings& s)
{
    AttributeWriter out(element);
    WriteLaser(out, s);
    out.FalseIfClear("hidemodule", s.HideModule);
}

void WriteGdi(TiXmlElement* element, const GdiRendererSettings& s)
{
    AttributeWriter out(element);
    out.Int("xoffset", s.XOffset);
    out.Int("yoffset", s.YOffset);
}

void WriteEps(TiXmlElement* element, const EpsRendererSettings& s)
{
    AttributeWriter out(element);
    WritePlacement(out, s);
    out.Text("filename", s.FileName);
    out.TrueFalse("alwaysshowsavedialog", s.AlwaysShowSaveDialog);
}

void WriteHpgl(TiXmlElement* element, const HpglRendererSettings& s)
{
    AttributeWriter out(element);
    WritePlacement(out, s);
    out.Int("penwidth", s.PenWidth);
    // The reader compares this attribute with "YES" and not with "true", so TrueFalse would not be
    // read back as set.
    out.Word("emulatethickpen", s.EmulateThickPen ? "YES" : "NO");
    out.Int("baud", s.Baud);
    out.Int("parity", s.Parity);
    out.Int("databits", s.DataBits);
    out.Int("stopbits", s.StopBits);
    out.Int("comport", s.ComPort);
    out.Int("maxdatablocksize", s.MaxDataBlockSize);
    out.Int("datablockdelay", s.DataBlockDelay);
    out.Text("extrainitcommands", s.ExtraInitCommands);

    for (auto it = s.PenColors.cbegin(); it != s.PenColors.cend(); ++it)
    {
        TiXmlElement pen("pen");
        AttributeWriter p(&pen);
        p.Int("penidx", it.key());
        // Room for "#rrggbb" and the terminating zero. A COLORREF holds red in its lowest byte, so
        // 0x0000FF is written as "#ff0000".
        char color[8];
        std::snprintf(color, sizeof color, "#%02x%02x%02x", GetRValue(it.value()), GetGValue(it.value()),
                      GetBValue(it.value()));
        p.Word("color", color);
        // TinyXML inserts a copy of the element, so its attributes must be complete by now and the
        // local may go out of scope.
        element->InsertEndChild(pen);
    }
    for (auto it = s.CharSubstitutions.cbegin(); it != s.CharSubstitutions.cend(); ++it)
    {
        TiXmlElement sub("charsubstitution");
        AttributeWriter c(&sub);
        c.Text("original", it.key());
        c.Text("substitution", it.value());
        element->InsertEndChild(sub);
    }
}

void WriteMarkus(TiXmlElement* element, const MarkusRendererSettings& s)
{
    AttributeWriter out(element);
    WriteLaser(out, s);
    out.Text("laseraddress", s.LaserAddress);
    out.Text("templatepath", s.TemplatePath);
    out.Text("savepath", s.SavePath);
    out.Text("loadpath", s.LoadPath);
    out.TrueFalse("deletefileafterjob", s.DeleteFileAfterJob);
    out.FalseIfClear("hidemodule", s.HideModule);
}

// A block is read from the root's first child element of its name; without one it keeps its defaults.
template <class Block>
void ReadBlock(const TiXmlElement* root, const char* name, void (*read)(const TiXmlElement*, Block&),
               Block& block)
{
    if (const TiXmlElement* element = root->FirstChildElement(name))
        read(element, block);
}

template <class Block>
void WriteBlock(TiXmlElement& root, const char* name, void (*write)(TiXmlElement*, const Block&),
                const Block& block)
{
    TiXmlElement element(name);
    // The block is filled before it is inserted, because InsertEndChild copies it and later
    // changes would not reach the root.
    write(&element, block);
    root.InsertEndChild(element);
}
} // namespace

// Gives the object usable settings even if Load is never called.
CProgramSettings::CProgramSettings()
{
    SetDefaults();
}

CProgramSettings::~CProgramSettings() = default;

QString CProgramSettings::DefaultPath()
{
    return GetAppFolder() + QLatin1String(kSettingsFileName);
}

QString CProgramSettings::UserLanguage()
{
    // Every language other than German is served in English.
    return Platform::UserLanguageName() == QLatin1String("german") ? QStringLiteral("de") : QStringLiteral("en");
}

void CProgramSettings::SetDefaults()
{
    // No language is chosen by default: the program follows the user's (UserLanguage) until the
    // settings page chooses one, and a save of the defaults writes none.
    m_general = TqsGeneralSettings();
    // Empty while the application has no resources yet; Load applies the defaults again later.
    m_general.DbConnection = GetAppString(kNoDatabaseTextId);
    // Assigning fresh blocks also empties the pen colours and character substitutions, so entries
    // of an earlier load cannot mix with those of the next file.
    m_fobaRenderer = FobaRendererSettings();
    m_gdiRenderer = GdiRendererSettings();
    m_epsRenderer = EpsRendererSettings();
    m_hpglRenderer = HpglRendererSettings();
    m_markusRenderer = MarkusRendererSettings();
}

// True means that the file was read, or that the settings in memory are newer than it and were
// kept. False means that the defaults are in use. A missing block does not count as a failure.
bool CProgramSettings::Load(const QString& path)
{
    const QString file = path.isEmpty() ? DefaultPath() : path;
    // Must come before SetDefaults, which would throw away the settings that the failed save could
    // not store.
    if (IsNewerThanFile(file))
    {
        SettingsLogger().Info("%s[%d] Settings file '%s' not read: it lacks the settings in use, which it could not take",
                              TRACE_FILE, __LINE__, LocalPath(file).constData());
        return true;
    }
    // Set before the file is opened, so that each failure below leaves a full set of defaults and
    // missing blocks have values to keep.
    SetDefaults();

    QByteArray content;
    QString why;
    if (!Platform::ReadWholeRegularFile(file, Platform::MaxSettingsFileBytes, content, &why))
    {
        // Normal on a first start: the defaults serve.
        SettingsLogger().Info("%s[%d] Settings file '%s' not read (%s): defaults in use", TRACE_FILE,
                              __LINE__, LocalPath(file).constData(), why.toLocal8Bit().constData());
        return false;
    }
    // Files of older installations may be in the Windows Western code page.
    const QByteArray text = Platform::LegacyTextToUtf8(content);

    TiXmlDocument doc;
    Platform::ParseXmlText(doc, text, &why);
    // A document that failed to parse is treated like one without the expected root, even if part
    // of it was built.
    const TiXmlElement* root = doc.Error() ? nullptr : doc.FirstChildElement(kRootElement);
    if (!root)
    {
        const QByteArray problem = doc.Error() ? why.toUtf8()
                                               : QByteArray("has no root element '") + kRootElement + "'";
        // The next save replaces the file: keep what it held for the service engineer.
        QString copy;
        // The copy gets the bytes as they were read, not the text converted to UTF-8, so it
        // matches the rejected file exactly.
        const bool kept = KeepRejectedFile(file, content, copy);
        SettingsLogger().Error("%s[%d] Settings file '%s' %s: defaults in use, its content %s '%s'",
                               TRACE_FILE, __LINE__, LocalPath(file).constData(), problem.constData(),
                               kept ? "kept in" : "could not be copied to", LocalPath(copy).constData());
        return false;
    }

    ReadBlock(root, "tqs", ReadGeneral, m_general);
    ReadBlock(root, "fobarenderer", ReadFoba, m_fobaRenderer);
    ReadBlock(root, "gdirenderer", ReadGdi, m_gdiRenderer);
    ReadBlock(root, "epsrenderer", ReadEps, m_epsRenderer);
    ReadBlock(root, "hpglrenderer", ReadHpgl, m_hpglRenderer);
    ReadBlock(root, "markusrenderer", ReadMarkus, m_markusRenderer);
    return true;
}

// Writes all blocks into a new document, so elements or attributes of the old file that the
// writers don't know are not carried over.
bool CProgramSettings::Save(const QString& path)
{
    const QString file = path.isEmpty() ? DefaultPath() : path;

    TiXmlDocument doc;
    TiXmlElement root(kRootElement);
    WriteBlock(root, "tqs", WriteGeneral, m_general);
    WriteBlock(root, "fobarenderer", WriteFoba, m_fobaRenderer);
    WriteBlock(root, "gdirenderer", WriteGdi, m_gdiRenderer);
    WriteBlock(root, "epsrenderer", WriteEps, m_epsRenderer);
    WriteBlock(root, "hpglrenderer", WriteHpgl, m_hpglRenderer);
    WriteBlock(root, "markusrenderer", WriteMarkus, m_markusRenderer);
    doc.InsertEndChild(root);

    TiXmlPrinter printer;
    doc.Accept(&printer);

    // Temporary file and rename: a failed or interrupted save leaves the old file as it was.
    QString error;
    const bool saved = Platform::WriteFileAtomically(
        file, QByteArray(printer.CStr(), static_cast<qsizetype>(printer.Size())), &error);
    if (!saved)
    {
        SettingsLogger().Error("%s[%d] Settings file '%s' not saved: %s", TRACE_FILE, __LINE__,
                               LocalPath(file).constData(), error.toLocal8Bit().constData());
        // Marks the settings in memory as newer than this file, which stops a later Load of the
        // same path from replacing them.
        m_unsavedFile = file;
    }
    else if (IsNewerThanFile(file))
    {
        // Cleared only when the marked file itself was saved. If saving to A fails and saving to B
        // works, A stays marked until a save to A succeeds.
        m_unsavedFile.clear();
    }
    return saved;
}

bool CProgramSettings::IsNewerThanFile(const QString& path) const
{
    // An empty path stands for the default one, as in Load and Save. Paths are compared as text,
    // so two spellings of one file count as different.
    return !m_unsavedFile.isEmpty() && m_unsavedFile == (path.isEmpty() ? DefaultPath() : path);
}

namespace
{
// The digits of a colour text: leading '#' and blanks and trailing white space removed, lower case.
QString SettingsColorDigits(const QString& text)
{
    // Only '#' and plain spaces are removed in front, but all kinds of white space at the end: "#
    // FF8000 " becomes "ff8000".
    qsizetype begin = 0;
    while (begin < text.size() && (text[begin] == QLatin1Char('#') || text[begin] == QLatin1Char(' ')))
        ++begin;
    qsizetype end = text.size();
    while (end > begin && text[end - 1].isSpace())
        --end;
    return text.mid(begin, end - begin).toLower();
}
} // namespace

// Strict check for input: exactly six hex digits once the text is trimmed, in either letter case
// because the digits are already lowered. ParseSettingsColor is more lenient, so a caller that
// must reject bad text has to ask here first.
bool IsSettingsColor(const QString& text)
{
    const QString hex = SettingsColorDigits(text);
    return hex.size() == 6 && std::all_of(hex.cbegin(), hex.cend(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
           });
}

// Reads red, green and blue as pairs and puts red into the lowest byte: "#FF8000" gives 255 + 128
// * 256 = 33023, which is 0x0080FF. A text without exactly six characters after trimming gives 0,
// which is black.
COLORREF ParseSettingsColor(const QString& text)
{
    const QString hex = SettingsColorDigits(text);
    if (hex.size() != 6)
        return 0;
    const auto digit = [](QChar c) -> int
    {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return u - u'0';
        if (u >= u'a' && u <= u'f')
            return u - u'a' + 10;
        // A character that is no hex digit counts as 0, so "#zz0010" gives just the blue part, 16
        // * 65536.
        return 0;
    };
    // Indexes up to 5 are read, which the size check above makes valid.
    const auto pair = [&](int i) { return digit(hex[i]) * 16 + digit(hex[i + 1]); };
    return static_cast<COLORREF>(pair(0) + pair(2) * 256 + pair(4) * 65536);
}
