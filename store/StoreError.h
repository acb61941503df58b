#pragma once

#include <QString>

#include <stdexcept>

namespace kestrova::store {

/// A statement or connection that the database refused. what() carries the engine's text in UTF-8;
/// message() gives it back as shown to the user.
class StoreError : public std::runtime_error
{
public:
    explicit StoreError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace kestrova::store
