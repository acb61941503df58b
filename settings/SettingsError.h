#pragma once

#include "base/Error.h"

namespace kestrova::settings {

/// A settings file that could not be written: "Unable to write to <full path>"; or the user's
/// data folders that could not be made (DataFolders::prepare).
class SettingsError : public Error
{
public:
    explicit SettingsError(const QString& message)
        : Error(message, FailureKind::Settings)
    {}
};

} // namespace kestrova::settings
