#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <expected>
#include <functional>
#include <optional>
#include <variant>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// One entry of the lyrics database.
struct LrclibTrack {
    qint64 id = 0;
    QString track_name;
    QString artist_name;
    QString album_name;
    double duration = 0; // seconds
    bool instrumental = false;
    QString plain_lyrics;
    QString synced_lyrics; // LRC text; empty when the entry has none
};

// What is asked for: the track being timed.
struct LrclibQuery {
    QString track_name;
    QString artist_name;
    QString album_name;
    double duration = 0; // seconds; 0 leaves it out
};

struct LrclibChallenge {
    QByteArray prefix;
    QByteArray target; // 32 bytes, decoded from the server's hex
};

// What a publication sends, exactly.
struct LrclibPublication {
    QString track_name;
    QString artist_name;
    QString album_name;
    double duration = 0;
    QString plain_lyrics;
    QString synced_lyrics;
    bool operator==(const LrclibPublication&) const = default;
};

struct LrclibError {
    enum class Code {
        timeout,     // no answer within the transfer timeout
        unreachable, // no network, no such host, connection refused
        connection,  // the connection broke off (reset, closed early)
        server,      // an HTTP error; `status` and the server's words
        bad_answer,  // an answer that is not what the API says
        too_large,   // more than MAX_ANSWER_BYTES
        cancelled,   // the user stopped it
        bad_address, // the server address is no https URL (http: this machine only)
    };
    Code code = Code::bad_answer;
    int status = 0; // HTTP status for `server`
    QString name;   // the server's "error", e.g. "IncorrectPublishTokenError"
    QString detail; // the server's "message", or Qt's text for a network error
};

// The lrclib API over Qt Network. Every call starts one request and calls
// `done` once, on this object's thread, unless the client is destroyed or
// cancel_all() is called first (then `done` gets `cancelled`). Nothing is sent
// but what a call asks for; every request names the program in the
// Lrclib-Client header.
class LrclibClient : public QObject {
    Q_OBJECT

  public:
    // Lyrics are text; the largest search answer seen is a few hundred
    // kilobytes. A longer answer is cut off and refused, never held whole.
    static constexpr qint64 MAX_ANSWER_BYTES = 4 * 1024 * 1024;

    template <typename T> using Done = std::function<void(std::expected<T, LrclibError>)>;

    // `server`: the base address, e.g. https://lrclib.net; the API's paths
    // are added to its path.
    LrclibClient(const QUrl& server, int timeout_ms, QObject* parent = nullptr);
    ~LrclibClient() override;

    // The exact match: no value when the server has none (404).
    void get(const LrclibQuery& query, Done<std::optional<LrclibTrack>> done);
    void search(const LrclibQuery& query, Done<QList<LrclibTrack>> done);
    void request_challenge(Done<LrclibChallenge> done);
    // token: "prefix:nonce".
    void publish(const LrclibPublication& publication, const QByteArray& token,
                 Done<std::monostate> done);
    void cancel_all();

    // "Kantrel v1.0 (home page)": what the server is told about us.
    static QByteArray client_name();

  private:
    using Answer = std::expected<QByteArray, LrclibError>;
    void send(QNetworkRequest request, const QByteArray& verb, const QByteArray& body,
              std::function<void(Answer)> finished);
    std::optional<QUrl> api_url(const QString& path) const;

    QUrl server;
    int timeout_ms;
    QNetworkAccessManager* network = nullptr;
};

// The body of a publication, as sent.
QByteArray publication_json(const LrclibPublication& publication);

// The tracks in a search answer, or in a get answer (one object).
std::expected<QList<LrclibTrack>, LrclibError> parse_tracks(const QByteArray& json);
