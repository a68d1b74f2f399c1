/*
 * Connects a client to the core server and prepares the texts it shows about it. Activation is
 * tried once; after a failure the supplied runner starts the server to register it, and a second
 * try decides the outcome. The text helpers work on plain strings and need no connection.
 */
#include "CoreActivation.h"

#include "ComActivation.h"
#include "CoreProxy.h"

QString CoreServerProgram(const QString& programFolder)
{
    QString folder = programFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("Mirentol32_Core");
}

CoreActivation ActivateCoreRegisteringOnce(std::unique_ptr<IMirentol32_CoreBase>& object,
                                           const CoreServerRunner& runServer, const CoreCreator& create)
{
    const CoreCreator creator = create ? create : [](std::unique_ptr<IMirentol32_CoreBase>& core) {
        return CreateCoreInstance(core);
    };
    CoreActivation activation;
    activation.firstResult = activation.result = creator(object);
    if (SUCCEEDED(activation.result))
        return activation;
    object.reset();
    if (runServer)
        runServer(activation.firstResult, {QStringLiteral("-RegServer")});
    // Set even when no runner was supplied or its run failed, since the runner reports no outcome.
    activation.registered = true;
    activation.result = creator(object);
    if (FAILED(activation.result))
    {
        object.reset();
        activation.serverReason = Platform::TakeServerStartFailure(QLatin1String(Mirentol32Core::Clsid));
    }
    return activation;
}

QString CoreFailureMessage(const QString& text, const QString& serverReason)
{
    if (serverReason.isEmpty())
        return text;
    return text + QStringLiteral("\n\nMirentol32-Core:\n") + serverReason;
}

QString CoreVersionText(QString answer)
{
    while (!answer.isEmpty() && (answer.endsWith(QLatin1Char(' ')) || answer.endsWith(QLatin1Char(';'))))
        answer.chop(1);
    const QString leading = QStringLiteral("TQS(exe) ");
    qsizetype start = 0;
    while (start < answer.size() && leading.contains(answer[start]))
        ++start;
    return answer.mid(start);
}
