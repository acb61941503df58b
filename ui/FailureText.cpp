/*
 * Maps a failure's kind and HTTP status to fixed user messages; the two wrappers join those words
 * with the technical detail, either appended in brackets or used in their place.
 */
#include "ui/FailureText.h"

namespace kestrova::ui {

using namespace Qt::StringLiterals;

namespace {

const QString kSectionGone = u"Раздел не найден на бирже — возможно, его удалили; отпишитесь в настройках"_s;
const QString kNotAnswering = u"Биржа временно не отвечает"_s;
const QString kCertificate = u"Сертификат биржи не прошёл проверку — соединение небезопасно"_s;
const QString kNoConnection = u"Нет связи с биржей — проверьте подключение к интернету"_s;
const QString kRefused = u"Биржа отказала в доступе к разделу"_s;
const QString kAskedToWait = u"Биржа просит подождать"_s;
const QString kNotAFeed = u"Биржа прислала не ленту"_s;
const QString kWithDetail = u"%1 (%2)"_s;

constexpr int kNotFound = 404;
constexpr int kGone = 410;
constexpr int kForbidden = 403;
constexpr int kUnauthorized = 401;
constexpr int kTooManyRequests = 429;
constexpr int kServerErrors = 500;

} // namespace

QString plainFailure(FailureKind kind, int httpStatus)
{
    switch (kind) {
    case FailureKind::HttpStatus:
        // 404 and 410 are tested first, so a missing section never falls into the ranges below.
        if (httpStatus == kNotFound || httpStatus == kGone)
            return kSectionGone;
        // Every status from 500 up, say 503, reads the same as a timeout.
        if (httpStatus >= kServerErrors)
            return kNotAnswering;
        if (httpStatus == kTooManyRequests)
            return kAskedToWait;
        if (httpStatus == kForbidden || httpStatus == kUnauthorized)
            return kRefused;
        // Any other status, such as 400 or a redirect, has no plain words, so callers show the
        // detail instead.
        return {};
    case FailureKind::Timeout:
        return kNotAnswering;
    case FailureKind::Tls:
        return kCertificate;
    case FailureKind::Network:
        return kNoConnection;
    case FailureKind::NotAFeed:
        return kNotAFeed;
    // Every kind not listed above, None and Other among them, has no plain words.
    default:
        return {};
    }
}

QString failureWithDetail(FailureKind kind, int httpStatus, const QString& detail)
{
    const QString plain = plainFailure(kind, httpStatus);
    if (plain.isEmpty())
        return detail;
    // An empty detail gives the plain words alone, without empty brackets.
    return detail.isEmpty() ? plain : kWithDetail.arg(plain, detail);
}

QString failureInShort(FailureKind kind, int httpStatus, const QString& detail)
{
    const QString plain = plainFailure(kind, httpStatus);
    // Unlike failureWithDetail, the detail is dropped whenever plain words exist.
    return plain.isEmpty() ? detail : plain;
}

} // namespace kestrova::ui
