// What an operator must see of a transmitter page's HART controls: every control the page means to
// show stands visible inside the page over no other control; a combo box shows itself while it may
// be changed and its read-only twin, in its place and with its item text, while it may not.
#pragma once

#include "HartCommand.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;

namespace HartPageCheck
{
// The answers a device gave to a command, by its number and the data bytes of the request.
using DeviceAnswers = std::function<std::vector<CHartCommand>(int command, const QByteArray& requestData)>;

// What a read left in the page's bound controls that the device did not answer: each control
// bound to a field of a read command that came back without error shows that field as the device
// answered it (one of its answers to the same request): an edit its text, a combo box the item of
// the code. A field the answer does not have counts too. The controls of converted show the value
// in another form on purpose (a percentage of the range, a corrected century) and are left out.
// A page that holds no commands has none.
QStringList ReadValueProblems(QWidget* page, const DeviceAnswers& answers, const QList<int>& converted = {});

// The problems of the page's HART controls, one line each; empty when there are none. Controls the
// page hides on purpose (hidden themselves or inside a hidden group, a combo box hidden by its show
// state) are not looked at.
QStringList BoundControlProblems(QWidget* page);
} // namespace HartPageCheck
