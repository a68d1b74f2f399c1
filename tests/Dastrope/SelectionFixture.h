// A selection database made by the test (SQLite, the program's schema) with three families and a
// few message texts, in a program folder with the default program and substance databases; the
// program's shared objects built and the three databases open. Questions are answered with their
// default button and kept.
#pragma once

#include "DastropeFixture.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <gtest/gtest.h>

#include <memory>

class CDastropeObjects;

namespace DastropeTest
{
// A small bitmap file behind an object wrapper's header, as the catalogue stores pictures.
QByteArray WrappedBitmap();

// The program's shared objects as its start makes them in the current program folder, in German,
// with the substance lists in the program's texts and the three databases open; the failure's
// text when one of them does not open.
std::unique_ptr<CDastropeObjects> StartProgramObjects(QString& failure);

class SelectionFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs SQL on the selection database file (before the program opens it).
    void Exec(const QString& sql, const QVariantList& values = {});
    QString SelectionDbPath() const { return m_folder->File(QStringLiteral("Dastrope.mdb")); }

    std::unique_ptr<DastropeFolder> m_folder;
    std::unique_ptr<CDastropeObjects> m_objects;
    Platform::CDefaultButtonAnswerer m_answerer;
    std::unique_ptr<Platform::CPromptAnswererScope> m_scope;
};
} // namespace DastropeTest
