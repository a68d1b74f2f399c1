// Edit control of codes that may start with a letter and go on with digits only.
#pragma once

#include "NumericEdit.h"

class CLetterFirstEdit : public CNumericEdit
{
    Q_OBJECT

public:
    explicit CLetterFirstEdit(QWidget* parent = nullptr);

    void OnChar(QChar ch) override;

private:
    QString m_strFirstChars;
};
