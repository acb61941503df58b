#pragma once

#include "base/FailureKind.h"

#include <QString>

namespace kestrova::ui {

/// What a failure means to the user and what to do about it, decided by its kind and the
/// answer's status (never by the error's wording): a 404 says the section is gone and to
/// unsubscribe, a server error or a timeout that the exchange is not answering for now, a
/// certificate problem that the connection can't be trusted. Empty when the kind has no words
/// of its own (the technical text is all there is then).
QString plainFailure(FailureKind kind, int httpStatus);

/// The plain words with the technical `detail` after them: "Биржа временно не отвечает (Ответ
/// 503)"; `detail` alone when there are no plain words.
QString failureWithDetail(FailureKind kind, int httpStatus, const QString& detail);

/// The plain words, or `detail` when there are none.
QString failureInShort(FailureKind kind, int httpStatus, const QString& detail);

} // namespace kestrova::ui
