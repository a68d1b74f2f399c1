/*
 * Builds a dialog's controls from a table of class names, style bits and dialog-unit rectangles,
 * and keeps them in place afterwards. CreateDialogControls hands each table row to CDialogBuilder,
 * which makes the widget through CreateControl, converts its rectangle with CDialogUnits and links
 * it into the tab order; a given CResizeLayout then records the placed geometry. CreateControl
 * tries the built-in classes first and then a process-wide table of registered factories, guarded
 * by a mutex. The id and style stored on the widget let later calls find it, read its style or
 * delete it. Key handling is separate: an event filter owned by the dialog.
 */
#include "DialogTemplate.h"

#include "DynamicToolBar.h"
#include "HoverButton.h"
#include "HyperLink.h"
#include "ImageButtonWithStyle.h"
#include "NumericEdit.h"
#include "TreeListCtrl.h"
#include "UnitComboBox.h"
#include "WinStyles.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMutex>
#include <QMutexLocker>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextEdit>

#include <algorithm>

using namespace WinStyle;

namespace Controls
{
CDialogUnits::CDialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The 52 letters are averaged with rounding: a width of 365 pixels gives 365 / 26 = 14, then
    // (14 + 1) / 2 = 7. The lower limit of 1 keeps XFromPixels and YFromPixels from dividing by
    // zero.
    m_baseX = std::max(1, (width / 26 + 1) / 2);
    m_baseY = std::max(1, metrics.height());
}

QRect CDialogUnits::ToPixels(const QRect& units) const
{
    // Both corners are converted, so that neighbouring controls keep their common edges.
    const int left = XToPixels(units.left());
    const int top = YToPixels(units.top());
    // With a base of 7, a control at unit 1 with width 1 spans pixels 1 to 3, so a neighbour at
    // unit 2 starts exactly at its edge. Converting the width alone would give 1 pixel and leave a
    // gap.
    const int right = XToPixels(units.left() + units.width());
    const int bottom = YToPixels(units.top() + units.height());
    return QRect(left, top, right - left, bottom - top);
}

// A size has no position to round against, so it may differ by a pixel from the size of a
// converted rectangle with the same units.
QSize CDialogUnits::ToPixels(const QSize& units) const
{
    return QSize(XToPixels(units.width()), YToPixels(units.height()));
}

QRect CDialogUnits::FromPixels(const QRect& pixels) const
{
    const int left = XFromPixels(pixels.left());
    const int top = YFromPixels(pixels.top());
    // The far edge is left plus width because QRect::right() lies one pixel short of it. Rounding
    // down means a round trip can lose a unit: with a base of 7, 2 units become 3 pixels, which
    // come back as 1 unit.
    return QRect(left, top, XFromPixels(pixels.left() + pixels.width()) - left,
                 YFromPixels(pixels.top() + pixels.height()) - top);
}

namespace
{
// Guards the table behind Factories(), which takes no lock itself: callers hold this mutex for as
// long as they use the returned reference.
QMutex g_factoryMutex;

QHash<QString, ControlFactory>& Factories()
{
    static QHash<QString, ControlFactory> table;
    return table;
}

// The type bits form one number, not separate flags, so they are masked out and compared as a
// whole. Types without a case of their own are aligned left and top.
Qt::Alignment StaticAlignment(uint32_t style)
{
    switch (style & SS_TYPEMASK)
    {
    case SS_CENTER:
        return Qt::AlignHCenter | Qt::AlignTop;
    case SS_RIGHT:
        return Qt::AlignRight | Qt::AlignTop;
    default:
        return Qt::AlignLeft | Qt::AlignTop;
    }
}

QWidget* CreateButton(uint32_t style, const QString& caption, QWidget* parent)
{
    switch (style & BS_TYPEMASK)
    {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    {
        auto* box = new QCheckBox(caption, parent);
        const uint32_t kind = style & BS_TYPEMASK;
        // The automatic and the plain kinds give the same widget, since a Qt check box changes its
        // state on a click by itself; the kind only decides whether there is a third state.
        box->setTristate(kind == BS_3STATE || kind == BS_AUTO3STATE);
        return box;
    }
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return new QRadioButton(caption, parent);
    case BS_GROUPBOX:
        return new QGroupBox(Platform::StripMnemonic(caption), parent);
    default:
    {
        auto* button = new QPushButton(caption, parent);
        // Inside a QDialog a push button is auto-default from the start and would take over Enter
        // on getting the focus. Switching that off leaves the default role to the button with
        // BS_DEFPUSHBUTTON.
        button->setAutoDefault(false);
        button->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        return button;
    }
    }
}

QWidget* CreateEdit(uint32_t style, const QString& caption, QWidget* parent)
{
    // A multi-line edit takes over just the read-only bit; the password and alignment bits below
    // apply to single-line edits.
    if (style & ES_MULTILINE)
    {
        auto* edit = new QPlainTextEdit(caption, parent);
        edit->setReadOnly(style & ES_READONLY);
        return edit;
    }
    auto* edit = new QLineEdit(caption, parent);
    edit->setReadOnly(style & ES_READONLY);
    if (style & ES_PASSWORD)
        edit->setEchoMode(QLineEdit::Password);
    // Centring is tested first, so it wins when a style carries both alignment bits.
    if (style & ES_CENTER)
        edit->setAlignment(Qt::AlignCenter);
    else if (style & ES_RIGHT)
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return edit;
}

QWidget* CreateStatic(uint32_t style, const QString& caption, QWidget* parent)
{
    const uint32_t kind = style & SS_TYPEMASK;
    if (kind == 0x10 || kind == 0x11 || kind == 0x12 || (kind >= 0x04 && kind <= 0x09))
    {
        // Lines, frames and rectangles.
        auto* frame = new QFrame(parent);
        // Kinds 0x10 and 0x11 become a horizontal and a vertical line; the others let in by the
        // test above become a box.
        frame->setFrameShape(kind == 0x10 ? QFrame::HLine : kind == 0x11 ? QFrame::VLine : QFrame::Box);
        frame->setFrameShadow(QFrame::Sunken);
        return frame;
    }
    auto* label = new QLabel(parent);
    // Bit 0x80 keeps the ampersands of the caption as written; without it they are taken as
    // mnemonic marks and stripped.
    if (kind != 0x03 && kind != 0x0E && kind != 0x0F) // icons and pictures have no text
        label->setText((style & 0x80) ? caption : Platform::StripMnemonic(caption));
    label->setAlignment(StaticAlignment(style));
    label->setWordWrap(kind != 0x0B && kind != 0x0C);
    // QLabel guesses the format by default, so a caption that looks like HTML would be rendered as
    // rich text; plain text shows it literally.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QWidget* CreateComboBox(uint32_t style, const QString&, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    const uint32_t kind = style & 0x3;
    combo->setEditable(kind == CBS_SIMPLE || kind == CBS_DROPDOWN);
    if (style & CBS_SORT)
        combo->setInsertPolicy(QComboBox::InsertAlphabetically);
    return combo;
}

QWidget* CreateListBox(uint32_t style, const QString&, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    if (style & LBS_EXTENDEDSEL)
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    else if (style & LBS_MULTIPLESEL)
        list->setSelectionMode(QAbstractItemView::MultiSelection);
    // With sorting on, items added later go to their sorted row, so a row number does not tell the
    // order of insertion.
    list->setSortingEnabled(style & LBS_SORT);
    return list;
}

// Compares class names in upper case, so "msctls_progress32" and "MSCTLS_PROGRESS32" are the same
// class. A null result is no error yet: it sends CreateControl on to the registered factories.
QWidget* BuiltInControl(const QString& className, uint32_t style, const QString& caption, QWidget* parent)
{
    const QString name = className.toUpper();
    if (name == QLatin1String("BUTTON"))
        return CreateButton(style, caption, parent);
    if (name == QLatin1String("EDIT"))
        return CreateEdit(style, caption, parent);
    if (name == QLatin1String("STATIC"))
        return CreateStatic(style, caption, parent);
    if (name == QLatin1String("COMBOBOX"))
        return CreateComboBox(style, caption, parent);
    if (name == QLatin1String("LISTBOX"))
        return CreateListBox(style, caption, parent);
    if (name == QLatin1String("SCROLLBAR"))
        return new QScrollBar((style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
    if (name == QLatin1String("MSCTLS_PROGRESS32"))
    {
        auto* bar = new QProgressBar(parent);
        bar->setTextVisible(false);
        bar->setRange(0, 100);
        bar->setValue(0);
        return bar;
    }
    if (name == QLatin1String("CNUMERICEDIT"))
    {
        auto* edit = new CNumericEdit(parent);
        edit->setText(caption);
        edit->setReadOnly(style & ES_READONLY);
        return edit;
    }
    if (name == QLatin1String("CUNITCOMBOBOX"))
        return new CUnitComboBox(parent);
    if (name == QLatin1String("CIMAGEBUTTONWITHSTYLE"))
    {
        auto* button = new CImageButtonWithStyle(parent);
        button->setText(caption);
        button->SetButtonStyle(style);
        return button;
    }
    if (name == QLatin1String("CHYPERLINK"))
    {
        auto* link = new CHyperLink(parent);
        link->setText(Platform::StripMnemonic(caption));
        return link;
    }
    if (name == QLatin1String("CTREELISTCTRL"))
        return new CTreeListCtrl(parent);
    if (name == QLatin1String("CDYNAMICTOOLBAR"))
        return new CDynamicToolBar(parent);
    if (name == QLatin1String("CHOVERBUTTON"))
    {
        auto* button = new CHoverButton(parent);
        button->SetText(caption);
        return button;
    }
    return nullptr;
}
} // namespace

// Stores the name in upper case, as CreateControl looks it up. Registering a name again replaces
// its factory, but a built-in name such as "EDIT" keeps its built-in control because that is tried
// first.
void RegisterControlClass(const QString& className, ControlFactory factory)
{
    QMutexLocker lock(&g_factoryMutex);
    Factories().insert(className.toUpper(), std::move(factory));
}

QWidget* CreateControl(const QString& className, uint32_t style, const QString& caption, int id, QWidget* parent)
{
    QWidget* control = BuiltInControl(className, style, caption, parent);
    if (!control)
    {
        ControlFactory factory;
        {
            // The factory is copied under the lock and called after its release. QMutex is not
            // recursive by default, so a factory that itself creates or registers a control class
            // would deadlock if the lock were still held. An unknown name yields an empty
            // function, which the test below skips.
            QMutexLocker lock(&g_factoryMutex);
            factory = Factories().value(className.toUpper());
        }
        if (factory)
            control = factory(style, caption, parent);
    }
    if (!control)
        return nullptr;
    Platform::SetControlId(control, id);
    control->setProperty("winClass", className);
    control->setProperty("winStyle", static_cast<qulonglong>(style));
    if (style & WS_DISABLED)
        control->setEnabled(false);
    // A button without WS_TABSTOP drops out of the Tab order but can still take the focus by a
    // click. FocusNext passes over it for the same reason.
    if (!(style & WS_TABSTOP) && qobject_cast<QAbstractButton*>(control))
        control->setFocusPolicy(Qt::ClickFocus);
    // Controls without WS_VISIBLE are created hidden; the others show with their dialog.
    control->setHidden(!(style & WS_VISIBLE));
    return control;
}

void DeleteDialogControls(QWidget* dialog)
{
    if (!dialog)
        return;
    // findChildren returns a finished list, so deleting a child does not disturb the loop.
    // Children without an id stay, as does the key filter, which is no widget. Anchors of deleted
    // controls turn null through their QPointer.
    for (QWidget* child : dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (Platform::HasControlId(child))
            delete child;
}

void PlaceControl(QWidget* control, const QRect& pixels)
{
    if (!control)
        return;
    QRect rect = pixels;
    // The smaller height wins: a template height of 100 pixels with a size hint of 24 gives 24,
    // while a template height of 20 stays 20.
    if (qobject_cast<QComboBox*>(control))
        rect.setHeight(std::min(rect.height(), control->sizeHint().height()));
    control->setGeometry(rect);
}

uint32_t ControlStyle(const QWidget* control)
{
    // A widget without the property yields an invalid QVariant, which converts to 0.
    return control ? static_cast<uint32_t>(control->property("winStyle").toULongLong()) : 0;
}

void CResizeLayout::AddAnchor(QWidget* control, Anchor topLeft, Anchor bottomRight)
{
    if (!control)
        return;
    // Dropping an earlier entry first keeps one entry per control, so anchoring again replaces the
    // old anchors.
    RemoveAnchor(control);
    // The marker must be resolved here, since ArrangeLayout would take its -1 as a percentage.
    if (bottomRight == SAME_AS_TOP_LEFT)
        bottomRight = topLeft;
    // The geometry is read at this moment, so the control must already be placed, and the dialog
    // must have its design size.
    m_entries.push_back({control, control->geometry(), topLeft, bottomRight});
}

void CResizeLayout::RemoveAnchor(QWidget* control)
{
    // Entries whose control has been deleted are cleared out in the same pass.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [control](const Entry& e) { return e.control == control || !e.control; }),
                    m_entries.end());
}

void CResizeLayout::RemoveAllAnchors() { m_entries.clear(); }

bool CResizeLayout::HasAnchor(const QWidget* control) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [control](const Entry& e) { return e.control == control; });
}

// Starts from the design rectangles each time, so rounding does not add up over many resizes. For
// a design size of 200 x 100 and a rectangle of 300 x 150 at the origin, dx is 100 and dy is 50: a
// control at (140, 80) anchored BOTTOM_RIGHT moves to (240, 130) with its size kept, and one
// anchored TOP_LEFT to BOTTOM_RIGHT grows by 100 x 50.
void CResizeLayout::ArrangeLayout(const QRect& anchoring) const
{
    const int dx = anchoring.width() - m_designSize.width();
    const int dy = anchoring.height() - m_designSize.height();
    for (const Entry& e : m_entries)
    {
        if (!e.control)
            continue;
        const int left = anchoring.left() + e.design.left() + dx * e.topLeft.x / 100;
        const int top = anchoring.top() + e.design.top() + dy * e.topLeft.y / 100;
        const int right = anchoring.left() + e.design.left() + e.design.width() + dx * e.bottomRight.x / 100;
        const int bottom = anchoring.top() + e.design.top() + e.design.height() + dy * e.bottomRight.y / 100;
        // When the dialog shrinks below the design size, dx and dy are negative and the corners
        // may cross; the size then stops at 0.
        const QRect target(left, top, std::max(0, right - left), std::max(0, bottom - top));
        if (e.control->geometry() != target)
            e.control->setGeometry(target);
    }
}

QWidget* CDialogBuilder::Add(const QString& className, uint32_t style, const QString& caption, int id,
                             const QRect& units)
{
    QWidget* control = CreateControl(className, style, caption, id, m_dialog);
    if (!control)
        return nullptr;
    PlaceControl(control, m_units.ToPixels(units));
    // Controls that take no focus, such as plain labels, are left out of the chain, so m_previous
    // stays the last control that can take it.
    if (control->focusPolicy() != Qt::NoFocus)
    {
        if (m_previous)
            QWidget::setTabOrder(m_previous, control);
        m_previous = control;
    }
    return control;
}

// Skips and does not count a row of unknown class, so a result below count shows that some are
// missing. The layout's design size is not set here: the caller gives it with SetDesignSize before
// ArrangeLayout is used.
int CreateDialogControls(QWidget* dialog, const DialogItem* items, size_t count, CResizeLayout* layout)
{
    if (!dialog || !items)
        return 0;
    CDialogBuilder builder(dialog);
    int created = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const DialogItem& item = items[i];
        QWidget* control = builder.Add(QString::fromLatin1(item.className), item.style | WS_CHILD | WS_VISIBLE,
                                       QString::fromUtf8(item.caption ? item.caption : ""), item.id,
                                       QRect(item.x, item.y, item.cx, item.cy));
        if (!control)
            continue;
        if (layout)
            layout->AddAnchor(control, item.topLeft, item.bottomRight);
        ++created;
    }
    return created;
}

QString GetDlgItemText(QWidget* dialog, int id)
{
    QWidget* control = Platform::FindControl(dialog, id);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->text();
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentText();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        return plain->toPlainText();
    if (auto* group = qobject_cast<QGroupBox*>(control))
        return group->title();
    // Other widget types keep their text in the window title, where SetDlgItemText puts it. A
    // missing control fails all the casts above and gives an empty string.
    return control ? control->windowTitle() : QString();
}

bool SetDlgItemText(QWidget* dialog, int id, const QString& text)
{
    QWidget* control = Platform::FindControl(dialog, id);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->isEditable())
        combo->setEditText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        plain->setPlainText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(text);
    else if (control)
        control->setWindowTitle(text);
    // The result tells only that a control with this id exists.
    return control != nullptr;
}

namespace
{
// Has no Q_OBJECT macro, so qobject_cast cannot find it; it is looked up by its object name and
// cast statically. That name must not be given to another direct child of a dialog. The dialog is
// its parent and deletes it.
class CDialogKeyFilter : public QObject
{
public:
    CDialogKeyFilter(QWidget* dialog, unsigned keys) : QObject(dialog), m_keys(keys), m_dialog(dialog)
    {
        setObjectName(QLatin1String(kName));
    }
    static constexpr const char* kName = "CDialogKeyFilter";
    unsigned m_keys;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sits on the dialog alone, so it sees a key press once the focused control has
        // ignored it and Qt passes it up to the dialog.
        if (watched != m_dialog || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Escape together with a modifier is let through, and a ShortcutOverride event is passed
        // on, so just the plain key press is swallowed.
        if ((m_keys & SwallowEscape) && key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier)
            return event->type() == QEvent::KeyPress;
        if ((m_keys & EnterActsAsTab) && event->type() == QEvent::KeyPress &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
        {
            QWidget* focus = m_dialog->focusWidget();
            // Buttons and multi-line edits have their own use for Enter, so the press goes on to
            // the dialog's normal handling. In the other cases returning true keeps QDialog from
            // pressing its default button.
            if (qobject_cast<QAbstractButton*>(focus) || qobject_cast<QPlainTextEdit*>(focus) ||
                qobject_cast<QTextEdit*>(focus))
                return false;
            FocusNext(focus ? focus : m_dialog);
            return true;
        }
        return false;
    }

private:
    // The next control of the dialog that takes the focus by Tab.
    void FocusNext(QWidget* from) const
    {
        // The focus chain is a ring through the whole window, so the walk ends when it is back at
        // its start, leaving the focus alone if nothing fits. The ancestor test keeps it from
        // leaving this dialog for a neighbouring page.
        for (QWidget* next = from->nextInFocusChain(); next && next != from; next = next->nextInFocusChain())
            if ((next->focusPolicy() & Qt::TabFocus) && next->isEnabled() && next->isVisible() &&
                m_dialog->isAncestorOf(next))
            {
                next->setFocus(Qt::TabFocusReason);
                return;
            }
    }

    QWidget* m_dialog;
};
} // namespace

// Keeps one filter per dialog: a further call replaces the key mask instead of adding a second
// filter, and DialogKeysDefault makes the existing one pass everything.
void SetDialogKeys(QWidget* dialog, unsigned keys)
{
    if (!dialog)
        return;
    auto* filter = static_cast<CDialogKeyFilter*>(
        dialog->findChild<QObject*>(QLatin1String(CDialogKeyFilter::kName), Qt::FindDirectChildrenOnly));
    if (!filter)
    {
        filter = new CDialogKeyFilter(dialog, keys);
        dialog->installEventFilter(filter);
    }
    filter->m_keys = keys;
}

bool EnterActsAsTabFor(const QWidget* control)
{
    for (const QWidget* w = control; w; w = w->parentWidget())
    {
        // The first filter found going outwards decides, even when its mask lacks EnterActsAsTab,
        // so an inner page can differ from the dialog around it.
        if (const auto* filter = static_cast<const CDialogKeyFilter*>(
                w->findChild<QObject*>(QLatin1String(CDialogKeyFilter::kName), Qt::FindDirectChildrenOnly)))
            return (filter->m_keys & EnterActsAsTab) != 0;
        // Keys go no further than the control's window.
        if (w->isWindow())
            break;
    }
    return false;
}
} // namespace Controls
