#pragma once

#include <QString>

#include <stdexcept>

namespace kestrova::harvest {

/// A feed item (or a feed) that can't be read: a missing or unreadable element, a date that
/// doesn't convert. The run skips what raised it and goes on. what() carries the text in UTF-8.
class HarvestError : public std::runtime_error
{
public:
    explicit HarvestError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace kestrova::harvest
