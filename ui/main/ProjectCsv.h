#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QIODevice;

namespace kestrova::ui {

class ProjectListModel;

/// A list as a spreadsheet reads it: CSV in UTF-8 with a byte-order mark, fields separated by
/// ";" (what spreadsheets in a Russian locale split at), one project a line in the order shown:
/// date, title, budget, currency, categories, link, marks. A field holding ";", a quote, CR or
/// LF is quoted, its quotes doubled; lines end with CR LF.
class ProjectCsv
{
public:
    static const QString kCategoriesCaption;
    static const QString kLinkCaption;
    static const QString kMarksCaption;
    static const QString kCurrencyCaption;
    static const QString kFavouriteMark;
    static const QString kAnsweredMark;
    static const QString kHiddenMark;

    /// `text` as one field of a line.
    static QString field(const QString& text);
    /// One line of `fields`, with its CR LF.
    static QString line(const QStringList& fields);
    /// The header and every row `list` shows, read from `db`, to `device`. Throws StoreError when
    /// a project's categories can't be read; false when the device refused a write.
    static bool write(QIODevice& device, const QSqlDatabase& db, const ProjectListModel& list);
};

} // namespace kestrova::ui
