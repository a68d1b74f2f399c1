/*
 * Turns the style names of a dialog description into the bits they stand for. Two constant tables,
 * one for ordinary and one for extended styles, pair each name with its value, and one template
 * searches the text for the names of whichever table it is given. The public functions only choose
 * the table, so supporting another name takes just another table entry. No state is kept between
 * calls.
 */
#include "WinStyles.h"

#include <QByteArray>

namespace WinStyle
{
namespace
{
// One table entry. Values may repeat or overlap: WS_GROUP and WS_MINIMIZEBOX are both 0x00020000,
// and ES_PASSWORD shares 0x0020 with BS_LEFTTEXT. The resulting bits can therefore be read only
// together with the kind of window or control they belong to.
struct StyleName
{
    // Has to be in upper case, because Parse compares it with the upper-cased text.
    const char* name;
    // May hold several bits: WS_OVERLAPPEDWINDOW, 0x00CF0000, joins caption, system menu, thick
    // frame and both box bits. An entry of 0, such as WS_OVERLAPPED, adds nothing and leaves the
    // same result as an unknown name.
    uint32_t value;
};

// clang-format off
constexpr StyleName kStyles[] = {
    // Window styles.
    {"WS_BORDER", 0x00800000}, {"WS_CAPTION", 0x00C00000}, {"WS_CHILD", 0x40000000},
    {"WS_CHILDWINDOW", 0x40000000}, {"WS_CLIPCHILDREN", 0x02000000}, {"WS_CLIPSIBLINGS", 0x04000000},
    {"WS_DISABLED", 0x08000000}, {"WS_DLGFRAME", 0x00400000}, {"WS_GROUP", 0x00020000},
    {"WS_HSCROLL", 0x00100000}, {"WS_ICONIC", 0x20000000}, {"WS_MAXIMIZE", 0x01000000},
    {"WS_MAXIMIZEBOX", 0x00010000}, {"WS_MINIMIZE", 0x20000000}, {"WS_MINIMIZEBOX", 0x00020000},
    {"WS_OVERLAPPED", 0x00000000}, {"WS_OVERLAPPEDWINDOW", 0x00CF0000}, {"WS_POPUP", 0x80000000},
    {"WS_POPUPWINDOW", 0x80880000}, {"WS_SIZEBOX", 0x00040000}, {"WS_SYSMENU", 0x00080000},
    {"WS_TABSTOP", 0x00010000}, {"WS_THICKFRAME", 0x00040000}, {"WS_TILED", 0x00000000},
    {"WS_TILEDWINDOW", 0x00CF0000}, {"WS_VISIBLE", 0x10000000}, {"WS_VSCROLL", 0x00200000},
    // Dialog styles.
    {"DS_3DLOOK", 0x0004}, {"DS_ABSALIGN", 0x0001}, {"DS_CENTER", 0x0800}, {"DS_CENTERMOUSE", 0x1000},
    {"DS_CONTEXTHELP", 0x2000}, {"DS_CONTROL", 0x0400}, {"DS_FIXEDSYS", 0x0008}, {"DS_LOCALEDIT", 0x0020},
    {"DS_MODALFRAME", 0x0080}, {"DS_NOFAILCREATE", 0x0010}, {"DS_NOIDLEMSG", 0x0100}, {"DS_SETFONT", 0x0040},
    {"DS_SETFOREGROUND", 0x0200}, {"DS_SHELLFONT", 0x0048}, {"DS_SYSMODAL", 0x0002},
    // Button styles.
    {"BS_3STATE", 0x0005}, {"BS_AUTO3STATE", 0x0006}, {"BS_AUTOCHECKBOX", 0x0003},
    {"BS_AUTORADIOBUTTON", 0x0009}, {"BS_CHECKBOX", 0x0002}, {"BS_DEFPUSHBUTTON", 0x0001},
    {"BS_GROUPBOX", 0x0007}, {"BS_LEFTTEXT", 0x0020}, {"BS_OWNERDRAW", 0x000B}, {"BS_PUSHBUTTON", 0x0000},
    {"BS_RADIOBUTTON", 0x0004}, {"BS_BITMAP", 0x0080}, {"BS_BOTTOM", 0x0800}, {"BS_CENTER", 0x0300},
    {"BS_ICON", 0x0040}, {"BS_FLAT", 0x8000}, {"BS_LEFT", 0x0100}, {"BS_MULTILINE", 0x2000},
    {"BS_NOTIFY", 0x4000}, {"BS_PUSHLIKE", 0x1000}, {"BS_RIGHTBUTTON", 0x0020}, {"BS_TEXT", 0x0000},
    {"BS_TOP", 0x0400}, {"BS_VCENTER", 0x0C00},
    // Static styles.
    {"SS_BITMAP", 0x000E}, {"SS_BLACKFRAME", 0x0007}, {"SS_BLACKRECT", 0x0004}, {"SS_CENTER", 0x0001},
    {"SS_CENTERIMAGE", 0x0200}, {"SS_ENDELLIPSIS", 0x4000}, {"SS_PATHELLIPSIS", 0x8000},
    {"SS_ENHMETAFILE", 0x000F}, {"SS_ETCHEDFRAME", 0x0012}, {"SS_ETCHEDHORZ", 0x0010},
    {"SS_ETCHEDVERT", 0x0011}, {"SS_GRAYFRAME", 0x0008}, {"SS_GRAYRECT", 0x0005}, {"SS_ICON", 0x0003},
    {"SS_LEFT", 0x0000}, {"SS_LEFTNOWORDWRAP", 0x000C}, {"SS_NOPREFIX", 0x0080}, {"SS_NOTIFY", 0x0100},
    {"SS_OWNERDRAW", 0x000D}, {"SS_REALSIZEIMAGE", 0x0800}, {"SS_RIGHT", 0x0002}, {"SS_RIGHTJUST", 0x0400},
    {"SS_SIMPLE", 0x000B}, {"SS_SUNKEN", 0x1000}, {"SS_WHITEFRAME", 0x0009}, {"SS_WHITERECT", 0x0006},
    {"SS_WORDELLIPSIS", 0xC000},
    // Edit styles.
    {"ES_AUTOHSCROLL", 0x0080}, {"ES_AUTOVSCROLL", 0x0040}, {"ES_CENTER", 0x0001}, {"ES_LEFT", 0x0000},
    {"ES_LOWERCASE", 0x0010}, {"ES_MULTILINE", 0x0004}, {"ES_NOHIDESEL", 0x0100}, {"ES_NUMBER", 0x2000},
    {"ES_OEMCONVERT", 0x0400}, {"ES_PASSWORD", 0x0020}, {"ES_READONLY", 0x0800}, {"ES_RIGHT", 0x0002},
    {"ES_UPPERCASE", 0x0008}, {"ES_WANTRETURN", 0x1000},
    // Combo box styles.
    {"CBS_AUTOHSCROLL", 0x0040}, {"CBS_DISABLENOSCROLL", 0x0800}, {"CBS_DROPDOWN", 0x0002},
    {"CBS_DROPDOWNLIST", 0x0003}, {"CBS_HASSTRINGS", 0x0200}, {"CBS_LOWERCASE", 0x4000},
    {"CBS_NOINTEGRALHEIGHT", 0x0400}, {"CBS_OEMCONVERT", 0x0080}, {"CBS_OWNERDRAWFIXED", 0x0010},
    {"CBS_OWNERDRAWVARIABLE", 0x0020}, {"CBS_SIMPLE", 0x0001}, {"CBS_SORT", 0x0100},
    {"CBS_UPPERCASE", 0x2000},
    // List box styles.
    {"LBS_COMBOBOX", 0x8000}, {"LBS_DISABLENOSCROLL", 0x1000}, {"LBS_EXTENDEDSEL", 0x0800},
    {"LBS_HASSTRINGS", 0x0040}, {"LBS_MULTICOLUMN", 0x0200}, {"LBS_MULTIPLESEL", 0x0008},
    {"LBS_NODATA", 0x2000}, {"LBS_NOINTEGRALHEIGHT", 0x0100}, {"LBS_NOREDRAW", 0x0004},
    {"LBS_NOSEL", 0x4000}, {"LBS_NOTIFY", 0x0001}, {"LBS_OWNERDRAWFIXED", 0x0010},
    {"LBS_OWNERDRAWVARIABLE", 0x0020}, {"LBS_SORT", 0x0002}, {"LBS_STANDARD", 0x00A00003},
    {"LBS_USETABSTOPS", 0x0080}, {"LBS_WANTKEYBOARDINPUT", 0x0400},
};

// Kept apart from kStyles because the two sets use the same bits for different things: 0x00000008
// is WS_EX_TOPMOST here and ES_UPPERCASE there. Combined entries occur here too, 0x00000188 being
// window edge, tool window and topmost.
constexpr StyleName kExStyles[] = {
    {"WS_EX_ACCEPTFILES", 0x00000010}, {"WS_EX_APPWINDOW", 0x00040000}, {"WS_EX_CLIENTEDGE", 0x00000200},
    {"WS_EX_COMPOSITED", 0x02000000}, {"WS_EX_CONTEXTHELP", 0x00000400}, {"WS_EX_CONTROLPARENT", 0x00010000},
    {"WS_EX_DLGMODALFRAME", 0x00000001}, {"WS_EX_LAYERED", 0x00080000}, {"WS_EX_LAYOUTRTL", 0x00400000},
    {"WS_EX_LEFT", 0x00000000}, {"WS_EX_LEFTSCROLLBAR", 0x00004000}, {"WS_EX_LTRREADING", 0x00000000},
    {"WS_EX_MDICHILD", 0x00000040}, {"WS_EX_NOACTIVATE", 0x08000000}, {"WS_EX_NOINHERITLAYOUT", 0x00100000},
    {"WS_EX_NOPARENTNOTIFY", 0x00000004}, {"WS_EX_OVERLAPPEDWINDOW", 0x00000300},
    {"WS_EX_PALETTEWINDOW", 0x00000188}, {"WS_EX_RIGHT", 0x00001000}, {"WS_EX_RIGHTSCROLLBAR", 0x00000000},
    {"WS_EX_RTLREADING", 0x00002000}, {"WS_EX_STATICEDGE", 0x00020000}, {"WS_EX_TOOLWINDOW", 0x00000080},
    {"WS_EX_TOPMOST", 0x00000008}, {"WS_EX_TRANSPARENT", 0x00000020}, {"WS_EX_WINDOWEDGE", 0x00000100},
};
// clang-format on

// Every name of the table that occurs in the text followed by one blank adds its bits; the text
// gets a trailing blank so that its last name counts too.
template <size_t N> uint32_t Parse(const char* text, const StyleName (&table)[N])
{
    // A null text counts as no styles; QByteArray then never sees the null pointer.
    if (!text)
        return 0;
    // Works on an upper-cased copy, so "ws_child" is found as well and the caller's text stays as
    // it was.
    QByteArray upper = QByteArray(text).toUpper();
    // The empty test has to come first, since back() needs at least one character.
    if (upper.isEmpty() || upper.back() != ' ')
        upper.append(' ');
    // The blank after the name keeps WS_MAXIMIZE from being found in "WS_MAXIMIZEBOX". "WS_CHILD
    // WS_VISIBLE" gives 0x40000000 | 0x10000000 = 0x50000000, whereas "WS_CHILD|WS_VISIBLE" gives
    // 0x10000000 alone, as no blank follows the first name. Unknown names are passed over without
    // an error.
    uint32_t bits = 0;
    for (const StyleName& entry : table)
        if (upper.contains(QByteArray(entry.name) + ' '))
            bits |= entry.value;
    // Joined with OR, a repeated name changes nothing, but two kinds of one control merge into a
    // third: BS_CHECKBOX 2 and BS_RADIOBUTTON 4 give 6, BS_AUTO3STATE.
    return bits;
}
} // namespace

uint32_t ParseStyleText(const char* text) { return Parse(text, kStyles); }
uint32_t ParseExStyleText(const char* text) { return Parse(text, kExStyles); }
// Counts table entries, so synonyms and names with the value 0 are included.
int StyleNameCount() { return static_cast<int>(std::size(kStyles)); }
int ExStyleNameCount() { return static_cast<int>(std::size(kExStyles)); }
} // namespace WinStyle
