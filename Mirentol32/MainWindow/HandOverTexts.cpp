/*
 * Finds the texts of a document that are too long for their database columns, offers shortened
 * versions in a dialog and writes the accepted ones back. TooLong records each find with its
 * place, the original and a proposal from Shortened; the dialog lets the operator edit the
 * proposals and keeps its own copy of the list; Take puts them into the document. Take needs the
 * list from Texts() after DoModal has returned 1, since edits reach the list only on acceptance.
 */
#include "HandOverTexts.h"

#include "FillText.h"
#include "NumericEdit.h"
#include "Resource.h"

#include "TqsData.h"
#include "WinAppEx.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
constexpr int IDS_HAND_OVER_TEXTS_CAPTION = 4600;   // the dialog's caption
constexpr int IDS_HAND_OVER_TEXTS_INTRO = 4601;     // what the dialog is for
constexpr int IDS_HAND_OVER_TEXT_HEADING = 4602;    // where, characters handed over, the column's limit
constexpr int IDS_HAND_OVER_TEXT_DEVICE = 4603;     // field, device number
constexpr int IDS_HAND_OVER_TEXT_CALCULATION = 4604; // field, calculation name
constexpr int IDS_HAND_OVER_TEXT_HANDED = 4605;     // the label of the text handed over
constexpr int IDS_HAND_OVER_TEXT_SHORTENED = 4606;  // the label of the shortened text
constexpr int IDS_HAND_OVER_TEXTS_TAKE = 4607;      // the button that takes them over
constexpr int IDS_HAND_OVER_REFERENCE = 263;        // "Referenzstoff"

QString HandOverString(int id) { return GetAppString(id); }

// A label of the substance page, without its colon, in the program's language.
QString HandOverLabel(const char* label)
{
    const QString german = QString::fromUtf8(label);
    QString text = TranslateAppText(german);
    // A missing translation falls back to the German label, so that the operator still sees a
    // field name.
    if (text.isEmpty())
        text = german;
    return text.endsWith(u':') ? text.chopped(1) : text;
}

// The text of the document at the text's place; none where the document has no such place.
QString* HandOverPlace(CTqsData& doc, const HandOverText& text)
{
    // The pointer leads into the document's own lists and holds only until they change. A tag
    // number belongs to no substance, so that index is not checked for it.
    if (text.field == HandOverText::Field::TagNo)
        return text.index >= 0 && text.index < doc.m_Devices.size() ? &doc.m_Devices[text.index].TagNo : nullptr;
    if (text.index < 0 || text.index >= doc.m_Calculations.size() || text.substance < 0 || text.substance > 1)
        return nullptr;
    SubstanceData& substance = doc.m_Calculations[text.index].Substance[text.substance];
    return text.field == HandOverText::Field::SubstanceName ? &substance.Name : &substance.Formula;
}
} // namespace

namespace HandOverTexts
{
ProductionColumns::Column ColumnOf(HandOverText::Field field)
{
    switch (field)
    {
    case HandOverText::Field::SubstanceName:
        return ProductionColumns::SubstanceName;
    case HandOverText::Field::SubstanceFormula:
        return ProductionColumns::SubstanceFormula;
    case HandOverText::Field::TagNo:
        break;
    }
    return ProductionColumns::TagNo;
}

// Cuts from the end and measures again after each cut, because the column's way of counting need
// not match the number of QChars. With a limit of 5 and one count per character, "ABCDEFG" loses
// G, then F. A limit of 0 or less means no limit, and the text comes back whole.
QString Shortened(const QString& text, ProductionColumns::Column column)
{
    const CTqsProductionDb::TextWidth width = ProductionColumns::Width(column);
    QString shortened = text;
    // A character outside the basic plane is two QChars, the low surrogate last; both go together,
    // or half a character would remain.
    while (width.limit > 0 && !shortened.isEmpty() && CTqsProductionDb::TextLength(shortened, width) > width.limit)
        shortened.chop(shortened.size() > 1 && shortened.back().isLowSurrogate() ? 2 : 1);
    return shortened;
}

QList<HandOverText> TooLong(const CTqsData& doc)
{
    QList<HandOverText> texts;
    const auto add = [&texts](HandOverText::Field field, int index, int substance, const QString& text) {
        const CTqsProductionDb::TextWidth width = ProductionColumns::Width(ColumnOf(field));
        // A text exactly at the limit fits: with a limit of 20, a length of 20 passes and 21 is
        // listed.
        if (width.limit <= 0 || CTqsProductionDb::TextLength(text, width) <= width.limit)
            return;
        texts.append({field, index, substance, text, Shortened(text, ColumnOf(field))});
    };
    for (int d = 0; d < doc.m_Devices.size(); ++d)
        add(HandOverText::Field::TagNo, d, 0, doc.m_Devices[d].TagNo);
    for (int c = 0; c < doc.m_Calculations.size(); ++c)
        for (int s = 0; s < 2; ++s)
        {
            const SubstanceData& substance = doc.m_Calculations[c].Substance[s];
            add(HandOverText::Field::SubstanceName, c, s, substance.Name);
            add(HandOverText::Field::SubstanceFormula, c, s, substance.Formula);
        }
    return texts;
}

// Comparing with the original spares a text that has changed since TooLong ran. A place that the
// document does not have gives a null pointer and is skipped.
void Take(CTqsData& doc, const QList<HandOverText>& texts)
{
    for (const HandOverText& text : texts)
        if (QString* place = HandOverPlace(doc, text); place && *place == text.text)
            *place = text.shortened;
}

QString Describe(const HandOverText& text, const CTqsData& doc)
{
    // Indexes count from 0, the operator from 1: device index 1 is shown as 2.
    if (text.field == HandOverText::Field::TagNo)
        return FillText(HandOverString(IDS_HAND_OVER_TEXT_DEVICE),
                        {HandOverString(IDS_FIELD_TAG_NUMBER), QString::number(text.index + 1)});
    QString field = HandOverLabel(text.field == HandOverText::Field::SubstanceName ? "Messstoff:" : "Chem. Formel:");
    if (text.substance == 1)
        field += QStringLiteral(" (%1)").arg(HandOverString(IDS_HAND_OVER_REFERENCE));
    // A calculation without a name, or an index outside the list, is shown by its number instead.
    const QString name = text.index >= 0 && text.index < doc.m_Calculations.size() ? doc.m_Calculations[text.index].Name
                                                                                     : QString();
    return FillText(HandOverString(IDS_HAND_OVER_TEXT_CALCULATION),
                    {field, name.isEmpty() ? QString::number(text.index + 1) : name});
}
} // namespace HandOverTexts

// Copies the list and uses the document only to describe the places, so the dialog does not hold
// on to it.
CHandOverTextsDlg::CHandOverTextsDlg(const QList<HandOverText>& texts, const CTqsData& doc, QWidget* parent)
    : QDialog(parent), m_texts(texts)
{
    setWindowTitle(HandOverString(IDS_HAND_OVER_TEXTS_CAPTION));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(HandOverString(IDS_HAND_OVER_TEXTS_INTRO), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    // A field shows a whole text of the widest column.
    const int fieldWidth = fontMetrics().averageCharWidth() * 70;
    // One field is appended per text, in the same order; accept() relies on m_fields[i] belonging
    // to m_texts[i].
    for (const HandOverText& text : std::as_const(m_texts))
    {
        const ProductionColumns::Column column = HandOverTexts::ColumnOf(text.field);
        const CTqsProductionDb::TextWidth width = ProductionColumns::Width(column);
        auto* group = new QGroupBox(FillText(HandOverString(IDS_HAND_OVER_TEXT_HEADING),
                                             {HandOverTexts::Describe(text, doc),
                                              QString::number(CTqsProductionDb::TextLength(text.text, width)),
                                              QString::number(width.limit)}),
                                    this);
        auto* form = new QFormLayout(group);
        auto* handed = new QLineEdit(text.text, group);
        handed->setReadOnly(true);
        // Shows the beginning of a long text, not its end.
        handed->setCursorPosition(0);
        handed->setMinimumWidth(fieldWidth);
        form->addRow(HandOverString(IDS_HAND_OVER_TEXT_HANDED), handed);
        auto* shortened = new CNumericEdit(group);
        ProductionColumns::LimitTyping(shortened, column);
        shortened->setText(text.shortened);
        shortened->setMinimumWidth(fieldWidth);
        form->addRow(HandOverString(IDS_HAND_OVER_TEXT_SHORTENED), shortened);
        m_fields.append(shortened);
        layout->addWidget(group);
    }
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* take = buttons->addButton(HandOverString(IDS_HAND_OVER_TEXTS_TAKE), QDialogButtonBox::AcceptRole);
    Platform::SetControlId(take, IDOK);
    take->setDefault(true);
    QPushButton* cancel = buttons->addButton(HandOverLabel("Abbrechen"), QDialogButtonBox::RejectRole);
    Platform::SetControlId(cancel, IDCANCEL);
    // Accepting goes through the check in accept() below; rejecting goes straight to QDialog and
    // leaves m_texts as it was.
    connect(buttons, &QDialogButtonBox::accepted, this, &CHandOverTextsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    if (!m_fields.isEmpty())
        m_fields.front()->setFocus();
}

CHandOverTextsDlg::~CHandOverTextsDlg() = default;

int CHandOverTextsDlg::DoModal() { return exec() == QDialog::Accepted ? 1 : 0; }

// Runs in two passes, so that no text is stored while another is still too long. The first field
// found too long stops it: the field gets the cut text and the focus, and the dialog stays open.
// Pressing the button again passes that field, since Shortened leaves a fitting text unchanged.
void CHandOverTextsDlg::accept()
{
    // Typing stops at the column's width; a text that still is too long is shown shortened, and
    // taken over only when the operator takes it over as shown.
    for (int i = 0; i < m_texts.size(); ++i)
    {
        const QString typed = m_fields[i]->text();
        const QString fits = HandOverTexts::Shortened(typed, HandOverTexts::ColumnOf(m_texts[i].field));
        if (fits != typed)
        {
            m_fields[i]->setText(fits);
            m_fields[i]->setFocus();
            QApplication::beep();
            return;
        }
    }
    // An emptied field fits too and is taken over as an empty text.
    for (int i = 0; i < m_texts.size(); ++i)
        m_texts[i].shortened = m_fields[i]->text();
    QDialog::accept();
}
