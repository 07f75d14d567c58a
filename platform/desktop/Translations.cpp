/*
 * Forces a Chinese default locale, keeping the system's variant only when it is already Chinese,
 * and installs Qt's catalogues for it from Qt's translations folder.
 */
#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace platform {

void installTranslations()
{
    QLocale locale = QLocale::system();
    if (locale.language() != QLocale::Chinese)
        locale = QLocale(QLocale::Chinese, QLocale::China);
    // The web view takes its language from the default locale when it starts.
    QLocale::setDefault(locale);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* catalogue : { "qtbase", "qtmultimedia", "qtwebengine" }) {
        auto* translator = new QTranslator(QCoreApplication::instance());
        // A catalogue that fails to load is deleted at once, so only loaded translators remain
        // owned by the application.
        if (translator->load(locale, QString::fromLatin1(catalogue), QStringLiteral("_"), folder))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
}

} // namespace platform
