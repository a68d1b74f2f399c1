// The visual-styles library of the window system, loaded at run time: every theme function under
// its own name, forwarded to the library when the library and the function can be had, answered
// by a fixed fall-back otherwise (failure E_FAIL, 0 for handles and truth values, white for the
// system colour, nothing for SetThemeAppProperties). The functions are looked up anew on every
// call. Without the library every caller draws the classic way, through the Qt style.
//
// Window handles are widgets and device contexts painters, as everywhere in the framework.
#pragma once

#include "WinTypes.h"

#include <type_traits>

// Forward declarations are enough, because HWND and HDC are mere pointers in this header. Code
// that uses the widget or painter behind them needs the Qt headers itself.
class QPainter;
class QWidget;

using HTHEME = void*;
using HWND = QWidget*;
using HDC = QPainter*;
using HRGN = void*;
using HBRUSH = void*;
using HIMAGELIST = void*;
using LPCWSTR = const char16_t*;
using LPWSTR = char16_t*;
// These four structures are passed by pointer alone, so incomplete types do here. A caller that
// creates or reads one, such as the LOGFONTW for GetThemeFont, has to bring in its full definition
// first.
struct LOGFONTW;
struct TEXTMETRICW;
struct MARGINS;
struct INTLIST;
// The values reach the library as plain numbers, so their order counts: TS_MIN is 0, TS_TRUE 1 and
// TS_DRAW 2. The fixed int base settles the size of the argument.
enum THEMESIZE : int
{
    TS_MIN,
    TS_TRUE,
    TS_DRAW
};
// GetThemePropertyOrigin hands one of these back through a pointer. The numbers run from PO_STATE
// 0 to PO_NOTFOUND 4, so inserting or moving an entry would change the meaning of what the library
// writes.
enum PROPERTYORIGIN : int
{
    PO_STATE,
    PO_PART,
    PO_CLASS,
    PO_GLOBAL,
    PO_NOTFOUND
};

// Keeps the library handle and offers the theme functions as const methods. The private Forward
// templates read the signature from a method's own address, so each method has to keep exactly the
// parameter and result types of the library function it stands for.
class CUxTheme
{
public:
    // Loads the library (none when it cannot be loaded, which is not an error).
    explicit CUxTheme(const char* libraryName = "UxTheme.dll");
    ~CUxTheme();
    // A copy would hold the same m_module without any count of its holders. Deleting the copy
    // operations also leaves no implicit move, so the result of GetUxTheme has to be kept as a
    // reference.
    CUxTheme(const CUxTheme&) = delete;
    CUxTheme& operator=(const CUxTheme&) = delete;

    // True says that the library was loaded, not that a given function exists in it; a single call
    // can still end in its fall-back.
    bool IsLibraryLoaded() const { return m_module != nullptr; }

    // A null handle is also the fall-back, so a caller tests the handle once and takes the classic
    // way when it is null. A handle obtained here goes back through CloseThemeData.
    HTHEME OpenThemeData(HWND hwnd, LPCWSTR pszClassList) const;
    HRESULT CloseThemeData(HTHEME hTheme) const;
    HRESULT DrawThemeBackground(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, const RECT* pRect,
                                const RECT* pClipRect) const;
    HRESULT DrawThemeText(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, LPCWSTR pszText, int iCharCount,
                          DWORD dwTextFlags, DWORD dwTextFlags2, const RECT* pRect) const;
    // As with the other functions that fill a result through a pointer, test the HRESULT before
    // reading *pContentRect; the fall-back is a return value, E_FAIL, and no rectangle.
    HRESULT GetThemeBackgroundContentRect(HTHEME hTheme, HDC hdc, int iPartId, int iStateId,
                                          const RECT* pBoundingRect, RECT* pContentRect) const;
    HRESULT GetThemeBackgroundExtent(HTHEME hTheme, HDC hdc, int iPartId, int iStateId,
                                     const RECT* pContentRect, RECT* pExtentRect) const;
    HRESULT GetThemePartSize(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, RECT* prc, THEMESIZE eSize,
                             SIZE* psz) const;
    HRESULT GetThemeTextExtent(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, LPCWSTR pszText,
                               int iCharCount, DWORD dwTextFlags, const RECT* pBoundingRect,
                               RECT* pExtentRect) const;
    HRESULT GetThemeTextMetrics(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, TEXTMETRICW* ptm) const;
    HRESULT GetThemeBackgroundRegion(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, const RECT* pRect,
                                     HRGN* pRegion) const;
    // HTHEME and HRGN are both void*, so the compiler does not notice when hTheme and hrgn are
    // swapped.
    HRESULT HitTestThemeBackground(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, DWORD dwOptions,
                                   const RECT* pRect, HRGN hrgn, POINT ptTest, WORD* pwHitTestCode) const;
    HRESULT DrawThemeEdge(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, const RECT* pDestRect,
                          UINT uEdge, UINT uFlags, RECT* pContentRect) const;
    HRESULT DrawThemeIcon(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, const RECT* pRect,
                          HIMAGELIST himl, int iImageIndex) const;
    // A 0 means either that the theme lacks the part or that the question could not be asked.
    BOOL IsThemePartDefined(HTHEME hTheme, int iPartId, int iStateId) const;
    BOOL IsThemeBackgroundPartiallyTransparent(HTHEME hTheme, int iPartId, int iStateId) const;
    HRESULT GetThemeColor(HTHEME hTheme, int iPartId, int iStateId, int iPropId, COLORREF* pColor) const;
    HRESULT GetThemeMetric(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, int iPropId, int* piVal) const;
    // The size counts characters, not bytes: a buffer of 260 char16_t is passed as 260, not 520.
    HRESULT GetThemeString(HTHEME hTheme, int iPartId, int iStateId, int iPropId, LPWSTR pszBuff,
                           int cchMaxBuffChars) const;
    // Success is the HRESULT 0 and the truth value arrives in *pfVal, unlike GetThemeSysBool,
    // which returns the truth value itself.
    HRESULT GetThemeBool(HTHEME hTheme, int iPartId, int iStateId, int iPropId, BOOL* pfVal) const;
    HRESULT GetThemeInt(HTHEME hTheme, int iPartId, int iStateId, int iPropId, int* piVal) const;
    HRESULT GetThemeEnumValue(HTHEME hTheme, int iPartId, int iStateId, int iPropId, int* piVal) const;
    HRESULT GetThemePosition(HTHEME hTheme, int iPartId, int iStateId, int iPropId, POINT* pPoint) const;
    HRESULT GetThemeFont(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, int iPropId,
                         LOGFONTW* pFont) const;
    HRESULT GetThemeRect(HTHEME hTheme, int iPartId, int iStateId, int iPropId, RECT* pRect) const;
    HRESULT GetThemeMargins(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, int iPropId, RECT* prc,
                            MARGINS* pMargins) const;
    HRESULT GetThemeIntList(HTHEME hTheme, int iPartId, int iStateId, int iPropId, INTLIST* pIntList) const;
    HRESULT GetThemePropertyOrigin(HTHEME hTheme, int iPartId, int iStateId, int iPropId,
                                   PROPERTYORIGIN* pOrigin) const;
    HRESULT SetWindowTheme(HWND hwnd, LPCWSTR pszSubAppName, LPCWSTR pszSubIdList) const;
    HRESULT GetThemeFilename(HTHEME hTheme, int iPartId, int iStateId, int iPropId, LPWSTR pszThemeFileName,
                             int cchMaxBuffChars) const;
    COLORREF GetThemeSysColor(HTHEME hTheme, int iColorId) const;
    HBRUSH GetThemeSysColorBrush(HTHEME hTheme, int iColorId) const;
    BOOL GetThemeSysBool(HTHEME hTheme, int iBoolId) const;
    int GetThemeSysSize(HTHEME hTheme, int iSizeId) const;
    HRESULT GetThemeSysFont(HTHEME hTheme, int iFontId, LOGFONTW* plf) const;
    HRESULT GetThemeSysString(HTHEME hTheme, int iStringId, LPWSTR pszStringBuff,
                              int cchMaxStringChars) const;
    HRESULT GetThemeSysInt(HTHEME hTheme, int iIntId, int* piValue) const;
    BOOL IsThemeActive() const;
    BOOL IsAppThemed() const;
    HTHEME GetWindowTheme(HWND hwnd) const;
    HRESULT EnableThemeDialogTexture(HWND hwnd, DWORD dwFlags) const;
    BOOL IsThemeDialogTextureEnabled(HWND hwnd) const;
    DWORD GetThemeAppProperties() const;
    void SetThemeAppProperties(DWORD dwFlags) const;
    HRESULT GetCurrentThemeName(LPWSTR pszThemeFileName, int cchMaxNameChars, LPWSTR pszColorBuff,
                                int cchMaxColorChars, LPWSTR pszSizeBuff, int cchMaxSizeChars) const;
    HRESULT GetThemeDocumentationProperty(LPCWSTR pszThemeName, LPCWSTR pszPropertyName, LPWSTR pszValueBuff,
                                          int cchMaxValChars) const;
    HRESULT DrawThemeParentBackground(HWND hwnd, HDC hdc, RECT* prc) const;
    HRESULT EnableTheming(BOOL fEnable) const;

private:
    // The library's function of that name; none without library or function.
    void* Lookup(const char* name) const;
    // R and A are deduced from the method pointer alone. type_identity_t keeps the fall-back and
    // the arguments out of the deduction, so they convert to the declared types: a literal 0
    // becomes a null HTHEME instead of clashing as an int. The pointer type is const, so a method
    // declared without const does not match.
    template <typename R, typename... A>
    R Forward(R (CUxTheme::*operation)(A...) const, const char* name, std::type_identity_t<R> fallback,
              std::type_identity_t<A>... args) const;
    // The form for functions without a result. With R as void the other template would need a
    // parameter of type void and drops out, so this one is chosen and takes no fall-back.
    template <typename... A>
    void Forward(void (CUxTheme::*operation)(A...) const, const char* name,
                 std::type_identity_t<A>... args) const;

    // Null means no library. The theme methods are const and so cannot reassign it.
    void* m_module = nullptr;
};

// The process-wide instance, made on first use.
CUxTheme& GetUxTheme();
