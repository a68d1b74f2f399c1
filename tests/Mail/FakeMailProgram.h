// A stand-in for the desktop's "xdg-email": a script in a folder of its own, which becomes the whole
// search path for the object's lifetime (so no real mail program is ever started). Each call
// records its arguments; the exit code and a delay before it ends can be set.
#pragma once

#include "TestSupport.h"

#include <QFile>
#include <QList>
#include <QStringList>

#include <memory>

class FakeMailProgram
{
public:
    // installed false: the search path holds no "xdg-email" at all.
    explicit FakeMailProgram(bool installed = true)
    {
        if (installed)
        {
            const QString script = m_dir.Write(
                QStringLiteral("xdg-email"),
                "#!/bin/sh\n"
                "PATH=/usr/bin:/bin\n"
                "dir=$(dirname \"$0\")\n"
                "{ printf '%s\\0' \"$@\"; printf '\\036'; } >> \"$dir/calls\"\n"
                "[ -f \"$dir/delay\" ] && sleep \"$(cat \"$dir/delay\")\"\n"
                "[ -f \"$dir/exitcode\" ] && exit \"$(cat \"$dir/exitcode\")\"\n"
                "exit 0\n");
            QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        m_path = std::make_unique<TestSupport::ScopedEnv>("PATH", QFile::encodeName(m_dir.Path()).constData());
    }

    void SetExitCode(int code) const { m_dir.Write(QStringLiteral("exitcode"), QByteArray::number(code)); }
    void SetDelaySeconds(int seconds) const { m_dir.Write(QStringLiteral("delay"), QByteArray::number(seconds)); }

    // The arguments of each call, in order.
    QList<QStringList> Calls() const
    {
        QList<QStringList> calls;
        const QByteArray record = TestSupport::ReadFile(m_dir.File(QStringLiteral("calls")));
        for (const QByteArray& call : record.split('\036'))
        {
            if (call.isEmpty())
                continue;
            QStringList arguments;
            QList<QByteArray> parts = call.split('\0');
            parts.removeLast(); // after the last argument's end
            for (const QByteArray& part : parts)
                arguments << QString::fromUtf8(part);
            calls << arguments;
        }
        return calls;
    }

private:
    TestSupport::TempDir m_dir;
    std::unique_ptr<TestSupport::ScopedEnv> m_path;
};
