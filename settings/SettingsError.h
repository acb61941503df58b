#pragma once

#include <QString>

#include <stdexcept>

namespace kestrova::settings {

/// A settings file that could not be written: "Unable to write to <full path>"; or the user's
/// data folders that could not be made (DataFolders::prepare).
class SettingsError : public std::runtime_error
{
public:
    explicit SettingsError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace kestrova::settings
