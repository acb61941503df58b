#pragma once

#include "ui/FailureMemory.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace kestrova::ui {

/// The subscriptions table as the settings dialog's grid shows it: the name, and how its feed
/// fared in the runs (an icon, the last read, the last error as tooltip); rows in the table's own
/// order. It is read whole when opened and holds no cursor on the database afterwards. A closed
/// model has no rows.
class SubscriptionModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        NameColumn,
        StatusColumn,
        ColumnCount
    };
    enum Role
    {
        IdRole = Qt::UserRole,
        FeedStateRole ///< a FeedState
    };
    /// How a subscription's feed fares, as the status column's icon tells.
    enum class FeedState
    {
        NeverRead, ///< no run has asked for it yet
        Ok,        ///< the last run read it
        Failing,   ///< the last runs could not have it
        Waiting    ///< the exchange asked for a pause, not over yet
    };
    Q_ENUM(FeedState)

    static const QString kStatusCaption;

    explicit SubscriptionModel(QString columnCaption, QObject* parent = nullptr);

    /// Reads the table and the feeds' health anew. Throws store::StoreError; the model is then
    /// closed.
    void open(const QSqlDatabase& db);
    /// The failures the window told of: a failing feed's tooltip says in plain words what its
    /// last failure means, the technical detail after it. Before open().
    void setFailures(const FailureMemory& failures) { m_failures = failures; }
    void close();
    bool isOpen() const { return m_open; }

    /// The key of a row; -1 outside the rows.
    qint64 idAt(int row) const;
    /// The row of a key; -1 when no row has it.
    int rowOf(qint64 id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Row
    {
        qint64 id = 0;
        QString name;
        FeedState state = FeedState::NeverRead;
        QString lastRead; ///< the last read, as shown; empty: never
        QString details;  ///< the status's tooltip
    };

    QString m_columnCaption;
    FailureMemory m_failures;
    QList<Row> m_rows;
    bool m_open = false;
};

} // namespace kestrova::ui
