#pragma once

#include "base/Error.h"

namespace kestrova::harvest {

/// A feed item (or a feed) that can't be read: a missing or unreadable element, a date that
/// doesn't convert. The run skips what raised it and goes on.
class HarvestError : public Error
{
public:
    explicit HarvestError(const QString& message)
        : Error(message, FailureKind::NotAFeed)
    {}
};

} // namespace kestrova::harvest
