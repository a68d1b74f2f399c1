// Texts of the string table with printf-style fields ("%s", "%d" and the like) filled without
// printf: each field in turn takes the next value as text, "%%" gives "%", and a field without a
// value is left out. A translation with fields in another number can never read beyond its values.
#pragma once

#include <QString>
#include <QStringList>

QString FillText(const QString& format, const QStringList& values);
