// The shared dialog-template helper of every dialog and page: a dialog's controls are given as a
// table (window class, numeric id, caption, position and size in dialog units, style bits, resize
// anchors); the helper creates each control with its id, places it in dialog units converted from
// the dialog's font, and keeps it where its anchors say when the dialog is resized. Controls are
// found again by id (Platform::FindControl). Where a dialog gives no positions it uses Qt layouts
// and only the factory and the ids.
#pragma once

#include "ControlId.h"

#include <QFont>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

// A rectangle given as left, top, right and bottom, as dialog tables write it.
inline QRect DialogRect(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

namespace Controls
{
// A point of the dialog's client area in percent of its width and height; a control's corners
// keep their distance to their anchor points when the dialog is resized.
struct Anchor
{
    int x = 0;
    int y = 0;
    friend bool operator==(const Anchor&, const Anchor&) = default;
};
constexpr Anchor TOP_LEFT{0, 0};
constexpr Anchor TOP_CENTER{50, 0};
constexpr Anchor TOP_RIGHT{100, 0};
constexpr Anchor MIDDLE_LEFT{0, 50};
constexpr Anchor MIDDLE_CENTER{50, 50};
constexpr Anchor MIDDLE_RIGHT{100, 50};
constexpr Anchor BOTTOM_LEFT{0, 100};
constexpr Anchor BOTTOM_CENTER{50, 100};
constexpr Anchor BOTTOM_RIGHT{100, 100};
// As the bottom-right anchor: the same point as the top-left one (the control moves, keeping its
// size).
constexpr Anchor SAME_AS_TOP_LEFT{-1, -1};

// Dialog units of a font: a horizontal unit is a quarter of the font's average character width,
// a vertical unit an eighth of its height.
class CDialogUnits
{
public:
    explicit CDialogUnits(const QFont& font);
    CDialogUnits(int baseX, int baseY) : m_baseX(baseX), m_baseY(baseY) {}

    int BaseX() const { return m_baseX; }
    int BaseY() const { return m_baseY; }
    int XToPixels(int units) const { return units * m_baseX / 4; }
    int YToPixels(int units) const { return units * m_baseY / 8; }
    int XFromPixels(int pixels) const { return pixels * 4 / m_baseX; }
    int YFromPixels(int pixels) const { return pixels * 8 / m_baseY; }
    // A rectangle given as left, top, width and height in dialog units, in pixels.
    QRect ToPixels(const QRect& units) const;
    QSize ToPixels(const QSize& units) const;
    // A rectangle in pixels, in dialog units (both corners converted, rounded down).
    QRect FromPixels(const QRect& pixels) const;

private:
    int m_baseX;
    int m_baseY;
};

// One control of a dialog template.
struct DialogItem
{
    const char* className; // window class: "BUTTON", "EDIT", "STATIC", "COMBOBOX", "LISTBOX",
                           // "SCROLLBAR", "msctls_progress32", "CNumericEdit", "CUnitComboBox",
                           // "CImageButtonWithStyle", "CHyperLink", "CHoverButton", "CTreeListCtrl",
                           // "CDynamicToolBar"
    int id;
    const char* caption; // UTF-8; may be null
    int x, y, cx, cy;    // dialog units
    uint32_t style;      // WS_/BS_/ES_/SS_/CBS_ bits; WS_CHILD and WS_VISIBLE are implied
    Anchor topLeft = TOP_LEFT;
    Anchor bottomRight = SAME_AS_TOP_LEFT;
};

// Creates one control of a window class with its style bits, caption and id; null for a class
// the factory does not know. The control keeps its class and style in the properties "winClass"
// and "winStyle".
QWidget* CreateControl(const QString& className, uint32_t style, const QString& caption, int id, QWidget* parent);
using ControlFactory = std::function<QWidget*(uint32_t style, const QString& caption, QWidget* parent)>;
// Adds a window class of the module's own to the factory.
void RegisterControlClass(const QString& className, ControlFactory factory);
// Deletes the controls of a dialog (its direct children that carry an id), so that it can be
// made again from a template.
void DeleteDialogControls(QWidget* dialog);
// Places a control at a rectangle in pixels. A combo box's template height includes its dropped
// list: the control itself keeps the height of its closed field.
void PlaceControl(QWidget* control, const QRect& pixels);
// Style bits a control was created with (0 when it was not created by the factory).
uint32_t ControlStyle(const QWidget* control);
// Text without the mnemonic marks of a caption ("&&" stays one "&").
using Platform::StripMnemonic;

// Keeps anchored controls in place while their dialog changes size. The design size is the
// dialog's client size for which the controls' design rectangles hold.
class CResizeLayout
{
public:
    void SetDesignSize(const QSize& size) { m_designSize = size; }
    const QSize& DesignSize() const { return m_designSize; }

    // Anchors a control with its current geometry as design rectangle (SAME_AS_TOP_LEFT as
    // bottom-right anchor keeps its size).
    void AddAnchor(QWidget* control, Anchor topLeft, Anchor bottomRight);
    void AddAnchor(QWidget* control, Anchor topLeft) { AddAnchor(control, topLeft, topLeft); }
    void RemoveAnchor(QWidget* control);
    void RemoveAllAnchors();
    bool HasAnchor(const QWidget* control) const;
    // Places every anchored control for the given anchoring rectangle.
    void ArrangeLayout(const QRect& anchoring) const;

private:
    struct Entry
    {
        QPointer<QWidget> control;
        QRect design;
        Anchor topLeft;
        Anchor bottomRight;
    };
    std::vector<Entry> m_entries;
    QSize m_designSize;
};

// Adds controls to a dialog one after the other: each is created with its id, placed at its
// rectangle in dialog units of the dialog's font (as the font is when the builder is made) and
// follows the one before in the tab order.
class CDialogBuilder
{
public:
    explicit CDialogBuilder(QWidget* dialog) : m_dialog(dialog), m_units(dialog->font()) {}
    // The control made, or null for a class the factory does not know.
    QWidget* Add(const QString& className, uint32_t style, const QString& caption, int id, const QRect& units);

private:
    QWidget* m_dialog;
    CDialogUnits m_units;
    QWidget* m_previous = nullptr;
};

// Creates the table's controls in the dialog in table order (the tab order), places them in
// dialog units of the dialog's font and, when a layout is given, anchors each one as the table
// says. Returns the number of controls created.
int CreateDialogControls(QWidget* dialog, const DialogItem* items, size_t count, CResizeLayout* layout = nullptr);
template <size_t N>
int CreateDialogControls(QWidget* dialog, const DialogItem (&items)[N], CResizeLayout* layout = nullptr)
{
    return CreateDialogControls(dialog, items, N, layout);
}

// Typed look-up of a control by id.
template <class T> T* GetDlgItem(QWidget* dialog, int id)
{
    return qobject_cast<T*>(Platform::FindControl(dialog, id));
}
// Text of a control (edit, label, button, combo box); empty when there is none.
QString GetDlgItemText(QWidget* dialog, int id);
// Sets the text of a control; false when there is none.
bool SetDlgItemText(QWidget* dialog, int id, const QString& text);

// Key handling of a dialog: Enter moves to the next control (except on buttons and multi-line
// edits), and Escape is swallowed instead of cancelling the dialog.
enum DialogKeys : unsigned
{
    DialogKeysDefault = 0,
    EnterActsAsTab = 1,
    SwallowEscape = 2
};
void SetDialogKeys(QWidget* dialog, unsigned keys);
// True when Enter pressed in the control acts as Tab: the nearest dialog around it (up to its
// window) that has key handling set moves on with Enter. Controls that take Enter themselves (a
// grid and its cell editors) ask this to move on in their own way.
bool EnterActsAsTabFor(const QWidget* control);
} // namespace Controls
