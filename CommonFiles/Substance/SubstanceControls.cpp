/*
 * Serves the substance dialogs with translated texts, message boxes, combo boxes whose entries
 * carry an integer, and numbers typed in edits. Texts come from the look-up stored by
 * SetTextSource, or from the program's string table while none is stored; that pointer is the one
 * state kept here. FillUnitList joins the parts: it reads units from the database, fills the list
 * and reports a failed read through ShowMessage.
 */
#include "SubstanceControls.h"

#include "DisplayNumber.h"
#include "DoubleFormat.h"
#include "ProgramEnvironment.h"
#include "Prompt.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace SubstanceUi
{
namespace
{
TextSource g_substanceTextSource = nullptr;
} // namespace

void SetTextSource(TextSource source) { g_substanceTextSource = source; }

QString Text(int id)
{
    return g_substanceTextSource ? g_substanceTextSource(id) : ProgramText(id);
}

QString Caption(int kindId)
{
    return Text(IDS_PROGRAM_NAME) + QLatin1String(": ") + Text(kindId);
}

void ShowMessage(QWidget* owner, const QString& text, const QString& caption, uint32_t style)
{
    Platform::PromptRequest request;
    request.owner = owner;
    request.text = text;
    request.caption = caption;
    request.style = style;
    Platform::Prompt(request);
}

int ItemData(const QComboBox* list, int index)
{
    if (!list || index < 0 || index >= list->count())
        return 0;
    return list->itemData(index).toInt();
}

int SelectedData(const QComboBox* list, int fallback)
{
    return list && list->currentIndex() >= 0 ? ItemData(list, list->currentIndex()) : fallback;
}

// Item data 3, 5, 5 and the value 5 select index 1. An entry without integer data reads as 0 and
// so matches the value 0.
int SelectData(QComboBox* list, int value)
{
    if (!list)
        return -1;
    for (int i = 0; i < list->count(); ++i)
        if (ItemData(list, i) == value)
        {
            list->setCurrentIndex(i);
            return i;
        }
    return -1;
}

void AddItem(QComboBox* list, const QString& text, int data)
{
    if (list)
        list->addItem(text, data);
}

bool FillUnitList(QComboBox* list, CSubstanceDb* db, CSubstanceDb::UnitTable table, const QString& tableName,
                  const std::function<bool(const SubstanceUnit&)>& filter)
{
    if (!list)
        return false;
    // Cleared before the read, so that a failed read leaves no units of an earlier fill to choose.
    list->clear();
    QList<SubstanceUnit> units;
    if (!db || !db->ReadUnitList(table, units))
    {
        ShowMessage(list->window(), Text(IDS_TABLE_FAILED).replace(QLatin1String("%s"), tableName), Caption(IDS_ERROR),
                    kErrorStyle);
        return false;
    }
    for (const SubstanceUnit& unit : units)
        if (!filter || filter(unit))
            list->addItem(unit.text, unit.id);
    return true;
}

QString FormatNumber(double value)
{
    return FormatSignificant(value, 0, true);
}

QString ControlText(const QWidget* control)
{
    // A null control comes out of both casts as null and reads as empty text, which ReadNumber
    // then turns into 0.
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    return QString();
}

void SetControlText(QWidget* control, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
}

double ReadNumber(const QWidget* edit)
{
    return ParseDisplayNumber(ControlText(edit));
}
} // namespace SubstanceUi
