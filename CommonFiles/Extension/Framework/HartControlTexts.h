// The texts of a HART-bound control: the value last read from the device, the value last written,
// two spare texts for the page's own use, the document key of the value, the tip text of the
// current state and the state itself (1 normal, 2 changed by the operator, 3 error).
#pragma once

#include <QString>

struct CHartControlTexts
{
    enum State : int
    {
        StateNormal = 1,
        StateChanged = 2,
        StateError = 3
    };

    QString readValue;
    QString writtenValue;
    QString auxText;
    QString auxValue;
    QString dataKey;
    QString stateText;
    int state = StateNormal;

    // The four value texts take the text; key and state text become empty, the state normal.
    void SetAll(const QString& text);

    bool operator==(const CHartControlTexts&) const = default;
};
