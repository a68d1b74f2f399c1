#include "HartComboBox.h"

#include "FormatText.h"
#include "HartTextIds.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QMouseEvent>
#include <QTimerEvent>
#include <QWidgetItem>

namespace
{
const QString kEmptyValue = QStringLiteral("-1");
} // namespace

// The combo box's place in its layout. A hidden widget hears nothing of the moves a layout gives
// it, so the place itself puts the twin where the combo box goes, also while the twin stands in
// for it (a page that grows, scrolls or folds a group away moves both).
class CHartComboBoxLayoutItem final : public QWidgetItem
{
public:
    explicit CHartComboBoxLayoutItem(CHartComboBox* combo) : QWidgetItem(combo), m_combo(combo) {}
    void setGeometry(const QRect& rect) override
    {
        QWidgetItem::setGeometry(rect);
        m_combo->PlaceTwin();
    }

    // Puts such a place in the stead of the combo box's plain one in the layout tree; false when
    // the combo box is in none of the layouts.
    static bool Install(QLayout* layout, CHartComboBox* combo)
    {
        if (!layout)
            return false;
        const int index = layout->indexOf(combo);
        if (index >= 0)
        {
            if (dynamic_cast<CHartComboBoxLayoutItem*>(layout->itemAt(index)))
                return true;
            const Qt::Alignment alignment = layout->itemAt(index)->alignment();
            auto* item = new CHartComboBoxLayoutItem(combo);
            item->setAlignment(alignment);
            if (auto* grid = qobject_cast<QGridLayout*>(layout))
            {
                int row = 0, column = 0, rows = 1, columns = 1;
                grid->getItemPosition(index, &row, &column, &rows, &columns);
                delete grid->takeAt(index);
                grid->addItem(item, row, column, rows, columns, alignment);
            }
            else if (auto* box = qobject_cast<QBoxLayout*>(layout))
            {
                const int stretch = box->stretch(index);
                delete box->takeAt(index);
                box->insertItem(index, item);
                box->setStretch(index, stretch);
            }
            else if (auto* form = qobject_cast<QFormLayout*>(layout))
            {
                int row = 0;
                QFormLayout::ItemRole role = QFormLayout::FieldRole;
                form->getItemPosition(index, &row, &role);
                delete form->takeAt(index);
                form->setItem(row, role, item);
            }
            else
            {
                delete item;
                return false;
            }
            return true;
        }
        for (int i = 0; i < layout->count(); ++i)
            if (Install(layout->itemAt(i)->layout(), combo))
                return true;
        return false;
    }

private:
    CHartComboBox* m_combo;
};

// The combo box's twin. Whoever deletes it (the combo box, or the parent it was placed in), the
// combo box's watch on it ends as it begins to go, before it is no edit any more.
class CHartComboBoxTwin final : public CHartEdit
{
public:
    explicit CHartComboBoxTwin(CHartComboBox* combo) : m_combo(combo) {}
    ~CHartComboBoxTwin() override { removeEventFilter(m_combo); }

private:
    CHartComboBox* m_combo;
};

CHartComboBox::CHartComboBox(QWidget* parent) : QComboBox(parent), m_twin(new CHartComboBoxTwin(this))
{
    setMouseTracking(true);
    // Hidden while its twin stands in, it keeps its place in a layout.
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    m_twin->setReadOnly(true);
    // Opening a page for typing leaves the twin as it is: it only shows the selection.
    m_twin->setProperty("alwaysReadOnly", true);
    SetTextsAll(kEmptyValue);
    // A selection by the operator (mouse or keys) re-evaluates the state at once.
    connect(this, &QComboBox::activated, this, [this] { IsModified(TRUE); });
}

CHartComboBox::~CHartComboBox() { delete m_twin.data(); }

void CHartComboBox::CreateReadOnlyEdit(QWidget* parent)
{
    if (!m_twin)
        return;
    if (!m_twinCreated)
    {
        m_twin->setParent(parent);
        m_twin->setFont(font());
        m_twin->setReadOnly(true);
        m_twinCreated = true;
        // A combo box placed by hand (no layout holds it) has its twin placed again when it shows.
        if (!parentWidget() || !CHartComboBoxLayoutItem::Install(parentWidget()->layout(), this))
            m_twin->installEventFilter(this);
        // The twin stands in only for a combo box that is shown and disabled.
        SyncTwin();
    }
    PlaceTwin();
    m_twin->update();
}

void CHartComboBox::SyncTwin()
{
    if (!HasReadOnlyEdit())
        return;
    const bool shown = m_showState != SW_HIDE;
    const bool standIn = m_showState == SW_SHOW && !isEnabled();
    if (standIn)
        m_twin->setReadOnly(true);
    m_twin->setVisible(standIn);
    setVisible(shown && !standIn);
}

void CHartComboBox::PlaceTwin()
{
    if (!HasReadOnlyEdit())
        return;
    QRect rect = geometry();
    if (QWidget* parent = m_twin->parentWidget(); parent && parent != parentWidget())
        rect.moveTopLeft(parent->mapFromGlobal(mapToGlobal(QPoint(0, 0))));
    m_twin->setGeometry(rect);
}

void CHartComboBox::moveEvent(QMoveEvent* event)
{
    QComboBox::moveEvent(event);
    PlaceTwin();
}

void CHartComboBox::resizeEvent(QResizeEvent* event)
{
    QComboBox::resizeEvent(event);
    PlaceTwin();
}

bool CHartComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && m_twin && watched == static_cast<QObject*>(m_twin.data()))
        PlaceTwin();
    return QComboBox::eventFilter(watched, event);
}

BOOL CHartComboBox::ShowWindow(int command)
{
    const bool wasVisible = isVisible();
    m_showState = command;
    // Hidden for its twin it keeps its place; hidden for good it gives its row up.
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(command != SW_HIDE);
    setSizePolicy(policy);
    if (HasReadOnlyEdit())
        SyncTwin();
    else
        setVisible(command != SW_HIDE);
    return wasVisible ? TRUE : FALSE;
}

void CHartComboBox::SetWindowPos(const QRect& geometry)
{
    if (HasReadOnlyEdit())
        m_twin->setGeometry(geometry);
    setGeometry(geometry);
}

void CHartComboBox::SetWindowText(const QString& text)
{
    if (isEditable())
        setEditText(text);
    if (HasReadOnlyEdit())
        m_twin->SetFilteredText(text);
}

int CHartComboBox::SetCurSel(int index)
{
    setCurrentIndex(index < count() ? index : -1);
    if (HasReadOnlyEdit())
        m_twin->SetFilteredText(currentText());
    IsModified(TRUE);
    return index >= 0 && index < count() ? index : -1;
}

int CHartComboBox::FindItemData(int data) const
{
    for (int i = 0; i < count(); ++i)
        if (itemData(i).toInt() == data)
            return i;
    return -1;
}

void CHartComboBox::AddItem(int data, int tqsId, const QString& text)
{
    if (m_itemMap.count(data))
        return;
    AppendItem(text, data);
    m_itemMap[data] = tqsId;
}

void CHartComboBox::AppendItem(const QString& text, int data)
{
    const int before = currentIndex();
    addItem(text, data);
    if (before < 0 && currentIndex() >= 0)
        setCurrentIndex(-1);
}

void CHartComboBox::ResetContent()
{
    clear();
    m_itemMap.clear();
    m_unlistedValue.clear();
}

QString CHartComboBox::ItemTextFor(const QString& value) const
{
    const int index = FindItemData(TextToInt(value));
    return index >= 0 ? itemText(index) : value;
}

int CHartComboBox::TqsIdOf(int data) const
{
    const auto it = m_itemMap.find(data);
    return it != m_itemMap.end() ? it->second : -1;
}

QString CHartComboBox::TwinValue(const QString& value) const
{
    return value == kEmptyValue ? m_twin->GetEmptyValue() : ItemTextFor(value);
}

void CHartComboBox::SetState(int state, const QString& text)
{
    CHartControl::SetState(state, text);
    if (m_twin)
        m_twin->SetState(state, text);
}

void CHartComboBox::SetToolTip(CToolTipEx* tip)
{
    CHartControl::SetToolTip(tip);
    if (m_twin)
        m_twin->SetToolTip(tip);
}

void CHartComboBox::SetTranslator(CWinAppEx* translator)
{
    CHartControl::SetTranslator(translator);
    if (m_twin)
        m_twin->SetTranslator(translator);
}

void CHartComboBox::Redraw()
{
    ApplyStateColours(this, isEnabled(), true);
    update();
    if (HasReadOnlyEdit() && m_twin->isVisible())
        m_twin->Redraw();
}

QString CHartComboBox::GetGuiValue()
{
    const int index = currentIndex();
    if (index >= 0)
        return QString::number(itemData(index).toInt());
    return m_unlistedValue.isEmpty() ? kEmptyValue : m_unlistedValue;
}

BOOL CHartComboBox::SetGuiValue(const QString& value)
{
    // An empty text (a value the document does not hold) selects nothing too, rather than the
    // item of code 0.
    m_unlistedValue.clear();
    if (value == kEmptyValue || value.isEmpty())
    {
        SetCurSel(-1);
        return TRUE;
    }
    const int index = FindItemData(TextToInt(value));
    SetCurSel(index);
    if (index < 0)
    {
        // A value the list cannot show: the state compares it, not the empty selection.
        m_unlistedValue = value;
        IsModified(TRUE);
    }
    return index >= 0 ? TRUE : FALSE;
}

int CHartComboBox::GetTqsId()
{
    const int index = currentIndex();
    return index >= 0 ? TqsIdOf(itemData(index).toInt()) : -1;
}

QString CHartComboBox::GetEmptyValue() { return kEmptyValue; }

QString CHartComboBox::FormatValue(const QString& value)
{
    if (value.isEmpty())
        return value;
    const int code = TextToInt(value);
    if (code == -1)
        return TranslatorText(GetHartTextIds().noSelection);
    const int index = FindItemData(code);
    return index >= 0 ? itemText(index) : value;
}

void CHartComboBox::SetEditable(BOOL editable)
{
    if (HasReadOnlyEdit())
        m_twin->SetFilteredText(currentText());
    // A hidden combo box stays hidden whatever its state (SyncTwin).
    setEnabled(editable != FALSE);
    SyncTwin();
}

BOOL CHartComboBox::IsEditable() { return isEnabled() ? TRUE : FALSE; }

void CHartComboBox::SetReadValue(const QString& value)
{
    CHartControl::SetReadValue(value);
    if (m_twin)
        m_twin->SetReadValue(TwinValue(value));
}

QString CHartComboBox::GetWriteValue()
{
    if (m_twin)
        m_twin->GetWriteValue();
    return CHartControl::GetWriteValue();
}

BOOL CHartComboBox::IsModified(BOOL update)
{
    if (m_twin)
        m_twin->IsModified(update);
    return CHartControl::IsModified(update);
}

void CHartComboBox::SetReadValueText(const QString& text)
{
    CHartControl::SetReadValueText(text);
    if (m_twin)
        m_twin->SetReadValueText(TwinValue(text));
}

void CHartComboBox::SetWrittenValue(const QString& text)
{
    CHartControl::SetWrittenValue(text);
    if (m_twin)
        m_twin->SetWrittenValue(TwinValue(text));
}

void CHartComboBox::SetAuxText(const QString& text)
{
    CHartControl::SetAuxText(text);
    if (m_twin)
        m_twin->SetAuxText(text);
}

void CHartComboBox::SetAuxValue(const QString& text)
{
    CHartControl::SetAuxValue(text);
    if (m_twin)
        m_twin->SetAuxValue(TwinValue(text));
}

void CHartComboBox::SetDataKey(const QString& key)
{
    CHartControl::SetDataKey(key);
    if (m_twin)
        m_twin->SetDataKey(key);
}

void CHartComboBox::SetStateText(const QString& text)
{
    CHartControl::SetStateText(text);
    if (m_twin)
        m_twin->SetStateText(text);
}

void CHartComboBox::SetStateCode(int state)
{
    CHartControl::SetStateCode(state);
    if (m_twin)
        m_twin->SetStateCode(state);
}

void CHartComboBox::SetTexts(const CHartControlTexts* texts)
{
    if (!texts)
        return;
    CHartControl::SetTexts(texts);
    if (!m_twin)
        return;
    m_twin->SetTexts(texts);
    m_twin->SetReadValueText(TwinValue(texts->readValue));
    m_twin->SetWrittenValue(TwinValue(texts->writtenValue));
    m_twin->SetAuxValue(TwinValue(texts->auxValue));
}

void CHartComboBox::SetTextsAll(const QString& text)
{
    CHartControl::SetTextsAll(text);
    if (m_twin)
        m_twin->SetTextsAll(text == kEmptyValue ? m_twin->GetEmptyValue() : text);
}

void CHartComboBox::changeEvent(QEvent* event)
{
    QComboBox::changeEvent(event);
    // However the combo box is enabled or disabled (also by its page turning read-only), its twin
    // stands in exactly while it is disabled.
    if (event->type() == QEvent::EnabledChange)
    {
        SyncTwin();
        Redraw();
    }
}

void CHartComboBox::mouseMoveEvent(QMouseEvent* event)
{
    OnHoverMouseMove(this, event->globalPosition().toPoint());
    QComboBox::mouseMoveEvent(event);
}

void CHartComboBox::timerEvent(QTimerEvent* event)
{
    if (!OnHoverTimer(this, event->timerId(), false))
        QComboBox::timerEvent(event);
}

void CHartComboBox::leaveEvent(QEvent* event)
{
    OnHoverLeave();
    QComboBox::leaveEvent(event);
}
