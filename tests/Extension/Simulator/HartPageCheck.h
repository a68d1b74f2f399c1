// What an operator must see of a transmitter page's HART controls: every control the page means to
// show stands visible inside the page over no other control; a combo box shows itself while it may
// be changed and its read-only twin, in its place and with its item text, while it may not.
#pragma once

#include <QStringList>

class QWidget;

namespace HartPageCheck
{
// The problems of the page's HART controls, one line each; empty when there are none. Controls the
// page hides on purpose (hidden themselves or inside a hidden group, a combo box hidden by its show
// state) are not looked at.
QStringList BoundControlProblems(QWidget* page);
} // namespace HartPageCheck
