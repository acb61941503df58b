/*
 * Each getter and setter holds m_lock while it copies, so the window thread and the run thread
 * never see a half-written filter or notice.
 */
#include "harvest/SharedState.h"

#include <QMutexLocker>

namespace kestrova::harvest {

settings::SavedFilter SharedState::savedFilter() const
{
    QMutexLocker locker(&m_lock);
    return m_filter;
}

void SharedState::setSavedFilter(const settings::SavedFilter& filter)
{
    QMutexLocker locker(&m_lock);
    m_filter = filter;
}

settings::VersionNotice SharedState::versionNotice() const
{
    QMutexLocker locker(&m_lock);
    return m_notice;
}

void SharedState::setVersionNotice(const settings::VersionNotice& notice)
{
    QMutexLocker locker(&m_lock);
    m_notice = notice;
}

} // namespace kestrova::harvest
