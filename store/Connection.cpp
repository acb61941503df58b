#include "store/Connection.h"

#include "base/ProgramFolder.h"
#include "store/Query.h"
#include "store/Sql.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QUrl>
#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kestrova::store {

namespace {

using namespace Qt::StringLiterals;

const QString kDataSource = QStringLiteral("Data Source");

} // namespace

QString connectionSetting(const QString& connectionDescription, const QString& name)
{
    const auto settings = connectionDescription.split(u';', Qt::SkipEmptyParts);
    for (const QString& setting : settings) {
        const qsizetype eq = setting.indexOf(u'=');
        if (eq > 0 && setting.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return setting.mid(eq + 1).trimmed();
    }
    return {};
}

Connection::Connection()
    : m_name(QStringLiteral("kestrova-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{}

Connection::~Connection()
{
    close();
}

void Connection::open(const QString& connectionDescription, const QString& baseDir)
{
    const QString source = connectionSetting(connectionDescription, kDataSource);
    if (source.isEmpty())
        throw StoreError(u"В описании подключения нет файла базы данных"_s);
    const QDir base(baseDir.isEmpty() ? QDir::currentPath() : baseDir);
    openFile(base.absoluteFilePath(source));
}

void Connection::openFile(const QString& path)
{
    close();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Resolved first so that no lock file is left in a folder without a database (empty for a
    // missing file and for a link to nothing).
    const QString target = QFileInfo(absolute).canonicalFilePath();
    if (target.isEmpty())
        throw StoreError(u"Файл базы данных не найден: %1"_s.arg(absolute));

    // Readers share the lock; compaction takes it exclusively and gives up when it can't. It is
    // the lock beside the link's target, the one compaction takes whatever path either came by.
    const QByteArray lockPath = QFile::encodeName(databaseLockPath(target));
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) != 0 && ::flock(fd, LOCK_SH) != 0) {
        ::close(fd);
        throw StoreError(u"Не удалось заблокировать файл базы данных %1"_s.arg(absolute));
    }
    m_lockFd = fd;

    // mode=rw: a missing file is an error, never a new empty database. The target is opened, so
    // the write-ahead log lies beside the file that the lock guards.
    QUrl uri = QUrl::fromLocalFile(target);
    uri.setQuery(QStringLiteral("mode=rw"));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
    db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
    try {
        if (!db.open())
            throw StoreError(db.lastError().databaseText().isEmpty() ? db.lastError().text()
                                                                     : db.lastError().databaseText());
        QSqlQuery mode = exec(db, sql::kJournalModeWal);
        if (!mode.next() || mode.value(sql::ValueColumn::Value)
                                    .toString()
                                    .compare(QStringLiteral("wal"), Qt::CaseInsensitive) != 0)
            throw StoreError(u"Файл базы данных %1 не переходит в режим WAL"_s.arg(absolute));
        exec(db, sql::kSynchronousNormal);
        exec(db, sql::kBusyTimeout);
    } catch (...) {
        db = QSqlDatabase();
        m_filePath = absolute; // so close() releases the connection and the lock
        close();
        throw;
    }
    m_filePath = absolute;
}

void Connection::close()
{
    if (QSqlDatabase::contains(m_name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    if (m_lockFd >= 0) {
        ::close(m_lockFd); // releases the flock
        m_lockFd = -1;
    }
    m_filePath.clear();
}

bool Connection::isOpen() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

} // namespace kestrova::store
