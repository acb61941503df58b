#pragma once

#include "settings/Settings.h"

#include <QMutex>

namespace kestrova::harvest {

/// The values that the window thread and the update run share: the saved filter (the filter bar
/// writes it, the run reads it for every item) and the version notice (the version check writes
/// it, the window reads it). Every access takes one lock; readers get copies.
/// Owned by the main window (or kestrova-update) and outlives the update runner.
class SharedState
{
public:
    settings::SavedFilter savedFilter() const;
    void setSavedFilter(const settings::SavedFilter& filter);

    settings::VersionNotice versionNotice() const;
    void setVersionNotice(const settings::VersionNotice& notice);

private:
    mutable QMutex m_lock;
    settings::SavedFilter m_filter;
    settings::VersionNotice m_notice;
};

} // namespace kestrova::harvest
