#include "app/error_text.h"
#include "app/lrclib_challenge.h"
#include "app/lrclib_client.h"
#include "support/lrclib_stand_in.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QJsonArray>
#include <QTest>
#include <QUrlQuery>

#include <optional>

namespace {

// Runs one call and waits for its answer, however it ends.
template <typename T, typename Call> std::expected<T, LrclibError> wait_for(Call call) {
    // Stays empty until the callback has run; a call that never calls back leaves it empty and
    // ends in the error below.
    std::optional<std::expected<T, LrclibError>> answer;
    call([&answer](const std::expected<T, LrclibError>& given) { answer = given; });
    // Longer than any time-out the tests set: a call that never answers
    // shows as the detail below.
    if (!QTest::qWaitFor([&answer] { return answer.has_value(); }, 15000))
        return std::unexpected(LrclibError{LrclibError::Code::bad_answer, 0, {}, "no answer"});
    return *answer;
}

LrclibQuery dawn() {
    return {QStringLiteral("夜明けの歌"), QStringLiteral("テスト歌手"), QStringLiteral("はじまり"),
            201.0};
}

} // namespace

class TestLrclibClient : public QObject {
    Q_OBJECT

  private slots:
    void get_finds_the_exact_match_and_names_the_program();
    void get_answers_nothing_when_the_length_is_off();
    void search_lists_every_match();
    void failures_end_in_a_sentence_data();
    void failures_end_in_a_sentence();
    void verdict_matches_an_independent_sha256();
    void publish_sends_the_body_once_with_a_solved_token();
    void an_expired_challenge_is_refused();
    void cancel_ends_a_request_at_once();
};

void TestLrclibClient::get_finds_the_exact_match_and_names_the_program() {
    LrclibStandIn server;
    QVERIFY(server.running());
    LrclibClient client(server.url(), 5000);
    const auto found =
        wait_for<std::optional<LrclibTrack>>([&](auto done) { client.get(dawn(), done); });
    QVERIFY(found);
    QVERIFY(found->has_value());
    QCOMPARE((*found)->id, 1);
    QCOMPARE((*found)->synced_lyrics, "[00:01.00]一行目\n[00:05.00]二行目\n[00:09.00]");

    const QJsonObject sent = server.requests().last();
    QCOMPARE(sent.value("headers").toObject().value("lrclib-client").toString(),
             QString::fromLatin1(LrclibClient::client_name()));
    QVERIFY(LrclibClient::client_name().startsWith("Kantrel v"));
    // Names go out encoded: Japanese survives the round trip.
    const QUrlQuery query(QUrl(sent.value("path").toString()).query());
    QCOMPARE(query.queryItemValue("track_name", QUrl::FullyDecoded), "夜明けの歌");
    // A whole-number duration goes out without a fraction: 201.0 is sent as 201.
    QCOMPARE(query.queryItemValue("duration"), "201");
}

void TestLrclibClient::get_answers_nothing_when_the_length_is_off() {
    LrclibStandIn server;
    QVERIFY(server.running());
    LrclibClient client(server.url(), 5000);
    LrclibQuery query = dawn();
    query.duration = 260;
    const auto found =
        wait_for<std::optional<LrclibTrack>>([&](auto done) { client.get(query, done); });
    QVERIFY(found);
    // A miss is an empty optional inside a successful result, not an error.
    QVERIFY(!found->has_value());
}

void TestLrclibClient::search_lists_every_match() {
    LrclibStandIn server;
    QVERIFY(server.running());
    LrclibClient client(server.url(), 5000);
    const auto found =
        wait_for<QList<LrclibTrack>>([&](auto done) { client.search(dawn(), done); });
    QVERIFY(found);
    QCOMPARE(found->size(), 2);
    // Search also returns tracks whose length differs from the query (230 against 201) and tracks
    // that carry only plain lyrics.
    QCOMPARE(found->at(1).duration, 230.0);
    QVERIFY(found->at(1).synced_lyrics.isEmpty());
    QCOMPARE(found->at(1).plain_lyrics, "ライブの一行目\nライブの二行目");
}

void TestLrclibClient::failures_end_in_a_sentence_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");

    using Code = LrclibError::Code;
    QTest::newRow("server error keeps its message")
        << "error500" << int(Code::server) << 500 << "データベースが止まっています";
    QTest::newRow("no JSON") << "badjson" << int(Code::bad_answer) << 0 << "読めない応答";
    QTest::newRow("10 MB without a length") << "huge" << int(Code::too_large) << 0 << "大きすぎる";
    QTest::newRow("10 MB announced") << "hugelen" << int(Code::too_large) << 0 << "大きすぎる";
    QTest::newRow("never answers") << "hang" << int(Code::timeout) << 0 << "時間内に応答";
    QTest::newRow("connection reset") << "reset" << int(Code::connection) << 0 << "切れました";
    QTest::newRow("nobody listening")
        << "closed" << int(Code::unreachable) << 0 << "接続できません";
    QTest::newRow("not a web address") << "ftp" << int(Code::bad_address) << 0 << "アドレス";
    QTest::newRow("plain http off this machine")
        << "http_remote" << int(Code::bad_address) << 0 << "アドレス";
}

void TestLrclibClient::failures_end_in_a_sentence() {
    QFETCH(QString, mode);
    QFETCH(int, code);
    QFETCH(int, status);
    QFETCH(QString, said);

    LrclibStandIn server;
    QVERIFY(server.running());
    QUrl address = server.url(mode);
    if (mode == "closed")
        address = QUrl(QStringLiteral("http://127.0.0.1:1/"));
    else if (mode == "ftp")
        address = QUrl(QStringLiteral("ftp://127.0.0.1/"));
    else if (mode == "http_remote")
        address = QUrl(QStringLiteral("http://192.0.2.1/"));
    // A short time-out stands for the ten seconds the program waits.
    LrclibClient client(address, 700);

    // The event loop keeps turning while the answer is awaited or read: a
    // window would stay responsive.
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    // Ticks every 20 ms, so an event loop blocked for the whole call would leave the count at
    // zero.
    tick.start(20);
    QElapsedTimer clock;
    clock.start();
    const auto found =
        wait_for<QList<LrclibTrack>>([&](auto done) { client.search(dawn(), done); });
    QVERIFY(!found);
    QCOMPARE(int(found.error().code), code);
    QCOMPARE(found.error().status, status);
    QVERIFY2(error_text(found.error()).contains(said), qPrintable(error_text(found.error())));
    QVERIFY2(clock.elapsed() < 8000, "a failure must end well within the time-out range");
    // A failure quicker than 200 ms may end before any tick is delivered, so ticks are required
    // only for slower ones.
    if (clock.elapsed() > 200)
        QVERIFY(ticks > 0);
}

void TestLrclibClient::verdict_matches_an_independent_sha256() {
    // A target passed by about half of all hashes, so both verdicts occur
    // many times; the stand-in judges with Python's hashlib.
    const QByteArray target_hex = "7F" + QByteArray(62, '0');
    LrclibStandIn server(QString::fromLatin1(target_hex));
    QVERIFY(server.running());
    const auto target = challenge_target_bytes(target_hex);
    QVERIFY(target);
    const QByteArray prefix = "0123456789abcdef0123456789abcdef";

    QNetworkAccessManager network;
    int passed = 0;
    // 120 nonces at roughly even odds give about 60 passes; the bounds on the last line reject a
    // verdict that is always true or never true.
    for (quint64 nonce = 0; nonce < 120; ++nonce) {
        QUrl url = server.url("_verify");
        url.setQuery(QStringLiteral("prefix=%1&nonce=%2").arg(prefix).arg(nonce));
        QNetworkReply* reply = network.get(QNetworkRequest(url));
        QEventLoop until_answered;
        connect(reply, &QNetworkReply::finished, &until_answered, &QEventLoop::quit);
        // A reply that has already finished has already sent its finished signal, so running the
        // loop then would never return.
        if (!reply->isFinished())
            until_answered.exec();
        const bool server_says = QJsonDocument::fromJson(reply->readAll())["ok"].toBool();
        reply->deleteLater();
        const bool we_say = hash_meets_target(challenge_hash(prefix, nonce), *target);
        QCOMPARE(we_say, server_says);
        passed += we_say;
    }
    QVERIFY(passed > 20 && passed < 100);
}

void TestLrclibClient::publish_sends_the_body_once_with_a_solved_token() {
    LrclibStandIn server;
    QVERIFY(server.running());
    LrclibClient client(server.url(), 5000);
    const auto challenge =
        wait_for<LrclibChallenge>([&](auto done) { client.request_challenge(done); });
    QVERIFY(challenge);
    // The prefix has 32 characters, the same length challenge_hash is tested with.
    QCOMPARE(challenge->prefix.size(), 32);

    ChallengeSearch search;
    const auto nonce = solve_challenge(challenge->prefix, challenge->target, 2, search);
    QVERIFY(nonce);
    // The token is the prefix, a colon and the nonce in decimal: the same digits the hash was
    // taken over.
    const QByteArray token = challenge->prefix + ':' + QByteArray::number(*nonce);

    const LrclibPublication publication{
        QStringLiteral("夜明けの歌"), QStringLiteral("テスト歌手"),
        QStringLiteral("はじまり"),   200.5,
        QStringLiteral("一行目"),     QStringLiteral("[00:01.00]一行目\n[00:04.00]")};
    const auto sent =
        wait_for<std::monostate>([&](auto done) { client.publish(publication, token, done); });
    QVERIFY2(sent, qPrintable(sent ? QString() : error_text(sent.error())));

    const QJsonObject logged = server.requests().last();
    // The token travels in a header, apart from the JSON body checked next.
    QCOMPARE(logged.value("headers").toObject().value("x-publish-token").toString(),
             QString::fromLatin1(token));
    const QJsonObject body =
        QJsonDocument::fromJson(logged.value("body").toString().toUtf8()).object();
    QCOMPARE(body.value("trackName").toString(), publication.track_name);
    QCOMPARE(body.value("albumName").toString(), publication.album_name);
    // 200.5 keeps its fraction in the body, while a lookup query sends 201.0 as a whole number.
    QCOMPARE(body.value("duration").toDouble(), 200.5);
    QCOMPARE(body.value("plainLyrics").toString(), publication.plain_lyrics);
    QCOMPARE(body.value("syncedLyrics").toString(), publication.synced_lyrics);

    // A token is good once.
    const auto again =
        wait_for<std::monostate>([&](auto done) { client.publish(publication, token, done); });
    QVERIFY(!again);
    QCOMPARE(again.error().status, 400);
    QCOMPARE(again.error().name, "IncorrectPublishTokenError");
    QVERIFY(error_text(again.error()).contains("確認コード"));
}

void TestLrclibClient::an_expired_challenge_is_refused() {
    LrclibStandIn server;
    QVERIFY(server.running());
    LrclibClient short_lived(server.url("shortexpiry"), 5000);
    const auto challenge =
        wait_for<LrclibChallenge>([&](auto done) { short_lived.request_challenge(done); });
    QVERIFY(challenge);
    ChallengeSearch search;
    const auto nonce = solve_challenge(challenge->prefix, challenge->target, 2, search);
    QVERIFY(nonce);
    QTest::qWait(1300);
    LrclibClient client(server.url(), 5000);
    const auto sent = wait_for<std::monostate>([&](auto done) {
        // An empty publication is enough here: the refusal is checked by the token error's name
        // alone.
        client.publish({}, challenge->prefix + ':' + QByteArray::number(*nonce), done);
    });
    QVERIFY(!sent);
    QCOMPARE(sent.error().name, "IncorrectPublishTokenError");
}

void TestLrclibClient::cancel_ends_a_request_at_once() {
    LrclibStandIn server;
    QVERIFY(server.running());
    // hang never answers and the 60-second time-out is far off, so only the cancel can end this
    // request.
    LrclibClient client(server.url("hang"), 60000);
    std::optional<std::expected<QList<LrclibTrack>, LrclibError>> answer;
    client.search(dawn(), [&answer](const auto& given) { answer = given; });
    QTest::qWait(200);
    client.cancel_all();
    // Checked without any wait: cancel_all must deliver the cancelled answer before it returns.
    QVERIFY(answer.has_value());
    QCOMPARE(answer->error().code, LrclibError::Code::cancelled);
}

// No window is needed: the network calls need an event loop but no widgets.
QTEST_GUILESS_MAIN(TestLrclibClient)
#include "test_lrclib_client.moc"
