// Screenshots of dialogs and pages for people to look at, and the layout checks that can be made
// by a program: every visible control lies inside the dialog, no two visible controls overlap (a
// group box wholly contains what it touches), and every label shows its whole text. Also the
// stand-in for the operator of a modal dialog.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;

namespace TestSupport
{
// Saves the widget's picture as "<build>/screenshots/<name>.png"; false when it cannot.
bool SaveScreenshot(QWidget* widget, const QString& name);
// The layout problems of a dialog's direct child controls, one line each; empty when none.
QStringList DialogLayoutProblems(QWidget* dialog);
// Runs the action on the next modal dialog as soon as it is shown (call it before the code that
// opens the dialog); the action answers the dialog, as an operator would.
void OnceModalShown(std::function<void(QDialog*)> action);
} // namespace TestSupport
