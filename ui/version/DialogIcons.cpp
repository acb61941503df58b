/*
 * Builds dialog icons from the compiled-in resources, registering them once before the first
 * lookup.
 */
#include "ui/version/DialogIcons.h"

#include <QIcon>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerDialogResources()
{
    Q_INIT_RESOURCE(dialogs);
}

namespace kestrova::ui {

namespace {

QString resourcePath(const QString& name)
{
    // This function-local static runs the registration only on the first call, and C++ makes that
    // initialisation thread-safe.
    static const bool registered = (registerDialogResources(), true);
    Q_UNUSED(registered);
    return QStringLiteral(":/dialogs/icons/") + name + QStringLiteral(".svg");
}

} // namespace

QIcon dialogIcon(const QString& name)
{
    return QIcon(resourcePath(name));
}

QPixmap dialogPixmap(const QString& name, int size)
{
    return dialogIcon(name).pixmap(size, size);
}

} // namespace kestrova::ui
