/*
 * Writes a dialog description as an extended Win32 dialog template in memory, reads such a
 * template back and builds Qt controls from it. The description lives in the header fields and
 * m_items, filled by the Add... helpers or from XML. BuildTemplate turns it into bytes, and
 * creation works from those bytes, so later changes to the fields do not reach a built template. A
 * modeless dialog is created at once by CreateIndirect, while InitModalIndirect stores a modal one
 * for DoModal to create. While a template is built, building again and loading XML are refused
 * until FreeTemplate is called.
 */
#include "DynamicDialog.h"

#include "DialogTemplate.h"
#include "OwnerWindow.h"
#include "WinStyles.h"
#include "XmlText.h"

#include <QAbstractButton>
#include <QPushButton>

#include <tinyxml.h>

#include <cstring>

namespace
{
// Either bit means that font fields follow the title. GetTemplateSize, BuildTemplate and
// ParseTemplate must test the same mask, or the items would be looked for at the wrong offset.
constexpr uint32_t kFontStyles = WinStyle::DS_SETFONT | WinStyle::DS_FIXEDSYS;

// The classes that a template writes as ordinals 0x0080 to 0x0085, in that order.
const char* const kStandardClasses[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};

// The match is case-sensitive: "STATIC" is index 2 and gives 0x0082, while "Static" gives 0 and is
// then written as text.
int StandardClassOrdinal(const QString& name)
{
    for (int i = 0; i < 6; ++i)
        if (name == QLatin1String(kStandardClasses[i]))
            return 0x0080 + i;
    return 0;
}

// Rounds a non-negative value up to a multiple: AlignUp(30, 4) is 33 / 4 * 4 = 32, and 32 stays
// 32.
int AlignUp(int value, int alignment) { return (value + alignment - 1) / alignment * alignment; }

// Writes little-endian fields into a zero-filled block.
class CTemplateWriter
{
public:
    // Keeps a reference, so the block must outlive the writer and already have its full size.
    explicit CTemplateWriter(QByteArray& block) : m_block(block) {}
    // Moves the offset without writing; padding bytes keep the zeros that the block was filled
    // with.
    void Align(int alignment) { m_offset = AlignUp(m_offset, alignment); }
    void Word(uint16_t v)
    {
        Put(v & 0xFF);
        Put(v >> 8);
    }
    void Dword(uint32_t v)
    {
        Word(static_cast<uint16_t>(v & 0xFFFF));
        Word(static_cast<uint16_t>(v >> 16));
    }
    void Byte(uint8_t v) { Put(v); }
    void Text(const QString& text)
    {
        for (QChar c : text)
            Word(c.unicode());
        Word(0);
    }
    int Offset() const { return m_offset; }

private:
    void Put(int v) { m_block[m_offset++] = static_cast<char>(v); }
    QByteArray& m_block;
    int m_offset = 0;
};

// Reads the fields back, refusing to run past the end.
class CTemplateReader
{
public:
    explicit CTemplateReader(const QByteArray& block) : m_block(block) {}
    // Once a read fails this stays false, so a caller can read a run of fields and check once at
    // the end.
    bool Ok() const { return m_ok; }
    void Align(int alignment) { m_offset = AlignUp(m_offset, alignment); }
    uint16_t Word()
    {
        if (m_offset + 2 > m_block.size())
        {
            m_ok = false;
            return 0;
        }
        const auto* p = reinterpret_cast<const uint8_t*>(m_block.constData()) + m_offset;
        m_offset += 2;
        return static_cast<uint16_t>(p[0] | (p[1] << 8));
    }
    uint32_t Dword()
    {
        // Two statements fix the order of the reads; within one expression the high word could be
        // read first.
        const uint32_t low = Word();
        return low | (static_cast<uint32_t>(Word()) << 16);
    }
    uint8_t Byte()
    {
        if (m_offset + 1 > m_block.size())
        {
            m_ok = false;
            return 0;
        }
        return static_cast<uint8_t>(m_block[m_offset++]);
    }
    QString Text()
    {
        QString text;
        while (m_ok)
        {
            const uint16_t c = Word();
            if (c == 0)
                break;
            text += QChar(c);
        }
        return text;
    }
    // A class field: a zero word, an ordinal pair or a text.
    QString ClassName(bool item)
    {
        const uint16_t first = Word();
        if (first == 0)
            return QString();
        if (first == 0xFFFF)
        {
            const uint16_t ordinal = Word();
            // Names exist for control classes alone: 0x0082 in an item gives "STATIC", while an
            // ordinal in the header or outside the range becomes text such as "#32770".
            if (item && ordinal >= 0x0080 && ordinal <= 0x0085)
                return QLatin1String(kStandardClasses[ordinal - 0x0080]);
            return QStringLiteral("#%1").arg(ordinal);
        }
        // The word read first was already the text's first character, so it goes back in front of
        // the rest.
        return QString(QChar(first)) + Text();
    }

private:
    const QByteArray& m_block;
    int m_offset = 0;
    bool m_ok = true;
};

// Like the C library's atoi: optional sign and decimal digits, stopping at the first other
// character (so hexadecimal reads as 0); wraps instead of overflowing.
uint32_t ReadInt(const TiXmlElement* element, const char* name)
{
    const char* text = element->Attribute(name);
    if (!text)
        return 0;
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v')
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value * 10u + static_cast<uint32_t>(*text - '0');
    // Unsigned subtraction gives the two's complement: "-5" becomes 0xFFFFFFFB, which a cast to
    // int16_t turns back into -5.
    return negative ? 0u - value : value;
}

QString ReadText(const TiXmlElement* element, const char* name)
{
    return Platform::XmlAttributeText(element, name);
}
} // namespace

CDynamicDialog::CDynamicDialog(QWidget* parent) : QDialog(parent), m_pParent(parent) {}

CDynamicDialog::~CDynamicDialog()
{
    Reset();
    FreeTemplate();
}

void CDynamicDialog::Reset()
{
    m_dwStyle = m_dwExStyle = 0;
    m_x = m_y = m_cx = m_cy = 0;
    m_dwHelpId = m_dwMenuId = 0;
    m_wPointSize = m_wWeight = 0;
    m_bItalic = m_bCharSet = 0;
    m_strClass.clear();
    m_strTitle.clear();
    m_strTypeface.clear();
    m_items.clear();
}

// Must follow BuildTemplate's writes field by field, as the block is allocated with this size. The
// 30 is 26 bytes of fixed fields plus the menu and class words. With the title "Hi", no class and
// no font the header takes 30 + 6 = 36 bytes; one BUTTON titled "OK" adds 28 + 8, giving 72.
int CDynamicDialog::GetTemplateSize() const
{
    int size = m_strClass.isEmpty() ? 30 : 30 + 2 * static_cast<int>(m_strClass.size());
    size = AlignUp(size, 2) + 2 * static_cast<int>(m_strTitle.size()) + 2;
    if (m_dwStyle & kFontStyles)
        size += 2 * static_cast<int>(m_strTypeface.size()) + 8;
    for (const DynamicDialogItem& item : m_items)
    {
        size = AlignUp(size, 4);
        // An item has 24 bytes of fixed fields, then 4 for an ordinal pair or the class text with
        // its terminator. The 4 added below is the title's terminator and the creation data size.
        size += StandardClassOrdinal(item.className) ? 28 : 26 + 2 * static_cast<int>(item.className.size());
        size = AlignUp(size, 2) + 2 * static_cast<int>(item.title.size()) + 4;
    }
    return size;
}

const uint8_t* CDynamicDialog::BuildTemplate()
{
    if (!m_hTemplate.isEmpty())
        return nullptr;
    QByteArray block(GetTemplateSize(), '\0');
    CTemplateWriter w(block);
    // Version 1 and the 0xFFFF signature mark the extended format; ParseTemplate rejects a block
    // without them.
    w.Word(1);
    w.Word(0xFFFF);
    w.Dword(m_dwHelpId);
    w.Dword(m_dwExStyle);
    w.Dword(m_dwStyle);
    w.Word(static_cast<uint16_t>(m_items.size()));
    for (int16_t v : {m_x, m_y, m_cx, m_cy})
        w.Word(static_cast<uint16_t>(v));
    w.Word(0); // no menu
    w.Align(2);
    if (m_strClass.isEmpty())
        w.Word(0);
    else
        w.Text(m_strClass);
    w.Align(2);
    w.Text(m_strTitle);
    if (m_dwStyle & kFontStyles)
    {
        w.Word(m_wPointSize);
        w.Word(m_wWeight);
        w.Byte(m_bItalic);
        w.Byte(m_bCharSet);
        w.Align(2);
        w.Text(m_strTypeface);
    }
    for (const DynamicDialogItem& item : m_items)
    {
        w.Align(4);
        w.Dword(item.helpId);
        w.Dword(item.exStyle);
        w.Dword(item.style);
        for (int16_t v : {item.x, item.y, item.cx, item.cy})
            w.Word(static_cast<uint16_t>(v));
        w.Dword(item.id);
        if (const int ordinal = StandardClassOrdinal(item.className))
        {
            w.Word(0xFFFF);
            w.Word(static_cast<uint16_t>(ordinal));
        }
        else
            w.Text(item.className);
        w.Align(2);
        w.Text(item.title);
        w.Word(0); // no creation data
    }
    // Catches a field added here but not in GetTemplateSize, in builds with asserts on.
    Q_ASSERT(w.Offset() == block.size());
    m_hTemplate = block;
    // The pointer refers to m_hTemplate's bytes and must not be used after FreeTemplate or the
    // dialog's end.
    return reinterpret_cast<const uint8_t*>(m_hTemplate.constData());
}

void CDynamicDialog::FreeTemplate() { m_hTemplate.clear(); }

// Returns the index in m_items, through which a caller can adjust the record before BuildTemplate.
// The rectangle is in dialog units and is cut to 16 bits; duplicate ids are accepted.
int CDynamicDialog::AddItem(const QString& className, const QRect& rect, uint16_t id, const QString& title,
                            uint32_t style, uint32_t exStyle)
{
    DynamicDialogItem item;
    item.className = className;
    item.x = static_cast<int16_t>(rect.left());
    item.y = static_cast<int16_t>(rect.top());
    item.cx = static_cast<int16_t>(rect.width());
    item.cy = static_cast<int16_t>(rect.height());
    item.id = id;
    item.title = title;
    item.style = style;
    item.exStyle = exStyle;
    item.helpId = 0;
    m_items.append(item);
    return static_cast<int>(m_items.size()) - 1;
}

// The fixed bits are OR-ed in, so the style argument can add to them but not take them away. The
// other Add... helpers work the same way.
int CDynamicDialog::AddButton(const QRect& r, uint16_t id, const QString& title, uint32_t style, uint32_t exStyle)
{
    return AddItem(QStringLiteral("BUTTON"), r, id, title, style | 0x50010000, exStyle);
}

int CDynamicDialog::AddDefButton(const QRect& r, uint16_t id, const QString& title, uint32_t style, uint32_t exStyle)
{
    return AddItem(QStringLiteral("BUTTON"), r, id, title, style | 0x50010001, exStyle);
}

int CDynamicDialog::AddStatic(const QRect& r, uint16_t id, const QString& title, uint32_t style, uint32_t exStyle)
{
    return AddItem(QStringLiteral("STATIC"), r, id, title, style | 0x50000000, exStyle);
}

int CDynamicDialog::AddCheckBox(const QRect& r, uint16_t id, const QString& title, uint32_t style, uint32_t exStyle)
{
    return AddItem(QStringLiteral("BUTTON"), r, id, title, style | 0x50010D03, exStyle);
}

int CDynamicDialog::AddEdit(const QRect& r, uint16_t id, const QString& title, uint32_t style, uint32_t exStyle)
{
    return AddItem(QStringLiteral("EDIT"), r, id, title, style | 0x50810080, exStyle);
}

// The title argument is ignored: the item is stored with an empty title.
int CDynamicDialog::AddComboBox(const QRect& r, uint16_t id, const QString&, uint32_t style, uint32_t exStyle)
{
    return AddItem(QStringLiteral("COMBOBOX"), r, id, QString(), style | 0x50210003, exStyle);
}

// The outputs are not to be used after false: a wrong signature leaves them as they were, but a
// block that ends early leaves them partly filled.
bool CDynamicDialog::ParseTemplate(const QByteArray& dialogTemplate, DynamicDialogHeader& header,
                                   QList<DynamicDialogItem>& items)
{
    CTemplateReader r(dialogTemplate);
    // An empty block fails here too, because Word returns 0 past the end.
    if (r.Word() != 1 || r.Word() != 0xFFFF)
        return false;
    header = DynamicDialogHeader();
    items.clear();
    header.helpId = r.Dword();
    header.exStyle = r.Dword();
    header.style = r.Dword();
    const int count = r.Word();
    header.x = static_cast<int16_t>(r.Word());
    header.y = static_cast<int16_t>(r.Word());
    header.cx = static_cast<int16_t>(r.Word());
    header.cy = static_cast<int16_t>(r.Word());
    if (r.Word() != 0) // a menu is never written
        return false;
    r.Align(2);
    header.className = r.ClassName(false);
    r.Align(2);
    header.title = r.Text();
    header.hasFont = header.style & kFontStyles;
    if (header.hasFont)
    {
        header.pointSize = r.Word();
        header.weight = r.Word();
        header.italic = r.Byte();
        header.charSet = r.Byte();
        r.Align(2);
        header.typeface = r.Text();
    }
    // The count comes from the block, so the Ok test ends the loop once the data runs out instead
    // of appending up to 65535 blank records.
    for (int i = 0; i < count && r.Ok(); ++i)
    {
        DynamicDialogItem item;
        r.Align(4);
        item.helpId = r.Dword();
        item.exStyle = r.Dword();
        item.style = r.Dword();
        item.x = static_cast<int16_t>(r.Word());
        item.y = static_cast<int16_t>(r.Word());
        item.cx = static_cast<int16_t>(r.Word());
        item.cy = static_cast<int16_t>(r.Word());
        // The id takes 32 bits in the template but 16 in the item: 0xFFFFFFFF is read as 0xFFFF.
        item.id = static_cast<uint16_t>(r.Dword() & 0xFFFF);
        item.className = r.ClassName(true);
        r.Align(2);
        item.title = r.Text();
        r.Word(); // creation data size
        items.append(item);
    }
    return r.Ok();
}

bool CDynamicDialog::CreateControlsFromTemplate(QDialog* dialog, const QByteArray& dialogTemplate)
{
    DynamicDialogHeader header;
    QList<DynamicDialogItem> items;
    if (!dialog || !ParseTemplate(dialogTemplate, header, items))
        return false;
    dialog->setWindowTitle(header.title);
    if (header.hasFont)
    {
        // Starts from the dialog's own font: an empty typeface, or a point size or weight of 0,
        // leaves that part as it was. The old family stays as a fallback behind the template's.
        QFont font = dialog->font();
        if (!header.typeface.isEmpty())
            font.setFamilies({header.typeface, font.family()});
        if (header.pointSize > 0)
            font.setPointSize(header.pointSize);
        if (header.weight > 0)
            font.setWeight(QFont::Weight(std::clamp<int>(header.weight, 1, 1000))); // 400 normal, 700 bold
        font.setItalic(header.italic);
        dialog->setFont(font);
    }
    // Dialog units depend on the font, so the size and the controls are worked out after setFont.
    dialog->resize(Controls::CDialogUnits(dialog->font()).ToPixels(QSize(header.cx, header.cy)));
    Controls::CDialogBuilder builder(dialog);
    // The id 0xFFFF, the default of DynamicDialogItem, reaches the builder as -1; other ids pass
    // unchanged.
    for (const DynamicDialogItem& item : items)
        builder.Add(item.className, item.style, item.title, item.id == 0xFFFF ? -1 : item.id,
                    QRect(item.x, item.y, item.cx, item.cy));
    return true;
}

bool CDynamicDialog::CreateWindowFromTemplate(const QByteArray& dialogTemplate)
{
    // Controls from an earlier creation go first, or they would stand beside the new ones.
    if (m_bWindowCreated)
        DestroyWindow();
    if (!CreateControlsFromTemplate(this, dialogTemplate))
        return false;
    // Connects push buttons that are direct children; other button types such as QCheckBox, and
    // buttons nested in other controls, do not reach OnCommand. The id is captured now, so
    // changing it later does not change the command.
    for (QAbstractButton* button : findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
        if (qobject_cast<QPushButton*>(button))
        {
            const int id = Platform::GetControlId(button);
            connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
        }
    // Set before OnInitDialog so that an override already sees IsWindowCreated as true. If the
    // override returns false, DoModal returns -1 and CreateIndirect does not show the dialog.
    m_bWindowCreated = true;
    return OnInitDialog();
}

// m_modalTemplate is kept, so DoModal can be called again and creates the controls anew.
void CDynamicDialog::DestroyWindow()
{
    hide();
    Controls::DeleteDialogControls(this);
    m_bWindowCreated = false;
}

bool CDynamicDialog::OnInitDialog() { return true; }

// An override has to pass ids 1 and 2 on to this base method, or OK and Cancel no longer end the
// dialog.
void CDynamicDialog::OnCommand(int id)
{
    if (id == 1)
        accept();
    else if (id == 2)
        reject();
}

bool CDynamicDialog::InitModalIndirect(const QByteArray& dialogTemplate, QWidget* parent)
{
    if (dialogTemplate.isEmpty())
        return false;
    // The flags are passed along because setParent without them resets the window type and would
    // make the dialog an embedded child.
    if (parent != parentWidget())
        setParent(parent, windowFlags());
    // Nothing is parsed yet: a malformed template shows up as -1 from DoModal. FreeTemplate does
    // not affect this member.
    m_modalTemplate = dialogTemplate;
    return true;
}

int CDynamicDialog::DoModal()
{
    if (m_modalTemplate.isEmpty() || !CreateWindowFromTemplate(m_modalTemplate))
        return -1;
    // A dialog without a parent stands above the window in front.
    Controls::TieToOwner(this);
    // Blocks until the dialog ends, and the controls are then removed, so a derived dialog must
    // collect their values before that. Cancel gives 2, not QDialog::Rejected, which is 0.
    const int result = exec();
    DestroyWindow();
    return result;
}

bool CDynamicDialog::CreateIndirect(const QByteArray& dialogTemplate, QWidget* parent)
{
    if (dialogTemplate.isEmpty())
        return false;
    if (parent != parentWidget())
        setParent(parent, windowFlags());
    if (!CreateWindowFromTemplate(dialogTemplate))
        return false;
    // Creation does not hand out its parsed header, so the template is read again for the style.
    // Without WS_VISIBLE the dialog stays hidden until the caller shows it.
    DynamicDialogHeader header;
    QList<DynamicDialogItem> items;
    if (ParseTemplate(dialogTemplate, header, items) && (header.style & WinStyle::WS_VISIBLE))
        show();
    return true;
}

// The built template remains afterwards, so a second call returns false unless FreeTemplate comes
// between. With modal set, nothing is visible until DoModal.
bool CDynamicDialog::CreateFromTemplate(bool modal)
{
    if (!BuildTemplate())
        return false;
    return modal ? InitModalIndirect(m_hTemplate, m_pParent) : CreateIndirect(m_hTemplate, m_pParent);
}

// The temporary UTF-8 array lives until the full expression ends, so the pointer is valid during
// the call.
uint32_t CDynamicDialog::ParseStyle(const QString& text) { return WinStyle::ParseStyleText(text.toUtf8().constData()); }

uint32_t CDynamicDialog::ParseExStyle(const QString& text)
{
    return WinStyle::ParseExStyleText(text.toUtf8().constData());
}

// Returns 1 on success and 0 when the text does not parse; ReadDialogElement returns 0 for a
// missing element or when a template is already built.
int CDynamicDialog::LoadTemplateXml(const QString& xml)
{
    TiXmlDocument document("InternalResource.xml");
    if (!Platform::ParseXmlText(document, xml.toUtf8()))
        return 0;
    return ReadDialogElement(document.FirstChildElement("dialog"));
}

int CDynamicDialog::ReadDialogElement(const TiXmlElement* element)
{
    // These tests come before Reset, so a refused element leaves the present description
    // unchanged.
    if (!element || HasTemplate() || std::strcmp(element->Value(), "dialog") != 0)
        return 0;
    Reset();
    m_dwStyle = ParseStyle(ReadText(element, "style"));
    m_dwExStyle = ParseExStyle(ReadText(element, "exstyle"));
    m_x = static_cast<int16_t>(ReadInt(element, "x"));
    m_y = static_cast<int16_t>(ReadInt(element, "y"));
    // Narrowed without a range check: a width of "70000" becomes 70000 - 65536 = 4464.
    m_cx = static_cast<int16_t>(ReadInt(element, "width"));
    m_cy = static_cast<int16_t>(ReadInt(element, "height"));
    m_dwHelpId = ReadInt(element, "helpid") & 0xFFFF;
    m_dwMenuId = ReadInt(element, "menuid") & 0xFFFF;
    m_strClass = ReadText(element, "class");
    m_strTitle = ReadText(element, "title");
    m_wPointSize = static_cast<uint16_t>(ReadInt(element, "pointsize"));
    m_wWeight = static_cast<uint16_t>(ReadInt(element, "weight"));
    m_bItalic = static_cast<uint8_t>(ReadInt(element, "italic"));
    m_bCharSet = static_cast<uint8_t>(ReadInt(element, "charset"));
    m_strTypeface = ReadText(element, "typeface");
    for (const TiXmlElement* child = element->FirstChildElement("item"); child;
         child = child->NextSiblingElement("item"))
    {
        DynamicDialogItem item;
        // A missing id gives 0, not the record's default of 0xFFFF; "-1" gives 0xFFFF.
        item.id = static_cast<uint16_t>(ReadInt(child, "id"));
        // XML items do not pass through the Add... helpers, so their fixed style bits are not
        // added here.
        item.style = ParseStyle(ReadText(child, "style"));
        item.exStyle = ParseExStyle(ReadText(child, "exstyle"));
        item.x = static_cast<int16_t>(ReadInt(child, "x"));
        item.y = static_cast<int16_t>(ReadInt(child, "y"));
        item.cx = static_cast<int16_t>(ReadInt(child, "width"));
        item.cy = static_cast<int16_t>(ReadInt(child, "height"));
        item.helpId = ReadInt(child, "helpid") & 0xFFFF;
        item.className = ReadText(child, "class");
        item.title = ReadText(child, "title");
        m_items.append(item);
    }
    return 1;
}
