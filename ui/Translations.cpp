/*
 * Installs Qt's own Russian qtbase translation, loaded from Qt's translations folder and owned by
 * the application.
 */
#include "ui/Translations.h"

#include "base/Logging.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kestrova::ui {

bool installRussianQtTexts(QCoreApplication& app)
{
    // Parented to the application so an installed translator lives as long as it.
    auto* translator = new QTranslator(&app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                          QStringLiteral("_"), folder)) {
        qCWarning(log) << "Qt's Russian texts not found in" << folder;
        // A translator that failed to load is deleted rather than left as the application's unused
        // child.
        delete translator;
        return false;
    }
    // The result is whether installation succeeded, not only loading.
    return QCoreApplication::installTranslator(translator);
}

} // namespace kestrova::ui
