#include "store/Connection.h"

#include "base/ProgramFolder.h"
#include "store/Query.h"
#include "store/SearchTokenizer.h"
#include "store/Sql.h"
#include "store/StoreError.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QThread>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::store {

namespace {

using namespace Qt::StringLiterals;

const QString kDataSource = QStringLiteral("Data Source");

/// The first bytes of every SQLite 3 database file.
constexpr char kSqliteHeader[] = "SQLite format 3";
constexpr qsizetype kSqliteHeaderSize = sizeof(kSqliteHeader); // with its terminating zero

/// How often a wait for the lock file looks again.
constexpr std::chrono::milliseconds kLockPollInterval(50);

/// The canonical path of `absolute`'s target; throws when there is none (a missing file, a link
/// to nothing).
QString databaseTarget(const QString& absolute)
{
    const QString target = QFileInfo(absolute).canonicalFilePath();
    if (target.isEmpty())
        throw StoreError(u"Файл базы данных не найден: %1"_s.arg(absolute), FailureKind::NotADatabase);
    return target;
}

/// Checks the file at `target` (no link) as checkDatabaseFile says; `shown` names it in errors.
void checkTarget(const QString& target, const QString& shown)
{
    const QByteArray name = QFile::encodeName(target);
    if (name.size() > kMaxDatabasePathBytes)
        throw StoreError(u"Путь к файлу базы данных слишком длинный (больше %1 байт): %2"_s.arg(
                             QString::number(kMaxDatabasePathBytes), target),
                         FailureKind::NotADatabase);
    // Looked at before it is opened: opening a device may do something of its own.
    struct stat info = {};
    if (::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        throw StoreError(u"Файл базы данных %1 не является обычным файлом"_s.arg(shown),
                         FailureKind::NotADatabase);
    // Not blocking, so that a FIFO put in its place meanwhile can't hold the start.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw StoreError(u"Не удалось прочитать файл базы данных %1"_s.arg(shown), FailureKind::NotADatabase);
    char header[kSqliteHeaderSize] = {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const ssize_t read = regular && info.st_size > 0 ? ::read(fd, header, sizeof(header)) : 0;
    ::close(fd);
    if (!regular)
        throw StoreError(u"Файл базы данных %1 не является обычным файлом"_s.arg(shown),
                         FailureKind::NotADatabase);
    if (info.st_size == 0)
        throw StoreError(u"Файл базы данных %1 пуст"_s.arg(shown), FailureKind::NotADatabase);
    if (read != kSqliteHeaderSize || std::memcmp(header, kSqliteHeader, kSqliteHeaderSize) != 0)
        throw StoreError(u"Файл %1 не является базой данных SQLite"_s.arg(shown), FailureKind::NotADatabase);
}

/// Takes a shared flock on `fd`, waiting up to `wait` while another process holds it
/// exclusively. False when the wait ran out; throws when the lock can't be had at all.
bool lockShared(int fd, std::chrono::milliseconds wait, const QString& shown)
{
    const QDeadlineTimer deadline(wait);
    for (;;) {
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            throw StoreError(u"Не удалось заблокировать файл базы данных %1"_s.arg(shown));
        if (deadline.hasExpired())
            return false;
        QThread::msleep(std::clamp<qint64>(deadline.remainingTime(), 1, qint64(kLockPollInterval.count())));
    }
}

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

void checkDatabaseFile(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    checkTarget(databaseTarget(absolute), absolute);
}

void Connection::open(const QString& connectionDescription, const QString& baseDir,
                      std::chrono::milliseconds lockWait)
{
    const QString source = connectionSetting(connectionDescription, kDataSource);
    if (source.isEmpty())
        throw StoreError(u"В описании подключения нет файла базы данных"_s);
    const QDir base(baseDir.isEmpty() ? QDir::currentPath() : baseDir);
    openFile(base.absoluteFilePath(source), lockWait);
}

void Connection::openFile(const QString& path, std::chrono::milliseconds lockWait)
{
    close();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Resolved and checked first, so that no lock file is left beside anything but a database
    // file, and nothing is written to a file that is none (SQLite takes an empty file for an
    // empty database and would write its first page into it).
    const QString target = databaseTarget(absolute);
    checkTarget(target, absolute);

    // Readers share the lock; compaction takes it exclusively and gives up when it can't. It is
    // the lock beside the link's target, the one compaction takes whatever path either came by.
    // A compaction holds it for as long as its copy takes: waited for, but not for ever.
    const QByteArray lockPath = QFile::encodeName(databaseLockPath(target));
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    try {
        if (fd >= 0 && !lockShared(fd, lockWait, absolute))
            throw StoreError(u"Файл базы данных %1 занят другим процессом: он не освободился за %2 с"_s.arg(
                                 absolute, QString::number(lockWait.count() / 1000.0)),
                             FailureKind::DatabaseBusy);
    } catch (...) {
        ::close(fd);
        throw;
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
        registerSearchTokenizer(db); // before anything touches projects, whose triggers index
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
