/*
 * Swaps the application's translator for Qt's own texts, keeping track of the current one between
 * calls.
 */
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

bool InstallQtTranslations(const QLocale& locale)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return false;
    // Owned by the application object, so that it goes with it.
    static QPointer<QTranslator> installed;
    // The QPointer turns null when the application object deletes its child, so a translator is
    // not deleted twice.
    if (installed)
    {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    // The old translator is already gone here, so false still means a completed switch to English.
    if (locale.language() == QLocale::English || locale.language() == QLocale::C)
        return false;
    auto* translator = new QTranslator(application);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}
