#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace TestSupport
{
TempDir::TempDir() : m_dir(QDir::tempPath() + QStringLiteral("/mirentol-test-XXXXXX"))
{
    EXPECT_TRUE(m_dir.isValid());
    m_path = m_dir.path();
}

QString TempDir::File(const QString& name) const { return m_path + QLatin1Char('/') + name; }

QString TempDir::Write(const QString& name, const QByteArray& content) const
{
    const QString path = File(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(content);
    return path;
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}
} // namespace TestSupport
