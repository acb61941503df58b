#pragma once

#include <QString>

#include <stdexcept>

namespace kestrova::store {

/// A statement or connection that the database refused. what() carries the engine's text in UTF-8;
/// message() gives it back as shown to the user; kind() tells the window what to make of it
/// without reading the text.
class StoreError : public std::runtime_error
{
public:
    enum class Kind
    {
        Failed,  ///< the engine refused a statement or the connection
        Busy,    ///< another process held the database for longer than this one waits
        BadFile, ///< the path names no database this program opens: missing, not a regular
                 ///< file, empty, not SQLite, or a path too long for the engine
    };

    explicit StoreError(const QString& message, Kind kind = Kind::Failed)
        : std::runtime_error(message.toStdString())
        , m_message(message)
        , m_kind(kind)
    {}
    QString message() const { return m_message; }
    Kind kind() const { return m_kind; }

private:
    QString m_message;
    Kind m_kind;
};

} // namespace kestrova::store
