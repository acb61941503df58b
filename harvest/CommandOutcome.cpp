/*
 * Turns a command's outcome into the short Russian phrase a report shows for it, chosen by how the
 * command ended.
 */
#include "harvest/CommandOutcome.h"

namespace kestrova::harvest {

using namespace Qt::StringLiterals;

QString CommandOutcome::text() const
{
    switch (end) {
    case End::Done:
        return u"выполнена"_s;
    case End::Failed:
        return exitStatus < 0 ? u"завершилась аварийно"_s : u"код выхода %1"_s.arg(exitStatus);
    case End::Killed:
        // A limit of 30000 ms prints as "30", and 1500 ms as "1.5".
        return u"остановлена через %1 с"_s.arg(QString::number(double(timeLimit.count()) / 1000.0));
    case End::NotStarted:
        return u"не запустилась: %1"_s.arg(detail);
    }
    return {};
}

} // namespace kestrova::harvest
