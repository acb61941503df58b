/*
 * Turns the stored subscriptions and each feed's health record into a two-column read-only table
 * for the settings grid. open() reads both through the store, matches them by section and
 * subsection numbers, and builds every row in a local list first. Only when all reading succeeds
 * is the model reset and marked open; any exception closes it and is rethrown. Each row's state is
 * chosen in order: waiting when the server's retry time lies ahead, failing when runs have failed,
 * ok when a read succeeded. data() serves the name, the last-read moment with a state icon and
 * tooltip, and the row's key and state through custom roles.
 */
#include "ui/settings/SubscriptionModel.h"

#include "store/FeedHealth.h"
#include "store/Subscriptions.h"
#include "ui/FailureText.h"
#include "ui/widgets/Icons.h"

#include <QHash>

namespace kestrova::ui {

using namespace Qt::StringLiterals;

const QString SubscriptionModel::kStatusCaption = u"Состояние"_s;

namespace {

// Moments are shown in local time as day.month.year hours:minutes.
const QString kMomentFormat = u"dd.MM.yyyy HH:mm"_s;
const QString kNeverRead = u"Лента ещё не запрашивалась"_s;
const QString kRead = u"Прочитана %1"_s;
// Filled with the count of failed runs and then the failure text, so three failures start with
// "Неудачных попыток подряд: 3".
const QString kFailing = u"Неудачных попыток подряд: %1\n%2"_s;
const QString kWaiting = u"Сервер просил подождать до %1\n%2"_s;
const QString kLastRead = u"\nПоследнее чтение: %1"_s;
const QString kNoRead = u"\nЕщё ни разу не прочитана"_s;
/// The last read column of a feed never read.
const QString kNoMoment = u"—"_s;

QString shownMoment(const QDateTime& moment)
{
    return moment.toLocalTime().toString(kMomentFormat);
}

QIcon stateIcon(SubscriptionModel::FeedState state)
{
    switch (state) {
    case SubscriptionModel::FeedState::Ok:
        return dialogIcon(u"feed-ok"_s);
    case SubscriptionModel::FeedState::Failing:
        return dialogIcon(u"feed-failing"_s);
    case SubscriptionModel::FeedState::Waiting:
        return dialogIcon(u"feed-waiting"_s);
    case SubscriptionModel::FeedState::NeverRead:
        break;
    }
    // A feed never read gets a null icon, so its cell shows no decoration.
    return {};
}

} // namespace

SubscriptionModel::SubscriptionModel(QString columnCaption, QObject* parent)
    : QAbstractTableModel(parent)
    , m_columnCaption(std::move(columnCaption))
{}

void SubscriptionModel::open(const QSqlDatabase& db)
{
    QList<Row> rows;
    try {
        const QHash<store::FeedKey, store::FeedHealth> health = store::readFeedHealth(db);
        // Taken once, in UTC, so every row is judged against the same moment.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const store::Subscription& subscription : store::readSubscriptions(db)) {
            Row row;
            row.id = subscription.id;
            row.name = subscription.name;
            // Health is keyed by the cat and subcat pair; a subscription without a record keeps
            // its initial state.
            const auto found = health.constFind({subscription.cat, subscription.subcat});
            if (found != health.cend()) {
                const store::FeedHealth& feed = *found;
                const QString lastRead =
                    feed.lastSuccess.isValid() ? kLastRead.arg(shownMoment(feed.lastSuccess)) : kNoRead;
                // The column shows the moment alone; an empty string makes data() show the dash.
                row.lastRead = feed.lastSuccess.isValid() ? shownMoment(feed.lastSuccess) : QString();
                // A retry time in the future outranks a failure count, which in turn outranks a
                // success.
                if (feed.retryAfter > now) {
                    row.state = FeedState::Waiting;
                    row.details = kWaiting.arg(shownMoment(feed.retryAfter), feed.lastError) + lastRead;
                } else if (feed.failedRuns > 0) {
                    row.state = FeedState::Failing;
                    const int cat = subscription.cat;
                    const int subcat = subscription.subcat;
                    // The failure text merges what m_failures remembers for this pair with the
                    // stored last error.
                    const QString why = failureWithDetail(
                        m_failures.kindOf(cat, subcat), m_failures.httpStatusOf(cat, subcat), feed.lastError);
                    row.details = kFailing.arg(feed.failedRuns).arg(why) + lastRead;
                } else if (feed.lastSuccess.isValid()) {
                    row.state = FeedState::Ok;
                    row.details = kRead.arg(row.lastRead);
                }
            }
            // Covers both a missing health record and a record that matched none of the branches
            // above.
            if (row.state == FeedState::NeverRead)
                row.details = kNeverRead;
            rows.append(row);
        }
    } catch (...) {
        // A failed read leaves the model closed and empty rather than holding old rows.
        close();
        throw;
    }
    beginResetModel();
    m_rows = std::move(rows);
    m_open = true;
    endResetModel();
}

void SubscriptionModel::close()
{
    beginResetModel();
    m_rows.clear();
    m_open = false;
    endResetModel();
}

qint64 SubscriptionModel::idAt(int row) const
{
    // -1 marks a row outside the table; callers use it as "no key".
    return row >= 0 && row < m_rows.size() ? m_rows[row].id : -1;
}

int SubscriptionModel::rowOf(qint64 id) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].id == id)
            return row;
    }
    return -1;
}

int SubscriptionModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int SubscriptionModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SubscriptionModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows[index.row()];
    // The key and state roles answer for any column.
    if (role == IdRole)
        return row.id;
    if (role == FeedStateRole)
        return QVariant::fromValue(row.state);
    // The name doubles as tooltip, since the grid may wrap it over several lines.
    if (index.column() == NameColumn && (role == Qt::DisplayRole || role == Qt::ToolTipRole))
        return row.name;
    if (index.column() == StatusColumn) {
        switch (role) {
        case Qt::DisplayRole:
            return row.lastRead.isEmpty() ? kNoMoment : row.lastRead;
        case Qt::DecorationRole:
            return stateIcon(row.state);
        case Qt::ToolTipRole:
            return row.details;
        default:
            break;
        }
    }
    return {};
}

QVariant SubscriptionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    if (section == NameColumn)
        return m_columnCaption;
    if (section == StatusColumn)
        return kStatusCaption;
    return {};
}

Qt::ItemFlags SubscriptionModel::flags(const QModelIndex& index) const
{
    // ItemIsEditable is absent, so the grid cannot edit cells.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace kestrova::ui
