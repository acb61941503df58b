#include "ui/main/ProjectCsv.h"

#include "store/ProjectDetails.h"
#include "ui/main/ProjectListModel.h"

#include <QDateTime>
#include <QIODevice>

#include <algorithm>

namespace kestrova::ui {

using namespace Qt::StringLiterals;

const QString ProjectCsv::kCategoriesCaption = u"Разделы"_s;
const QString ProjectCsv::kLinkCaption = u"Ссылка"_s;
const QString ProjectCsv::kMarksCaption = u"Отметки"_s;
const QString ProjectCsv::kCurrencyCaption = u"Валюта"_s;
const QString ProjectCsv::kFavouriteMark = u"Избранное"_s;
/// "Отклик отправлен 12.12.2026 14:30".
const QString ProjectCsv::kAnsweredMark = u"Отклик отправлен %1"_s;
const QString ProjectCsv::kHiddenMark = u"Скрыт"_s;

namespace {

/// Rows are written in batches of this many: a large list is read a part at a time.
constexpr int kBatchRows = 500;

/// What the marks of `row` read as, in one field.
QString marksText(const store::ProjectRow& row)
{
    QStringList marks;
    if (row.favourite)
        marks << ProjectCsv::kFavouriteMark;
    if (!row.answeredAt.isEmpty()) {
        const QDateTime at = QDateTime::fromString(row.answeredAt, u"yyyy-MM-dd HH:mm:ss"_s);
        marks << ProjectCsv::kAnsweredMark.arg(at.isValid() ? at.toString(u"dd.MM.yyyy HH:mm"_s)
                                                            : row.answeredAt);
    }
    if (row.hidden)
        marks << ProjectCsv::kHiddenMark;
    return marks.join(u", "_s);
}

} // namespace

QString ProjectCsv::field(const QString& text)
{
    static const QString special = u";\"\r\n"_s;
    // Titles come from the exchange: a cell that begins as a formula would be run by the
    // spreadsheet that opens the file, so it is written as text (an apostrophe before it).
    static const QString formulaStart = u"=+-@\t\r"_s;
    const QString cell = !text.isEmpty() && formulaStart.contains(text.front()) ? u'\'' + text : text;
    const bool quoted = std::any_of(cell.cbegin(), cell.cend(), [](QChar c) { return special.contains(c); });
    if (!quoted)
        return cell;
    QString doubled = cell;
    doubled.replace(u'"', u"\"\""_s);
    return u'"' + doubled + u'"';
}

QString ProjectCsv::line(const QStringList& fields)
{
    QStringList written;
    written.reserve(fields.size());
    for (const QString& text : fields)
        written << field(text);
    return written.join(u';') + u"\r\n"_s;
}

bool ProjectCsv::write(QIODevice& device, const QSqlDatabase& db, const ProjectListModel& list)
{
    const auto header = [&list](int column) {
        return list.headerData(column, Qt::Horizontal).toString();
    };
    QString text =
        QChar(0xfeff) + line({header(ProjectListModel::DateColumn), header(ProjectListModel::TitleColumn),
                              header(ProjectListModel::BudgetColumn), kCurrencyCaption, kCategoriesCaption,
                              kLinkCaption, kMarksCaption});
    const int rows = list.rowCount();
    for (int row = 0; row < rows; ++row) {
        const store::ProjectRow* project = list.project(row);
        if (!project)
            continue;
        // "150000 руб." as the amount and the currency; nothing for a project without a budget.
        const QString budget = list.index(row, ProjectListModel::BudgetColumn).data().toString();
        const QString amount = budget.section(u' ', 0, 0);
        const QString currency = budget.section(u' ', 1);
        const QStringList categories = store::readProjectDetails(db, project->id).categories;
        text += line({list.index(row, ProjectListModel::DateColumn).data().toString(), project->title, amount,
                      currency, categories.join(u", "_s), project->link, marksText(*project)});
        if ((row + 1) % kBatchRows == 0 || row + 1 == rows) {
            if (device.write(text.toUtf8()) < 0)
                return false;
            text.clear();
        }
    }
    return text.isEmpty() || device.write(text.toUtf8()) >= 0;
}

} // namespace kestrova::ui
