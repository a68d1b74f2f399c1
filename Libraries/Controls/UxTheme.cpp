/*
 * Forwards the theme functions to a library loaded at run time and gives a fixed answer when the
 * library or the function is missing. A method passes its own member pointer, the exported name
 * and its fall-back to Forward, which looks the function up through Lookup and calls it with the
 * method's signature. The lookup is repeated on every call; no function pointer is kept.
 * Fall-backs are E_FAIL for HRESULT, FALSE for BOOL, and null, zero or white for the rest, and
 * output parameters then stay unwritten. GetUxTheme gives the shared object.
 */
#include "UxTheme.h"

#include <dlfcn.h>

#include <type_traits>

namespace
{
constexpr HTHEME kNoTheme = nullptr;
// All three colour bytes are 255; the answer of GetThemeSysColor without the library.
constexpr COLORREF kWhite = 0x00FFFFFF;
} // namespace

// A failed load leaves m_module null and is not reported; the methods then answer their
// fall-backs. RTLD_NOW resolves the library's symbols here, so an unresolved one fails the load
// instead of a later call, and RTLD_LOCAL keeps its symbols from serving libraries loaded
// afterwards.
CUxTheme::CUxTheme(const char* libraryName) : m_module(::dlopen(libraryName, RTLD_NOW | RTLD_LOCAL)) {}

CUxTheme::~CUxTheme()
{
    // dlclose must not be given a null handle, which is what a failed load leaves.
    if (m_module)
        ::dlclose(m_module);
    m_module = nullptr;
}

// Null stands for a missing library as well as a missing function; Forward treats both alike.
void* CUxTheme::Lookup(const char* name) const
{
    return m_module ? ::dlsym(m_module, name) : nullptr;
}

// Calls the library's function of the operation's name with the operation's own signature, or
// answers the fall-back.
template <typename R, typename... A>
R CUxTheme::Forward(R (CUxTheme::*)(A...) const, const char* name, std::type_identity_t<R> fallback,
                    std::type_identity_t<A>... args) const
{
    // The unnamed member pointer serves only to deduce R and A; type_identity_t keeps the other
    // arguments out of the deduction, so they convert to the method's types. For
    // IsThemePartDefined, R is BOOL and A is HTHEME, int, int, and the symbol is called as a plain
    // function of these. The cast checks nothing: changing a method's parameters changes the call,
    // and they must match the library's function exactly.
    if (auto fn = reinterpret_cast<R (*)(A...)>(Lookup(name)))
        return fn(args...);
    return fallback;
}

// Serves methods without a result. The other overload cannot take them, since its fall-back would
// be a parameter of type void. A missing function is passed over silently.
template <typename... A>
void CUxTheme::Forward(void (CUxTheme::*)(A...) const, const char* name,
                       std::type_identity_t<A>... args) const
{
    if (auto fn = reinterpret_cast<void (*)(A...)>(Lookup(name)))
        fn(args...);
}

// A null handle also means that the library is missing. The other methods pass a handle on without
// checking it, so callers should test it before use.
HTHEME CUxTheme::OpenThemeData(HWND hwnd, LPCWSTR pszClassList) const
{
    return Forward(&CUxTheme::OpenThemeData, "OpenThemeData", kNoTheme, hwnd, pszClassList);
}

// Closes a handle obtained from OpenThemeData; a null handle is not filtered out here.
HRESULT CUxTheme::CloseThemeData(HTHEME hTheme) const
{
    return Forward(&CUxTheme::CloseThemeData, "CloseThemeData", E_FAIL, hTheme);
}

// E_FAIL can come from the library or stand for a missing function; in the latter case nothing has
// been drawn, and the caller has to paint the background itself.
HRESULT CUxTheme::DrawThemeBackground(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, const RECT* pRect,
                                      const RECT* pClipRect) const
{
    return Forward(&CUxTheme::DrawThemeBackground, "DrawThemeBackground", E_FAIL, hTheme, hdc, iPartId,
                   iStateId, pRect, pClipRect);
}

// The two flag words have the same type and stand side by side, so swapping them would compile
// unnoticed.
HRESULT CUxTheme::DrawThemeText(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, LPCWSTR pszText,
                                int iCharCount, DWORD dwTextFlags, DWORD dwTextFlags2,
                                const RECT* pRect) const
{
    return Forward(&CUxTheme::DrawThemeText, "DrawThemeText", E_FAIL, hTheme, hdc, iPartId, iStateId, pszText,
                   iCharCount, dwTextFlags, dwTextFlags2, pRect);
}

// Goes from the outer rectangle to the content inside it; pContentRect is unwritten when the
// function is missing.
HRESULT CUxTheme::GetThemeBackgroundContentRect(HTHEME hTheme, HDC hdc, int iPartId, int iStateId,
                                                const RECT* pBoundingRect, RECT* pContentRect) const
{
    return Forward(&CUxTheme::GetThemeBackgroundContentRect, "GetThemeBackgroundContentRect", E_FAIL, hTheme,
                   hdc, iPartId, iStateId, pBoundingRect, pContentRect);
}

// The reverse of GetThemeBackgroundContentRect: the content rectangle goes in and the surrounding
// extent comes out.
HRESULT CUxTheme::GetThemeBackgroundExtent(HTHEME hTheme, HDC hdc, int iPartId, int iStateId,
                                           const RECT* pContentRect, RECT* pExtentRect) const
{
    return Forward(&CUxTheme::GetThemeBackgroundExtent, "GetThemeBackgroundExtent", E_FAIL, hTheme, hdc,
                   iPartId, iStateId, pContentRect, pExtentRect);
}

// The size is written to psz by the library alone, so it may be read only after a successful
// result.
HRESULT CUxTheme::GetThemePartSize(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, RECT* prc,
                                   THEMESIZE eSize, SIZE* psz) const
{
    return Forward(&CUxTheme::GetThemePartSize, "GetThemePartSize", E_FAIL, hTheme, hdc, iPartId, iStateId,
                   prc, eSize, psz);
}

// pBoundingRect is input and pExtentRect the result, both passed on as they are, including null.
HRESULT CUxTheme::GetThemeTextExtent(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, LPCWSTR pszText,
                                     int iCharCount, DWORD dwTextFlags, const RECT* pBoundingRect,
                                     RECT* pExtentRect) const
{
    return Forward(&CUxTheme::GetThemeTextExtent, "GetThemeTextExtent", E_FAIL, hTheme, hdc, iPartId,
                   iStateId, pszText, iCharCount, dwTextFlags, pBoundingRect, pExtentRect);
}

// The structure behind ptm stays as the caller left it when the function is missing.
HRESULT CUxTheme::GetThemeTextMetrics(HTHEME hTheme, HDC hdc, int iPartId, int iStateId,
                                      TEXTMETRICW* ptm) const
{
    return Forward(&CUxTheme::GetThemeTextMetrics, "GetThemeTextMetrics", E_FAIL, hTheme, hdc, iPartId,
                   iStateId, ptm);
}

// Without the function no region is created and pRegion keeps its old value, so a caller must
// check the result before using or deleting the region.
HRESULT CUxTheme::GetThemeBackgroundRegion(HTHEME hTheme, HDC hdc, int iPartId, int iStateId,
                                           const RECT* pRect, HRGN* pRegion) const
{
    return Forward(&CUxTheme::GetThemeBackgroundRegion, "GetThemeBackgroundRegion", E_FAIL, hTheme, hdc,
                   iPartId, iStateId, pRect, pRegion);
}

// ptTest goes by value, as the method declares it; making it a reference would change the
// signature used for the call.
HRESULT CUxTheme::HitTestThemeBackground(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, DWORD dwOptions,
                                         const RECT* pRect, HRGN hrgn, POINT ptTest,
                                         WORD* pwHitTestCode) const
{
    return Forward(&CUxTheme::HitTestThemeBackground, "HitTestThemeBackground", E_FAIL, hTheme, hdc, iPartId,
                   iStateId, dwOptions, pRect, hrgn, ptTest, pwHitTestCode);
}

// pContentRect is an output; the fall-back neither draws an edge nor fills it.
HRESULT CUxTheme::DrawThemeEdge(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, const RECT* pDestRect,
                                UINT uEdge, UINT uFlags, RECT* pContentRect) const
{
    return Forward(&CUxTheme::DrawThemeEdge, "DrawThemeEdge", E_FAIL, hTheme, hdc, iPartId, iStateId,
                   pDestRect, uEdge, uFlags, pContentRect);
}

// The image list is only handed through; nothing here takes ownership of it.
HRESULT CUxTheme::DrawThemeIcon(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, const RECT* pRect,
                                HIMAGELIST himl, int iImageIndex) const
{
    return Forward(&CUxTheme::DrawThemeIcon, "DrawThemeIcon", E_FAIL, hTheme, hdc, iPartId, iStateId, pRect,
                   himl, iImageIndex);
}

// FALSE means either an undefined part or a missing library, and a caller cannot tell which.
BOOL CUxTheme::IsThemePartDefined(HTHEME hTheme, int iPartId, int iStateId) const
{
    return Forward(&CUxTheme::IsThemePartDefined, "IsThemePartDefined", FALSE, hTheme, iPartId, iStateId);
}

// Without the library the part counts as opaque, so a caller relying on this does not paint the
// parent behind it.
BOOL CUxTheme::IsThemeBackgroundPartiallyTransparent(HTHEME hTheme, int iPartId, int iStateId) const
{
    return Forward(&CUxTheme::IsThemeBackgroundPartiallyTransparent, "IsThemeBackgroundPartiallyTransparent",
                   FALSE, hTheme, iPartId, iStateId);
}

// The colour comes back through pColor, unlike GetThemeSysColor, which returns it and has white as
// its fall-back.
HRESULT CUxTheme::GetThemeColor(HTHEME hTheme, int iPartId, int iStateId, int iPropId, COLORREF* pColor) const
{
    return Forward(&CUxTheme::GetThemeColor, "GetThemeColor", E_FAIL, hTheme, iPartId, iStateId, iPropId,
                   pColor);
}

// Takes a device context, which GetThemeInt does not, although both write an int through piVal.
HRESULT CUxTheme::GetThemeMetric(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, int iPropId,
                                 int* piVal) const
{
    return Forward(&CUxTheme::GetThemeMetric, "GetThemeMetric", E_FAIL, hTheme, hdc, iPartId, iStateId,
                   iPropId, piVal);
}

// On the fall-back the buffer is not even terminated, so it must not be read as a string unless
// the call succeeded.
HRESULT CUxTheme::GetThemeString(HTHEME hTheme, int iPartId, int iStateId, int iPropId, LPWSTR pszBuff,
                                 int cchMaxBuffChars) const
{
    return Forward(&CUxTheme::GetThemeString, "GetThemeString", E_FAIL, hTheme, iPartId, iStateId, iPropId,
                   pszBuff, cchMaxBuffChars);
}

// Two answers come back: the result tells whether the value was read, pfVal holds the value
// itself.
HRESULT CUxTheme::GetThemeBool(HTHEME hTheme, int iPartId, int iStateId, int iPropId, BOOL* pfVal) const
{
    return Forward(&CUxTheme::GetThemeBool, "GetThemeBool", E_FAIL, hTheme, iPartId, iStateId, iPropId,
                   pfVal);
}

HRESULT CUxTheme::GetThemeInt(HTHEME hTheme, int iPartId, int iStateId, int iPropId, int* piVal) const
{
    return Forward(&CUxTheme::GetThemeInt, "GetThemeInt", E_FAIL, hTheme, iPartId, iStateId, iPropId, piVal);
}

// Has the same parameters as GetThemeInt, so only the name passed to Forward separates the two
// calls; it must be kept in step with the method.
HRESULT CUxTheme::GetThemeEnumValue(HTHEME hTheme, int iPartId, int iStateId, int iPropId, int* piVal) const
{
    return Forward(&CUxTheme::GetThemeEnumValue, "GetThemeEnumValue", E_FAIL, hTheme, iPartId, iStateId,
                   iPropId, piVal);
}

HRESULT CUxTheme::GetThemePosition(HTHEME hTheme, int iPartId, int iStateId, int iPropId, POINT* pPoint) const
{
    return Forward(&CUxTheme::GetThemePosition, "GetThemePosition", E_FAIL, hTheme, iPartId, iStateId,
                   iPropId, pPoint);
}

// The font description is written to pFont only by the library's function.
HRESULT CUxTheme::GetThemeFont(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, int iPropId,
                               LOGFONTW* pFont) const
{
    return Forward(&CUxTheme::GetThemeFont, "GetThemeFont", E_FAIL, hTheme, hdc, iPartId, iStateId, iPropId,
                   pFont);
}

HRESULT CUxTheme::GetThemeRect(HTHEME hTheme, int iPartId, int iStateId, int iPropId, RECT* pRect) const
{
    return Forward(&CUxTheme::GetThemeRect, "GetThemeRect", E_FAIL, hTheme, iPartId, iStateId, iPropId,
                   pRect);
}

// prc is handed on along with the margins' output and is not examined here.
HRESULT CUxTheme::GetThemeMargins(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, int iPropId, RECT* prc,
                                  MARGINS* pMargins) const
{
    return Forward(&CUxTheme::GetThemeMargins, "GetThemeMargins", E_FAIL, hTheme, hdc, iPartId, iStateId,
                   iPropId, prc, pMargins);
}

HRESULT CUxTheme::GetThemeIntList(HTHEME hTheme, int iPartId, int iStateId, int iPropId,
                                  INTLIST* pIntList) const
{
    return Forward(&CUxTheme::GetThemeIntList, "GetThemeIntList", E_FAIL, hTheme, iPartId, iStateId, iPropId,
                   pIntList);
}

HRESULT CUxTheme::GetThemePropertyOrigin(HTHEME hTheme, int iPartId, int iStateId, int iPropId,
                                         PROPERTYORIGIN* pOrigin) const
{
    return Forward(&CUxTheme::GetThemePropertyOrigin, "GetThemePropertyOrigin", E_FAIL, hTheme, iPartId,
                   iStateId, iPropId, pOrigin);
}

// The strings are passed on unchanged, null included; E_FAIL without the library leaves the window
// as it was.
HRESULT CUxTheme::SetWindowTheme(HWND hwnd, LPCWSTR pszSubAppName, LPCWSTR pszSubIdList) const
{
    return Forward(&CUxTheme::SetWindowTheme, "SetWindowTheme", E_FAIL, hwnd, pszSubAppName, pszSubIdList);
}

HRESULT CUxTheme::GetThemeFilename(HTHEME hTheme, int iPartId, int iStateId, int iPropId,
                                   LPWSTR pszThemeFileName, int cchMaxBuffChars) const
{
    return Forward(&CUxTheme::GetThemeFilename, "GetThemeFilename", E_FAIL, hTheme, iPartId, iStateId,
                   iPropId, pszThemeFileName, cchMaxBuffChars);
}

COLORREF CUxTheme::GetThemeSysColor(HTHEME hTheme, int iColorId) const
{
    return Forward(&CUxTheme::GetThemeSysColor, "GetThemeSysColor", kWhite, hTheme, iColorId);
}

// The null brush is given its type by the cast. A caller must be ready for it before painting.
HBRUSH CUxTheme::GetThemeSysColorBrush(HTHEME hTheme, int iColorId) const
{
    return Forward(&CUxTheme::GetThemeSysColorBrush, "GetThemeSysColorBrush", HBRUSH(nullptr), hTheme,
                   iColorId);
}

BOOL CUxTheme::GetThemeSysBool(HTHEME hTheme, int iBoolId) const
{
    return Forward(&CUxTheme::GetThemeSysBool, "GetThemeSysBool", FALSE, hTheme, iBoolId);
}

// The fall-back 0 cannot be told from a size that is really zero.
int CUxTheme::GetThemeSysSize(HTHEME hTheme, int iSizeId) const
{
    return Forward(&CUxTheme::GetThemeSysSize, "GetThemeSysSize", 0, hTheme, iSizeId);
}

HRESULT CUxTheme::GetThemeSysFont(HTHEME hTheme, int iFontId, LOGFONTW* plf) const
{
    return Forward(&CUxTheme::GetThemeSysFont, "GetThemeSysFont", E_FAIL, hTheme, iFontId, plf);
}

HRESULT CUxTheme::GetThemeSysString(HTHEME hTheme, int iStringId, LPWSTR pszStringBuff,
                                    int cchMaxStringChars) const
{
    return Forward(&CUxTheme::GetThemeSysString, "GetThemeSysString", E_FAIL, hTheme, iStringId,
                   pszStringBuff, cchMaxStringChars);
}

// Reports failure through its result, unlike GetThemeSysSize, whose fall-back looks like an
// ordinary value.
HRESULT CUxTheme::GetThemeSysInt(HTHEME hTheme, int iIntId, int* piValue) const
{
    return Forward(&CUxTheme::GetThemeSysInt, "GetThemeSysInt", E_FAIL, hTheme, iIntId, piValue);
}

// Without parameters the pack A is empty, and the library's function is called with no arguments.
BOOL CUxTheme::IsThemeActive() const
{
    return Forward(&CUxTheme::IsThemeActive, "IsThemeActive", FALSE);
}

BOOL CUxTheme::IsAppThemed() const
{
    return Forward(&CUxTheme::IsAppThemed, "IsAppThemed", FALSE);
}

// Shares the null fall-back of OpenThemeData, so a window without a theme handle and a missing
// library look the same.
HTHEME CUxTheme::GetWindowTheme(HWND hwnd) const
{
    return Forward(&CUxTheme::GetWindowTheme, "GetWindowTheme", kNoTheme, hwnd);
}

HRESULT CUxTheme::EnableThemeDialogTexture(HWND hwnd, DWORD dwFlags) const
{
    return Forward(&CUxTheme::EnableThemeDialogTexture, "EnableThemeDialogTexture", E_FAIL, hwnd, dwFlags);
}

BOOL CUxTheme::IsThemeDialogTextureEnabled(HWND hwnd) const
{
    return Forward(&CUxTheme::IsThemeDialogTextureEnabled, "IsThemeDialogTextureEnabled", FALSE, hwnd);
}

// Zero, that is no flag set, is the answer without the library.
DWORD CUxTheme::GetThemeAppProperties() const
{
    return Forward(&CUxTheme::GetThemeAppProperties, "GetThemeAppProperties", DWORD(0));
}

// The only method using the overload without a fall-back; a caller does not learn whether the
// flags reached the library.
void CUxTheme::SetThemeAppProperties(DWORD dwFlags) const
{
    Forward(&CUxTheme::SetThemeAppProperties, "SetThemeAppProperties", dwFlags);
}

// Three buffers, each followed by its own length. The fall-back writes to none of them, so they
// hold no usable strings after E_FAIL.
HRESULT CUxTheme::GetCurrentThemeName(LPWSTR pszThemeFileName, int cchMaxNameChars, LPWSTR pszColorBuff,
                                      int cchMaxColorChars, LPWSTR pszSizeBuff, int cchMaxSizeChars) const
{
    return Forward(&CUxTheme::GetCurrentThemeName, "GetCurrentThemeName", E_FAIL, pszThemeFileName,
                   cchMaxNameChars, pszColorBuff, cchMaxColorChars, pszSizeBuff, cchMaxSizeChars);
}

HRESULT CUxTheme::GetThemeDocumentationProperty(LPCWSTR pszThemeName, LPCWSTR pszPropertyName,
                                                LPWSTR pszValueBuff, int cchMaxValChars) const
{
    return Forward(&CUxTheme::GetThemeDocumentationProperty, "GetThemeDocumentationProperty", E_FAIL,
                   pszThemeName, pszPropertyName, pszValueBuff, cchMaxValChars);
}

HRESULT CUxTheme::DrawThemeParentBackground(HWND hwnd, HDC hdc, RECT* prc) const
{
    return Forward(&CUxTheme::DrawThemeParentBackground, "DrawThemeParentBackground", E_FAIL, hwnd, hdc, prc);
}

// Without the library the request fails with E_FAIL and is not remembered for later.
HRESULT CUxTheme::EnableTheming(BOOL fEnable) const
{
    return Forward(&CUxTheme::EnableTheming, "EnableTheming", E_FAIL, fEnable);
}

// The library is loaded at the first call and stays loaded until the program's static objects are
// destroyed; a failed load is therefore not tried again.
CUxTheme& GetUxTheme()
{
    static CUxTheme theme;
    return theme;
}
