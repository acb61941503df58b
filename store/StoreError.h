#pragma once

#include "base/Error.h"

namespace kestrova::store {

/// A statement or connection that the database refused, with the engine's text.
class StoreError : public Error
{
public:
    explicit StoreError(const QString& message)
        : Error(message, FailureKind::Database)
    {}
};

} // namespace kestrova::store
