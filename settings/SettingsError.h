#pragma once

#include "base/Error.h"

namespace kestrova::settings {

/// A settings file that could not be written: "Unable to write to <full path>".
class SettingsError : public Error
{
public:
    explicit SettingsError(const QString& message)
        : Error(message, FailureKind::Settings)
    {}
};

} // namespace kestrova::settings
