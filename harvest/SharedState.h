#pragma once

#include "settings/Settings.h"

#include <QDateTime>
#include <QMutex>

namespace kestrova::harvest {

/// The values that the window thread and the update run share: the saved filter (the filter bar
/// writes it, the run reads it for every item), LastUpdateTime (the run's end and the auto-update
/// settings write it, the countdown reads it) and the version notice (the version check writes
/// it, the window reads it). Every access takes one lock; readers get copies.
/// Owned by the main window (or kestrova-update) and outlives the update thread.
class SharedState
{
public:
    settings::SavedFilter savedFilter() const;
    void setSavedFilter(const settings::SavedFilter& filter);

    QDateTime lastUpdateTime() const;
    void setLastUpdateTime(const QDateTime& time);

    settings::VersionNotice versionNotice() const;
    void setVersionNotice(const settings::VersionNotice& notice);

private:
    mutable QMutex m_lock;
    settings::SavedFilter m_filter;
    QDateTime m_lastUpdateTime = QDateTime::currentDateTime();
    settings::VersionNotice m_notice;
};

} // namespace kestrova::harvest
