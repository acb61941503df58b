#pragma once

#include "base/FailureKind.h"

#include <QString>

#include <stdexcept>

namespace kestrova {

/// What the core throws: a text to show the user and the kind of failure it stands for. what()
/// carries the text in UTF-8; message() gives it back as shown to the user.
class Error : public std::runtime_error
{
public:
    Error(const QString& message, FailureKind kind)
        : std::runtime_error(message.toStdString())
        , m_message(message)
        , m_kind(kind)
    {}
    QString message() const { return m_message; }
    FailureKind kind() const { return m_kind; }

private:
    QString m_message;
    FailureKind m_kind;
};

} // namespace kestrova
