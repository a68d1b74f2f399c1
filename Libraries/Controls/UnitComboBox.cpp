/*
 * Draws a combo box of units in which unfitting ones stand out by colour, both in the open list
 * and in the closed box. One check function, shared by all these boxes, decides; IsUnitUnfitting
 * hands it the item's unit id and the box's m_nUnitType, and both painters ask that method.
 */
#include "UnitComboBox.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace
{
// Built at first use and empty until SetUnitCheck is called; no unit is then marked.
CUnitComboBox::UnitCheck& Check()
{
    static CUnitComboBox::UnitCheck check;
    return check;
}

class CUnitItemDelegate : public QStyledItemDelegate
{
public:
    explicit CUnitItemDelegate(CUnitComboBox* combo) : QStyledItemDelegate(combo), m_combo(combo) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QString text = index.data(Qt::DisplayRole).toString();
        if (!index.isValid() || text.isEmpty())
            return;
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        painter->save();
        painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
        QColor color = selected ? palette.highlightedText().color() : palette.text().color();
        // Comes after the selection's choice, so an unfitting unit keeps its colour even when
        // highlighted.
        if (m_combo->IsUnitUnfitting(index.row()))
            color = CUnitComboBox::UnfittingColor();
        painter->setPen(color);
        painter->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                          text);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The height comes from one sample text in the box's font, so rows are equally high
        // whatever their names contain.
        size.setHeight(QFontMetrics(m_combo->font()).boundingRect(QStringLiteral("kg/m\u00B3|")).height());
        return size;
    }

private:
    CUnitComboBox* m_combo;
};
} // namespace

void CUnitComboBox::SetUnitCheck(UnitCheck check) { Check() = std::move(check); }

CUnitComboBox::CUnitComboBox(QWidget* parent) : QComboBox(parent)
{
    setItemDelegate(new CUnitItemDelegate(this));
}

int CUnitComboBox::AddUnit(const QString& name, int unitId)
{
    addItem(name, unitId);
    return count() - 1;
}

// An index outside the list, such as -1 without a current item, or data that is no number counts
// as fitting.
bool CUnitComboBox::IsUnitUnfitting(int index) const
{
    if (index < 0 || index >= count() || !Check())
        return false;
    bool ok = false;
    const int unitId = itemData(index).toInt(&ok);
    return ok && Check()(unitId, m_nUnitType);
}

void CUnitComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    if (IsUnitUnfitting(currentIndex()))
    {
        // Set in three roles, because styles differ in the one they use for the label.
        option.palette.setColor(QPalette::Text, UnfittingColor());
        option.palette.setColor(QPalette::ButtonText, UnfittingColor());
        option.palette.setColor(QPalette::WindowText, UnfittingColor());
    }
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
