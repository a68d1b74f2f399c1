// The texts of a document handed over by the selection program that the production database
// cannot keep: a device's tag number, a substance's name or formula longer than its column (a
// selection file written by an older version or edited by hand, a name from the substance
// database). A record with such a text could never be saved, and the tag number has no field to
// shorten it. The take-over says which texts are too long before anything is replaced and takes
// them over shortened as the operator sees and changes them in CHandOverTextsDlg; nothing is cut
// without a word.
#pragma once

#include "ProductionColumnLimits.h"

#include <QDialog>
#include <QList>
#include <QString>

class CNumericEdit;
class CTqsData;

struct HandOverText
{
    enum class Field
    {
        TagNo,
        SubstanceName,
        SubstanceFormula
    };
    Field field = Field::TagNo;
    // The device's index (tag number) or the calculation's (substance).
    int index = 0;
    // The substance of the calculation: 0 the fluid, 1 the reference substance.
    int substance = 0;
    // As handed over.
    QString text;
    // What is taken over in its place.
    QString shortened;
};

namespace HandOverTexts
{
ProductionColumns::Column ColumnOf(HandOverText::Field field);
// The text cut to what its column keeps, counted as the column counts (a character is never cut
// in two).
QString Shortened(const QString& text, ProductionColumns::Column column);
// Every text of the document longer than its column, in the order devices, then calculations;
// each offered shortened.
QList<HandOverText> TooLong(const CTqsData& doc);
// Puts each shortened text in the place of its text, where the document still holds that text.
void Take(CTqsData& doc, const QList<HandOverText>& texts);
// Where the text stands, as the operator names it: "TAG-Nummer, Gerät 2", "Messstoff, Umrechnung
// „Kühlkreis“".
QString Describe(const HandOverText& text, const CTqsData& doc);
} // namespace HandOverTexts

// Shows each text too long as it was handed over and, beside it, the shortened text that is taken
// over, typed no longer than the database keeps it; "Gekürzt übernehmen" takes them over, "Abbrechen"
// takes nothing over.
class CHandOverTextsDlg : public QDialog
{
    Q_OBJECT

public:
    CHandOverTextsDlg(const QList<HandOverText>& texts, const CTqsData& doc, QWidget* parent);
    ~CHandOverTextsDlg() override;

    // 1 when the operator takes the texts over (Texts then holds what the fields show), else 0.
    int DoModal();
    const QList<HandOverText>& Texts() const { return m_texts; }
    // The fields of the shortened texts, in the order of the texts.
    const QList<CNumericEdit*>& ShortenedFields() const { return m_fields; }

private:
    void accept() override;

    QList<HandOverText> m_texts;
    QList<CNumericEdit*> m_fields;
};
