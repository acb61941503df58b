#pragma once

namespace kestrova {

/// What kind of failure an error text stands for, so that whoever shows or counts it decides by
/// kind, never by the wording.
enum class FailureKind
{
    None,
    Network,    ///< no connection: refused, closed, name not found, not HTTP
    Timeout,    ///< no progress within the timeout, or the request's deadline passed
    HttpStatus, ///< the server answered with a status other than success
    Tls,        ///< the server's certificate or the TLS handshake failed
    NotAFeed,   ///< the answer is no readable feed: not well-formed, too large, not decompressible
    Database,   ///< the database refused a statement or a connection
    DatabaseBusy, ///< another process held the database for longer than this one waits
    NotADatabase, ///< the path names no database file: missing, not a regular file, empty, not
                  ///< SQLite, or a path too long for the engine
    Settings,   ///< the settings file could not be written
    Stopped,    ///< a stop request ended it
    Other
};

} // namespace kestrova
