// How the programs connect to the core server: activate it; when that fails, register the server
// program that lies beside the calling program (it runs with "-RegServer" and is waited for) and
// activate once more. The caller undoes the registration with "-UnregServer" when it lets the core
// go, and reads the core's version from its "Version" answer.
#pragma once

#include "IMirentol32_CoreBase.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The longest wait for the server's registration or unregistration.
constexpr int kCoreRegistrationTimeoutMs = 30000;

// The core server program in a program folder (with or without a trailing "/").
QString CoreServerProgram(const QString& programFolder);

struct CoreActivation
{
    HRESULT firstResult = S_OK; // of the first activation
    HRESULT result = S_OK;      // of the last one: the object exists when it succeeded
    bool registered = false;    // the server was registered on the way
    // When the activation failed: why the server that was started ended without serving, as it
    // would show it in its box ("Could not open the Database!\n..."); empty when it left none.
    QString serverReason;
};

using CoreCreator = std::function<HRESULT(std::unique_ptr<IMirentol32_CoreBase>&)>;
// Runs the server program with the arguments ("-RegServer") after the first activation failed with
// firstResult; its outcome is not needed.
using CoreServerRunner = std::function<void(HRESULT firstResult, const QStringList& arguments)>;

// Activates the core into object: with create (CreateCoreInstance when empty), and after a failure
// once more after runServer registered it.
CoreActivation ActivateCoreRegisteringOnce(std::unique_ptr<IMirentol32_CoreBase>& object,
                                           const CoreServerRunner& runServer, const CoreCreator& create = {});

// The client's message about a core that did not start: its own text, and below it the server's
// reason under the server's name ("Mirentol32-Core") when it left one.
QString CoreFailureMessage(const QString& text, const QString& serverReason);

// The core's answer to "Version" ("TQS(exe) 1.2.3.4; ") as its version numbers ("1.2.3.4").
QString CoreVersionText(QString answer);
