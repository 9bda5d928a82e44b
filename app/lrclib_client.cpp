/*
 * Talks to the lrclib HTTP API through one QNetworkAccessManager that the client owns. Each public
 * call builds its URL with api_url, which refuses anything but https or http to this machine. It
 * then hands the request to send, which caps the body at MAX_ANSWER_BYTES, turns transport and
 * HTTP failures into LrclibError, and passes back the raw bytes. The call's own lambda turns those
 * bytes into the typed result for `done`. A reply the client ends itself carries a property naming
 * the reason, so the finished handler reports that reason and not Qt's generic cancellation.
 * cancel_all and the destructor both walk the manager's live replies.
 */
#include "app/lrclib_client.h"

#include "app/kantrel_version.h"
#include "app/lrclib_challenge.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <memory>

namespace {

// A reply's own reason for ending, when we ended it: the error Qt reports
// then (operation cancelled) says nothing of why.
constexpr char ENDED_BY_US[] = "kantrel_lrclib_ended";

// Sets only the code and detail; status stays 0 and name stays empty.
LrclibError lrclib_error(LrclibError::Code code, QString detail = {}) {
    LrclibError e;
    e.code = code;
    e.detail = std::move(detail);
    return e;
}

// A missing or mistyped field falls back to Qt's default (0, empty or false) instead of failing,
// so a partial object still gives a track.
LrclibTrack track_from(const QJsonObject& object) {
    LrclibTrack track;
    track.id = object.value(u"id").toInteger();
    track.track_name = object.value(u"trackName").toString();
    track.artist_name = object.value(u"artistName").toString();
    track.album_name = object.value(u"albumName").toString();
    track.duration = object.value(u"duration").toDouble();
    track.instrumental = object.value(u"instrumental").toBool();
    track.plain_lyrics = object.value(u"plainLyrics").toString();
    track.synced_lyrics = object.value(u"syncedLyrics").toString();
    return track;
}

// The server's {statusCode, error, message}; any other body leaves the
// words empty and the status speaks alone.
LrclibError server_error(int status, const QByteArray& body) {
    LrclibError e = lrclib_error(LrclibError::Code::server);
    e.status = status;
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    // The server's words are cut to 200 and 500 characters before they reach any message shown to
    // the user.
    e.name = object.value(u"error").toString().left(200);
    e.detail = object.value(u"message").toString().left(500);
    return e;
}

// Sorts Qt's failure codes into three kinds: timeout, unreachable when nothing answered at all,
// and connection for every other code.
LrclibError network_error(QNetworkReply::NetworkError code, const QString& text) {
    switch (code) {
    case QNetworkReply::OperationCanceledError: // what a transfer timeout reports
    case QNetworkReply::TimeoutError:
        return lrclib_error(LrclibError::Code::timeout, text);
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return lrclib_error(LrclibError::Code::unreachable, text);
    default:
        return lrclib_error(LrclibError::Code::connection, text);
    }
}

} // namespace

// network is a child of this object, so it and its replies are deleted together with the client.
LrclibClient::LrclibClient(const QUrl& server, int timeout_ms, QObject* parent)
    : QObject(parent), server(server), timeout_ms(timeout_ms),
      network(new QNetworkAccessManager(this)) {}

LrclibClient::~LrclibClient() {
    // Whoever asked is going away with us: no answer may reach it.
    for (QNetworkReply* reply : network->findChildren<QNetworkReply*>()) {
        // Disconnecting before the abort means the finished signal the abort raises reaches none
        // of this client's lambdas, so no `done` runs.
        reply->disconnect(this);
        reply->abort();
    }
}

QByteArray LrclibClient::client_name() {
    // The metainfo names no home page, so the program goes by name and
    // version alone.
    return QByteArrayLiteral("Kantrel v" KANTREL_VERSION);
}

// Gives no URL for an invalid address, an address without a host, or a scheme that is not allowed;
// every caller reports that as bad_address.
std::optional<QUrl> LrclibClient::api_url(const QString& path) const {
    if (!server.isValid() || server.host().isEmpty())
        return std::nullopt;
    // Plain http only to this machine (a local mirror, a test server): lyrics
    // and publish tokens do not cross a network unencrypted, and TLS
    // certificates are checked as Qt checks them by default.
    const bool loopback = QHostAddress(server.host()).isLoopback() ||
                          server.host().compare(u"localhost", Qt::CaseInsensitive) == 0;
    if (server.scheme() != u"https" && !(server.scheme() == u"http" && loopback))
        return std::nullopt;
    QUrl url = server;
    QString base = url.path();
    while (base.endsWith(u'/'))
        base.chop(1);
    url.setPath(base + path);
    // Any query or fragment in the configured address is dropped; get and search set their own
    // query afterwards.
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

// Every request goes through here. The shared headers, the transfer timeout and the redirect
// policy are set, then three handlers on the reply enforce the size limit and give `finished` one
// Answer when the reply ends.
void LrclibClient::send(QNetworkRequest request, const QByteArray& verb, const QByteArray& body,
                        std::function<void(Answer)> finished) {
    request.setRawHeader("Lrclib-Client", client_name());
    request.setHeader(QNetworkRequest::UserAgentHeader, client_name());
    // A transfer that sees no data for timeout_ms is aborted; Qt reports that as
    // OperationCanceledError, which network_error maps to timeout.
    request.setTransferTimeout(timeout_ms);
    // Redirects only within https, never down to http: the address the
    // user set is the one that gets the lyrics.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(3);

    // Any verb other than GET is sent as a POST carrying body.
    QNetworkReply* reply = verb == "GET" ? network->get(request) : network->post(request, body);
    // Shared by the readyRead and finished handlers, which are separate lambdas.
    auto received = std::make_shared<QByteArray>();
    // Marks the reply with a reason and then aborts it. A reply that is already marked is left
    // alone, so the first reason given is the one reported.
    const auto end_early = [reply](LrclibError::Code why) {
        if (reply->property(ENDED_BY_US).isValid())
            return;
        reply->setProperty(ENDED_BY_US, int(why));
        reply->abort();
    };
    // A declared Content-Length above the limit ends the transfer before any of the body is read.
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, end_early] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > MAX_ANSWER_BYTES)
            end_early(LrclibError::Code::too_large);
    });
    connect(reply, &QNetworkReply::readyRead, this, [reply, received, end_early] {
        // Read as it comes, never more than one byte past the limit: an
        // endless answer fills no memory.
        received->append(reply->read(MAX_ANSWER_BYTES + 1 - received->size()));
        // For example, holding MAX_ANSWER_BYTES - 10 bytes, the read asks for at most 11; reaching
        // MAX + 1 is proof that the answer is too long.
        if (received->size() > MAX_ANSWER_BYTES)
            end_early(LrclibError::Code::too_large);
    });
    connect(reply, &QNetworkReply::finished, this, [reply, received, finished] {
        // deleteLater, not delete, because the reply is still emitting finished.
        reply->deleteLater();
        // An ending we caused reports our own reason, whatever error the abort left on the reply.
        if (const QVariant ended = reply->property(ENDED_BY_US); ended.isValid()) {
            finished(std::unexpected(lrclib_error(LrclibError::Code(ended.toInt()))));
            return;
        }
        // Data still buffered when finished fires is drained under the same cap.
        if (received->size() <= MAX_ANSWER_BYTES)
            received->append(reply->read(MAX_ANSWER_BYTES + 1 - received->size()));
        if (received->size() > MAX_ANSWER_BYTES) {
            finished(std::unexpected(lrclib_error(LrclibError::Code::too_large)));
            return;
        }
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // No HTTP status means no response headers arrived, so the transport error decides the
        // kind.
        if (!status.isValid()) {
            finished(std::unexpected(network_error(reply->error(), reply->errorString())));
            return;
        }
        const int code = status.toInt();
        // A status outside 200–299 becomes a server error carrying the body's words.
        if (code < 200 || code > 299) {
            finished(std::unexpected(server_error(code, *received)));
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            // A 2xx whose body broke off.
            finished(std::unexpected(network_error(reply->error(), reply->errorString())));
            return;
        }
        finished(*received);
    });
}

namespace {

// track_name and artist_name are always sent, even when empty; album and duration are sent only
// when known. The duration is rounded to whole seconds: 215.6 becomes 216.
QUrlQuery query_of(const LrclibQuery& query) {
    QUrlQuery items;
    items.addQueryItem(QStringLiteral("track_name"), query.track_name);
    items.addQueryItem(QStringLiteral("artist_name"), query.artist_name);
    if (!query.album_name.isEmpty())
        items.addQueryItem(QStringLiteral("album_name"), query.album_name);
    if (query.duration > 0)
        items.addQueryItem(QStringLiteral("duration"), QString::number(qRound(query.duration)));
    return items;
}

} // namespace

// A 404 is the server saying it has no match, so it becomes an empty optional and not an error;
// any other failure passes through as it is.
void LrclibClient::get(const LrclibQuery& query, Done<std::optional<LrclibTrack>> done) {
    auto url = api_url(QStringLiteral("/api/get"));
    if (!url) {
        done(std::unexpected(lrclib_error(LrclibError::Code::bad_address)));
        return;
    }
    url->setQuery(query_of(query));
    send(QNetworkRequest(*url), "GET", {}, [done](Answer answer) {
        if (!answer) {
            if (answer.error().code == LrclibError::Code::server && answer.error().status == 404)
                done(std::optional<LrclibTrack>());
            else
                done(std::unexpected(answer.error()));
            return;
        }
        const QJsonDocument json = QJsonDocument::fromJson(*answer);
        // Anything but a JSON object, including text that does not parse, is bad_answer.
        if (!json.isObject()) {
            done(std::unexpected(lrclib_error(LrclibError::Code::bad_answer)));
            return;
        }
        done(std::optional(track_from(json.object())));
    });
}

void LrclibClient::search(const LrclibQuery& query, Done<QList<LrclibTrack>> done) {
    auto url = api_url(QStringLiteral("/api/search"));
    if (!url) {
        done(std::unexpected(lrclib_error(LrclibError::Code::bad_address)));
        return;
    }
    QUrlQuery items = query_of(query);
    // The search matches names loosely; the length would only narrow it.
    items.removeQueryItem(QStringLiteral("duration"));
    url->setQuery(items);
    send(QNetworkRequest(*url), "GET", {}, [done](Answer answer) {
        if (!answer) {
            done(std::unexpected(answer.error()));
            return;
        }
        // parse_tracks also accepts a lone object, and it skips array entries that are not
        // objects.
        done(parse_tracks(*answer));
    });
}

void LrclibClient::request_challenge(Done<LrclibChallenge> done) {
    const auto url = api_url(QStringLiteral("/api/request-challenge"));
    if (!url) {
        done(std::unexpected(lrclib_error(LrclibError::Code::bad_address)));
        return;
    }
    send(QNetworkRequest(*url), "POST", {}, [done](Answer answer) {
        if (!answer) {
            done(std::unexpected(answer.error()));
            return;
        }
        // A malformed body gives an empty object, so the prefix is empty and the target is absent;
        // the check below then refuses it.
        const QJsonObject object = QJsonDocument::fromJson(*answer).object();
        const QByteArray prefix = object.value(u"prefix").toString().toUtf8();
        const auto target = challenge_target_bytes(object.value(u"target").toString().toLatin1());
        // The prefix goes back in a header: it must be plain and short.
        const bool plain_prefix =
            !prefix.isEmpty() && prefix.size() <= 256 &&
            std::ranges::all_of(prefix, [](char c) { return c > ' ' && c < 127 && c != ':'; });
        // Spaces, control bytes and ':' are refused because the token is sent as the prefix, a
        // colon and the nonce.
        if (!target || !plain_prefix) {
            done(std::unexpected(lrclib_error(LrclibError::Code::bad_answer)));
            return;
        }
        done(LrclibChallenge{prefix, *target});
    });
}

void LrclibClient::publish(const LrclibPublication& publication, const QByteArray& token,
                           Done<std::monostate> done) {
    const auto url = api_url(QStringLiteral("/api/publish"));
    if (!url) {
        done(std::unexpected(lrclib_error(LrclibError::Code::bad_address)));
        return;
    }
    QNetworkRequest request(*url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // The token goes out as given; any 2xx reply counts as success, whatever its body.
    request.setRawHeader("X-Publish-Token", token);
    send(request, "POST", publication_json(publication), [done](Answer answer) {
        if (!answer)
            done(std::unexpected(answer.error()));
        else
            done(std::monostate{});
    });
}

void LrclibClient::cancel_all() {
    for (QNetworkReply* reply : network->findChildren<QNetworkReply*>()) {
        // Finished replies and replies already ended for a reason are skipped, so a too_large
        // ending is not relabelled as cancelled.
        if (reply->isFinished() || reply->property(ENDED_BY_US).isValid())
            continue;
        // The aborted reply then finishes through send's handler, which reads this mark, so the
        // pending `done` still runs, with cancelled.
        reply->setProperty(ENDED_BY_US, int(LrclibError::Code::cancelled));
        reply->abort();
    }
}

// Field names follow the API's camelCase; the duration goes out as a JSON number, not rounded.
QByteArray publication_json(const LrclibPublication& publication) {
    const QJsonObject object{
        {QStringLiteral("trackName"), publication.track_name},
        {QStringLiteral("artistName"), publication.artist_name},
        {QStringLiteral("albumName"), publication.album_name},
        {QStringLiteral("duration"), publication.duration},
        {QStringLiteral("plainLyrics"), publication.plain_lyrics},
        {QStringLiteral("syncedLyrics"), publication.synced_lyrics},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Unlike get, this checks the parse error directly. An object counts as one track, the object
// entries of an array count as tracks, and anything else is bad_answer.
std::expected<QList<LrclibTrack>, LrclibError> parse_tracks(const QByteArray& json) {
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parsed);
    if (parsed.error != QJsonParseError::NoError)
        return std::unexpected(lrclib_error(LrclibError::Code::bad_answer));
    QList<LrclibTrack> tracks;
    if (document.isObject()) {
        tracks << track_from(document.object());
        return tracks;
    }
    if (!document.isArray())
        return std::unexpected(lrclib_error(LrclibError::Code::bad_answer));
    for (const QJsonValue& value : document.array()) {
        if (value.isObject())
            tracks << track_from(value.toObject());
    }
    return tracks;
}
