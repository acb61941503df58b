#include "ui/widgets/Icons.h"

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerIconResources()
{
    Q_INIT_RESOURCE(main);
    Q_INIT_RESOURCE(dialogs);
}

namespace kestrova::ui {

namespace {

using namespace Qt::StringLiterals;

/// The resources live in a static library: registered on first use, not by a static
/// initialiser that the linker may drop.
void registerResources()
{
    static const bool registered = (registerIconResources(), true);
    Q_UNUSED(registered);
}

QIcon mainIcon(const QString& name)
{
    registerResources();
    return QIcon(u":/main/icons/"_s + name + u".svg"_s);
}

} // namespace

QIcon commandIcon(CommandIcon command)
{
    switch (command) {
    case CommandIcon::Open:
        return mainIcon(u"main-open"_s);
    case CommandIcon::Exit:
        return mainIcon(u"main-exit"_s);
    case CommandIcon::About:
        return mainIcon(u"main-about"_s);
    case CommandIcon::Update:
        return mainIcon(u"main-update"_s);
    case CommandIcon::Settings:
        return mainIcon(u"main-settings"_s);
    case CommandIcon::AutoUpdate:
        return mainIcon(u"main-auto-update"_s);
    case CommandIcon::NewVersion:
        return mainIcon(u"main-new-version"_s);
    case CommandIcon::MarkAllRead:
        return mainIcon(u"main-mark-read"_s);
    }
    return {};
}

QIcon programIcon()
{
    return mainIcon(u"kestrova"_s);
}

QIcon dialogIcon(const QString& name)
{
    registerResources();
    return QIcon(u":/dialogs/icons/"_s + name + u".svg"_s);
}

QPixmap dialogPixmap(const QString& name, int size)
{
    return dialogIcon(name).pixmap(size, size);
}

} // namespace kestrova::ui
