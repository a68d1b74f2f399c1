// Style bits of windows and standard controls as dialog templates and message-box calls give them,
// and the names under which dialog descriptions spell them.
#pragma once

#include <cstdint>

namespace WinStyle
{
// Window styles.
constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_CHILD = 0x40000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_DISABLED = 0x08000000;
constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr uint32_t WS_BORDER = 0x00800000;
constexpr uint32_t WS_VSCROLL = 0x00200000;
constexpr uint32_t WS_HSCROLL = 0x00100000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_THICKFRAME = 0x00040000;
constexpr uint32_t WS_GROUP = 0x00020000;
constexpr uint32_t WS_TABSTOP = 0x00010000;
// Dialog styles.
constexpr uint32_t DS_SYSMODAL = 0x0002;
constexpr uint32_t DS_FIXEDSYS = 0x0008;
constexpr uint32_t DS_SETFONT = 0x0040;
constexpr uint32_t DS_MODALFRAME = 0x0080;
constexpr uint32_t DS_CENTER = 0x0800;
// Button styles (the low four bits are the button kind).
constexpr uint32_t BS_TYPEMASK = 0x000F;
constexpr uint32_t BS_PUSHBUTTON = 0x0000;
constexpr uint32_t BS_DEFPUSHBUTTON = 0x0001;
constexpr uint32_t BS_CHECKBOX = 0x0002;
constexpr uint32_t BS_AUTOCHECKBOX = 0x0003;
constexpr uint32_t BS_RADIOBUTTON = 0x0004;
constexpr uint32_t BS_3STATE = 0x0005;
constexpr uint32_t BS_AUTO3STATE = 0x0006;
constexpr uint32_t BS_GROUPBOX = 0x0007;
constexpr uint32_t BS_AUTORADIOBUTTON = 0x0009;
// Static styles.
constexpr uint32_t SS_TYPEMASK = 0x001F;
constexpr uint32_t SS_CENTER = 0x0001;
constexpr uint32_t SS_RIGHT = 0x0002;
// Edit styles.
constexpr uint32_t ES_CENTER = 0x0001;
constexpr uint32_t ES_RIGHT = 0x0002;
constexpr uint32_t ES_MULTILINE = 0x0004;
constexpr uint32_t ES_PASSWORD = 0x0020;
constexpr uint32_t ES_READONLY = 0x0800;
constexpr uint32_t ES_NUMBER = 0x2000;
// Combo box styles (the low two bits are the kind).
constexpr uint32_t CBS_SIMPLE = 0x0001;
constexpr uint32_t CBS_DROPDOWN = 0x0002;
constexpr uint32_t CBS_DROPDOWNLIST = 0x0003;
constexpr uint32_t CBS_SORT = 0x0100;
// List box styles.
constexpr uint32_t LBS_SORT = 0x0002;
constexpr uint32_t LBS_MULTIPLESEL = 0x0008;
constexpr uint32_t LBS_EXTENDEDSEL = 0x0800;
// Scroll bar styles.
constexpr uint32_t SBS_VERT = 0x0001;

// The bits of the style text (names separated by blanks, as dialog descriptions write them):
// window, dialog, button, static, edit, combo box and list box styles.
uint32_t ParseStyleText(const char* text);
// The same for extended window styles.
uint32_t ParseExStyleText(const char* text);
// Number of names each of the two parsers knows.
int StyleNameCount();
int ExStyleNameCount();
} // namespace WinStyle
