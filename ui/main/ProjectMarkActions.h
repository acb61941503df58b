#pragma once

#include "store/ProjectMarks.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QMenu;

namespace kestrova::store {
class DeferredWriter;
}

namespace kestrova::ui {

class ProjectBrowser;
class ProjectGrid;

/// The user's own marks on the projects of the page in view, each on every selected row:
/// "В избранное" (Ctrl+D; "Убрать из избранного" when all of them are), "Отклик отправлен"
/// (Ctrl+R, dated now; again takes it back), "Скрыть" (Delete; "Вернуть", also Shift+Delete,
/// when all of them are hidden); "Показать скрытые" lists the hidden projects again, dimmed;
/// "Экспорт…" saves what the page shows as CSV. In the rows' menu and on the grids' keys. The
/// marks go through the browser's deferred writer, so a run never keeps the window waiting.
/// Window thread only; the browser and the writer outlive it.
class ProjectMarkActions : public QObject
{
    Q_OBJECT

public:
    static const QString kFavourite;
    static const QString kUnfavourite;
    static const QString kAnswered;
    static const QString kHide;
    static const QString kUnhide;
    static const QString kShowHidden;
    static const QString kExport;
    static const QString kExportCaption;
    static const QString kCsvFiles;
    static const QString kExportFailed;

    ProjectMarkActions(ProjectBrowser* browser, store::DeferredWriter& writer,
                       std::function<QDateTime()> clock);

    /// The keys of the rows selected on the page in view (the current row when none is).
    std::vector<qint64> selectedIds() const;
    /// Favourite for all selected, or for none when all of them are already.
    void toggleFavourite();
    /// Answered now, or no longer when all of them are answered.
    void toggleAnswered();
    /// Hidden, or back when all of them are hidden.
    void toggleHidden();
    /// Back in the lists.
    void unhide();
    void setShowHidden(bool shown);
    bool showsHidden() const;
    /// Asks where to save what the page in view shows, and saves it there.
    void exportPage();
    /// Saves what the page in view shows as CSV to `path` (replaced whole or left as it was).
    /// Throws on failure.
    void exportPageTo(const QString& path);

    QAction* favouriteAction() const { return m_favourite; }
    QAction* answeredAction() const { return m_answered; }
    QAction* hideAction() const { return m_hide; }
    QAction* unhideAction() const { return m_unhide; }
    QAction* showHiddenAction() const { return m_showHidden; }
    QAction* exportAction() const { return m_export; }

private:
    /// The commands at the end of the row menu of `grid`, their texts for its selected rows.
    void fillMenu(QMenu* menu, ProjectGrid* grid);
    /// Whether every selected row has `role` set.
    bool allSelected(int role) const;
    void setMark(store::ProjectMark mark, bool on);

    ProjectBrowser* m_browser;
    store::DeferredWriter& m_writer;
    std::function<QDateTime()> m_clock;
    QAction* m_favourite;
    QAction* m_answered;
    QAction* m_hide;
    QAction* m_unhide;
    QAction* m_showHidden;
    QAction* m_export;
};

} // namespace kestrova::ui
