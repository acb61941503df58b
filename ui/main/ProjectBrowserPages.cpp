// The pages of the project browser: which list and grid each page holds, the lists read anew
// after the user's marks, and the way to the next unread project.

#include "store/Connection.h"
#include "ui/main/FreedMemory.h"
#include "ui/main/ProjectBrowser.h"
#include "ui/main/ProjectGrid.h"
#include "ui/main/ProjectListModel.h"
#include "ui/widgets/GridView.h"

#include <QTabWidget>

#include <array>
#include <tuple>

namespace kestrova::ui {

ProjectListModel* ProjectBrowser::listOf(int page) const
{
    return page == kArchivePageIndex      ? m_archiveList
           : page == kFavouritesPageIndex ? m_favouriteList
                                          : m_recentList;
}

ProjectGrid* ProjectBrowser::gridOf(int page) const
{
    return page == kArchivePageIndex      ? m_archiveGrid
           : page == kFavouritesPageIndex ? m_favouriteGrid
                                          : m_recentGrid;
}

ProjectGrid* ProjectBrowser::currentGrid() const
{
    return gridOf(m_pages->currentIndex());
}

void ProjectBrowser::reloadAfterMarks()
{
    if (m_writer.hasPending()) {
        // The marks wait for a run's transaction: the rows show them already, and the lists are
        // read anew when the run has ended.
        markListsStale();
        return;
    }
    const auto matches = searchMatches();
    for (int page = 0; page < kPageCount; ++page)
        reopenList(listOf(page), gridOf(page), matches, true);
    returnFreedMemory();
}

void ProjectBrowser::setShowHidden(bool shown)
{
    for (ProjectListModel* list : {m_recentList, m_archiveList})
        list->setShowHidden(shown);
    if (!m_recentList->isOpen())
        return;
    const auto matches = searchMatches();
    for (const int page : {kRecentPageIndex, kArchivePageIndex})
        reopenList(listOf(page), gridOf(page), matches);
    returnFreedMemory();
}

int ProjectBrowser::unreadRow(const ProjectListModel* list, int from, int to)
{
    for (int row = std::max(from, 0); row < to; ++row)
        if (list->index(row, 0).data(ProjectListModel::UnreadRole).toBool())
            return row;
    return -1;
}

bool ProjectBrowser::showNextUnread()
{
    const int page = m_pages->currentIndex();
    // From the favourites page the next one is looked for in the recent list.
    const int other = page == kRecentPageIndex ? kArchivePageIndex : kRecentPageIndex;
    const int current = gridOf(page)->view()->currentRow();
    // Down this page, then the other page from its top, then this page above the current row.
    const std::array<std::tuple<int, int, int>, 3> ranges{{{page, current + 1, listOf(page)->rowCount()},
                                                           {other, 0, listOf(other)->rowCount()},
                                                           {page, 0, current}}};
    for (const auto& [index, from, to] : ranges) {
        if (!listOf(index)->isOpen())
            continue;
        const int row = unreadRow(listOf(index), from, to);
        if (row < 0)
            continue;
        m_pages->setCurrentIndex(index);
        gridOf(index)->view()->setCurrentRow(row);
        gridOf(index)->view()->setFocus();
        m_restedOn = true;
        return true;
    }
    return false;
}

} // namespace kestrova::ui
