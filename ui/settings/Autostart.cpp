#include "ui/settings/Autostart.h"

#include "settings/DataFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

namespace kestrova::ui {

using namespace Qt::StringLiterals;

const QString Autostart::kHiddenOption = u"--hidden"_s;

namespace {

const QString kFileName = u"kestrova.desktop"_s;
const QString kNotWritten = u"Не удалось записать файл автозапуска %1: %2"_s;
const QString kNotRemoved = u"Не удалось удалить файл автозапуска %1: %2"_s;
const QString kBadPath = u"Путь к программе нельзя записать в файл автозапуска: %1"_s;

[[noreturn]] void fail(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

/// A value of a desktop entry: a backslash is written twice, a leading blank as "\s"; a line
/// break has no place in a path.
QString entryValue(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            fail(kBadPath.arg(text));
    QString value = text;
    value.replace(u'\\', u"\\\\"_s);
    if (value.startsWith(u' '))
        value.replace(0, 1, u"\\s"_s);
    return value;
}

/// One argument of an Exec line, quoted: inside the quotes '"', '`', '$' and '\' take a
/// backslash; '%' is doubled, or it would start a field code. The value's own escaping
/// (entryValue) comes on top.
QString execArgument(const QString& argument)
{
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
        if (c == u'%')
            quoted += u'%';
    }
    return u'"' + quoted + u'"';
}

/// The folder a portable copy (a db.mdb beside it) starts in, as scripts/run starts it; empty for
/// the installed program, which finds its data by its own place and needs no folder.
QString portableFolder(const QString& executable)
{
    const QString folder = QFileInfo(executable).absolutePath();
    return settings::DataFolders::locate(folder).kind() == settings::DataFolders::Kind::Program ? folder
                                                                                                : QString();
}

} // namespace

Autostart::Autostart(QString executable, QString workingDir)
    : m_executable(executable.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(executable))
    , m_workingDir(workingDir.isEmpty() ? portableFolder(m_executable) : std::move(workingDir))
{}

QString Autostart::entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + u"/autostart/"_s + kFileName;
}

bool Autostart::isEnabled() const
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A desktop's session settings switch an entry off with one of these, keeping the file.
    const QString text = QString::fromUtf8(file.readAll());
    for (const QString& line : text.split(u'\n')) {
        const QString setting = line.trimmed().remove(u' ');
        if (setting.compare(u"Hidden=true"_s, Qt::CaseInsensitive) == 0 ||
            setting.compare(u"X-GNOME-Autostart-enabled=false"_s, Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

QString Autostart::entryText() const
{
    return u"[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Kestrova\n"
           "Comment=Проекты биржи фриланса: Kestrova в трее с начала сеанса\n"
           "Exec="_s +
           entryValue(execArgument(m_executable)) + u' ' + kHiddenOption + u'\n' +
           (m_workingDir.isEmpty() ? QString() : u"Path="_s + entryValue(m_workingDir) + u'\n') +
           u"Icon=kestrova\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n"_s;
}

void Autostart::setEnabled(bool enabled) const
{
    const QString path = entryPath();
    if (!enabled) {
        QFile file(path);
        if (file.exists() && !file.remove())
            fail(kNotRemoved.arg(path, file.errorString()));
        return;
    }
    const QString text = entryText();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        fail(kNotWritten.arg(path, u"папку не создать"_s));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        fail(kNotWritten.arg(path, file.errorString()));
}

} // namespace kestrova::ui
