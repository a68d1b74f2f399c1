// What the conversion tests share with the operator: a listed thread dialog that records what
// the converter posts to the wizards, and the operator's part in the converter's dialogs.
#pragma once

#include "ThreadDialog.h"

#include <QDialog>
#include <QMap>
#include <QStringList>

#include <functional>

// A listed thread dialog with a window that keeps the names of the registered messages it gets.
class ConversionMessageRecorder : public CThreadDialog
{

public:
    ConversionMessageRecorder();
    ~ConversionMessageRecorder() override;
    bool CreateDialogWindow() override;
    QStringList messages;
};

// Runs the operator's part in each dialog (by class name) once it shows; a dialog without a part,
// or still open after it, is cancelled.
class ConversionDialogDriver : public QObject
{
public:
    using Step = std::function<void(QDialog*)>;
    bool eventFilter(QObject* object, QEvent* event) override;
    QMap<QString, Step> steps;
    QStringList shown;
};

// Runs the steps one after the other from the event loop, each once the events of the one before
// were handled (so inside whatever dialog loop runs then), and the finish after the last; returns
// once ended() holds, at the latest after 20 seconds.
void RunConversionSteps(QList<std::function<void()>> steps, const std::function<void()>& finish,
                        const std::function<bool()>& ended);

// A scale definition (".ska") with one dynamic data set whose SKT limits are these.
QByteArray ConversionScaleDefinition(double sktMin, double sktMax);
