#include "ProgramMain.h"

#include "CrashReport.h"
#include "Prompt.h"
#include "XMessageBox.h"

#include <QApplication>
#include <QByteArray>
#include <QFileInfo>
#include <QLocale>
#include <QString>

#include <cstdio>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace
{
// What Qt says while it starts its platform: kept back, so that a start without a display ends with
// the program's one line instead of Qt's own lines; replayed as they came when the start succeeds.
struct ProgramMainStartMessage
{
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

struct ProgramMainStart
{
    std::mutex lock;
    std::vector<ProgramMainStartMessage> messages;
    QtMessageHandler previous = nullptr;
    QByteArray program;
};

ProgramMainStart& ProgramMainStartState()
{
    static ProgramMainStart state;
    return state;
}

// The one line of a start without a display, in the language of the user's locale (the program's
// settings are not read yet), naming what chose the display.
QByteArray ProgramMainNoDisplayLine(const QByteArray& program)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    QByteArray chosen;
    if (!platform.isEmpty())
        chosen = "QT_QPA_PLATFORM=" + platform;
    else
    {
        for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"})
            if (const QByteArray value = qgetenv(name); !value.isEmpty())
                chosen += (chosen.isEmpty() ? "" : ", ") + QByteArray(name) + '=' + value;
    }
    const bool german = QLocale::system().language() == QLocale::German;
    if (chosen.isEmpty())
        chosen = german ? "DISPLAY ist nicht gesetzt" : "DISPLAY is not set";
    const QString line =
        german ? QStringLiteral("%1 braucht eine grafische Anzeige, es ist aber keine erreichbar (%2).")
               : QStringLiteral("%1 needs a graphical display, but none can be reached (%2).");
    return line.arg(QString::fromLocal8Bit(program), QString::fromLocal8Bit(chosen)).toLocal8Bit() + '\n';
}

void ProgramMainStartHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    ProgramMainStart& state = ProgramMainStartState();
    if (type == QtFatalMsg)
    {
        // Qt cannot start without its platform: no crash report for that, the program says what
        // it needs and ends with an error code.
        const QByteArray line = ProgramMainNoDisplayLine(state.program);
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
        std::fflush(stderr);
        _exit(ProgramMainNoDisplayExitCode);
    }
    const std::lock_guard<std::mutex> guard(state.lock);
    state.messages.push_back({type, QByteArray(context.file), context.line, QByteArray(context.function),
                              QByteArray(context.category), text});
}

// Hands the kept messages to the handler that was there before.
void ProgramMainReplayStartMessages()
{
    ProgramMainStart& state = ProgramMainStartState();
    std::vector<ProgramMainStartMessage> messages;
    {
        const std::lock_guard<std::mutex> guard(state.lock);
        messages.swap(state.messages);
    }
    qInstallMessageHandler(state.previous);
    for (const ProgramMainStartMessage& m : messages)
    {
        const QMessageLogContext context(m.file.isEmpty() ? nullptr : m.file.constData(), m.line,
                                         m.function.isEmpty() ? nullptr : m.function.constData(),
                                         m.category.isEmpty() ? nullptr : m.category.constData());
        if (state.previous)
            state.previous(m.type, context, m.text);
        else
            qt_message_output(m.type, context, m.text);
    }
}
} // namespace

int RunProgramMain(int& argc, char** argv, const std::function<int()>& run)
{
    InstallCrashHandler();
    ProgramMainStart& state = ProgramMainStartState();
    state.program = argc > 0 && argv[0] ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toLocal8Bit()
                                        : QByteArray("program");
    state.previous = qInstallMessageHandler(&ProgramMainStartHandler);
    QApplication application(argc, argv);
    ProgramMainReplayStartMessages();
    CMessageBoxPromptAnswerer messageBox;
    Platform::SetDefaultPromptAnswerer(&messageBox);
    const int exitCode = run();
    Platform::SetDefaultPromptAnswerer(nullptr);
    return exitCode;
}
