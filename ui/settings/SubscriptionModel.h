#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace kestrova::ui {

/// The subscriptions table as the settings dialog's grid shows it: one column, the name,
/// rows in the table's own order. It is read whole when opened and holds no cursor on the
/// database afterwards. A closed model has no rows.
class SubscriptionModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit SubscriptionModel(QString columnCaption, QObject* parent = nullptr);

    /// Reads the table anew. Throws store::StoreError; the model is then closed.
    void open(const QSqlDatabase& db);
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
    };

    QString m_columnCaption;
    QList<Row> m_rows;
    bool m_open = false;
};

} // namespace kestrova::ui
