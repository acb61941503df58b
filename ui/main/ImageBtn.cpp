#include "ui/main/ImageBtn.h"

#include <QString>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerMainResources()
{
    Q_INIT_RESOURCE(main);
}

namespace kestrova::ui {

namespace {

QIcon resourceIcon(const QString& name)
{
    // The resources live in a static library: registered on first use, not by a static
    // initialiser that the linker may drop.
    static const bool registered = (registerMainResources(), true);
    Q_UNUSED(registered);
    return QIcon(QStringLiteral(":/main/icons/") + name + QStringLiteral(".svg"));
}

} // namespace

QIcon imageBtn(int index)
{
    switch (index) {
    case 0:
        return resourceIcon(QStringLiteral("main-open"));
    case 1:
        return resourceIcon(QStringLiteral("main-exit"));
    case 3:
        return resourceIcon(QStringLiteral("main-about"));
    case 4:
        return resourceIcon(QStringLiteral("main-update"));
    case 5:
        return resourceIcon(QStringLiteral("main-settings"));
    case 7:
        return resourceIcon(QStringLiteral("main-auto-update"));
    case 8:
        return resourceIcon(QStringLiteral("main-new-version"));
    default:
        return {};
    }
}

QIcon programIcon()
{
    return resourceIcon(QStringLiteral("kestrova"));
}

} // namespace kestrova::ui
