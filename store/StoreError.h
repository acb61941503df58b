#pragma once

#include "base/Error.h"

namespace kestrova::store {

/// A statement or connection that the database refused, with the engine's text.
class StoreError : public Error
{
public:
    explicit StoreError(const QString& message, FailureKind kind = FailureKind::Database)
        : Error(message, kind)
    {}
};

} // namespace kestrova::store
