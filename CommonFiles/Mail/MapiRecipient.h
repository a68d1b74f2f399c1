// One recipient of a mail: the address and the name shown for it.
#pragma once

#include <QString>

struct CMapiRecipient
{
    QString address;
    QString name;

    bool operator==(const CMapiRecipient&) const = default;
};
