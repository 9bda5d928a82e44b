/*
 * Tests the proof-of-work helpers. hash_meets_target compares a hash with a target as unsigned
 * bytes. challenge_target_bytes reads a 64-digit hex target into 32 bytes. challenge_hash is the
 * SHA-256 of a prefix followed by a nonce in decimal. solve_challenge searches nonces on a chosen
 * number of threads, counts work in ChallengeSearch::tried and stops once cancelled is set. The
 * search tests check that a found nonce really meets its target, and that a cancel from another
 * thread ends a search that could otherwise run forever.
 */
#include "app/lrclib_challenge.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <thread>

class TestLrclibChallenge : public QObject {
    Q_OBJECT

  private slots:
    void comparison_is_byte_by_byte_data();
    void comparison_is_byte_by_byte();
    void targets_are_64_hex_digits_data();
    void targets_are_64_hex_digits();
    void hash_is_sha256_of_prefix_and_decimal_nonce();
    void every_thread_count_finds_a_nonce_that_meets_the_target_data();
    void every_thread_count_finds_a_nonce_that_meets_the_target();
    void cancel_stops_an_endless_search();
};

void TestLrclibChallenge::comparison_is_byte_by_byte_data() {
    QTest::addColumn<QByteArray>("hash");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<bool>("meets");
    QTest::newRow("equal is enough")
        << QByteArray("000000ff00") << QByteArray("000000ff00") << true;
    QTest::newRow("first byte lower decides")
        << QByteArray("000000feff") << QByteArray("000000ff00") << true;
    QTest::newRow("first byte higher decides")
        << QByteArray("0000010000") << QByteArray("000000ffff") << false;
    QTest::newRow("later byte higher after equal")
        << QByteArray("000000ff01") << QByteArray("000000ff00") << false;
    // Bytes are unsigned: 0x80 is more than 0x7f, not less.
    QTest::newRow("high bit is large") << QByteArray("80") << QByteArray("7f") << false;
    // The shorter hash's byte equals the start of the target and is still refused: hashes and
    // targets of different lengths never meet.
    QTest::newRow("lengths differ") << QByteArray("00") << QByteArray("0000") << false;
}

void TestLrclibChallenge::comparison_is_byte_by_byte() {
    QFETCH(QByteArray, hash);
    QFETCH(QByteArray, target);
    QFETCH(bool, meets);
    QCOMPARE(hash_meets_target(QByteArray::fromHex(hash), QByteArray::fromHex(target)), meets);
}

void TestLrclibChallenge::targets_are_64_hex_digits_data() {
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<bool>("read");
    // The case of the hex digits does not matter, and 64 digits give the 32 bytes checked in the
    // test below.
    QTest::newRow("real base target") << QByteArray("000000FF" + QByteArray(56, '0')) << true;
    QTest::newRow("lower case") << QByteArray("000000ff" + QByteArray(56, '0')) << true;
    QTest::newRow("one digit short") << QByteArray(63, '0') << false;
    QTest::newRow("not hex") << QByteArray("zz" + QByteArray(62, '0')) << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestLrclibChallenge::targets_are_64_hex_digits() {
    QFETCH(QByteArray, hex);
    QFETCH(bool, read);
    const auto target = challenge_target_bytes(hex);
    QCOMPARE(target.has_value(), read);
    if (read)
        QCOMPARE(target->size(), 32);
}

void TestLrclibChallenge::hash_is_sha256_of_prefix_and_decimal_nonce() {
    // Checked against the system's sha256sum, not against Qt.
    QProcess sum;
    sum.start(QStringLiteral("sha256sum"));
    QVERIFY(sum.waitForStarted());
    // The 32-character prefix with the nonce 1234567 written straight after it, the same input
    // challenge_hash gets on the last line.
    sum.write("abcdef0123456789abcdef01234567891234567");
    sum.closeWriteChannel();
    QVERIFY(sum.waitForFinished());
    // sha256sum prints the digest in lower-case hex followed by a file marker; the first 64
    // characters are the digest alone, in the form toHex gives.
    const QByteArray expected = sum.readAllStandardOutput().left(64);
    QCOMPARE(challenge_hash("abcdef0123456789abcdef0123456789", 1234567).toHex(), expected);
}

void TestLrclibChallenge::every_thread_count_finds_a_nonce_that_meets_the_target_data() {
    QTest::addColumn<int>("threads");
    QTest::newRow("one") << 1;
    QTest::newRow("two") << 2;
    QTest::newRow("more than cores") << 5;
}

void TestLrclibChallenge::every_thread_count_finds_a_nonce_that_meets_the_target() {
    QFETCH(int, threads);
    // About 65,000 hashes on average: a real search, quick enough for a test.
    const QByteArray target = QByteArray::fromHex("0000FFFF" + QByteArray(56, '0'));
    const QByteArray prefix = "KLMNOPQRSTUVWXYZabcdefghijklmnop";
    ChallengeSearch search;
    const auto nonce = solve_challenge(prefix, target, threads, search);
    QVERIFY(nonce);
    QVERIFY(hash_meets_target(challenge_hash(prefix, *nonce), target));
    // tried may still read zero when the nonce lies below 4096 per thread, so only a nonce that
    // small excuses an untouched counter.
    QVERIFY(search.tried.load() > 0 || *nonce < 4096 * quint64(threads));
}

void TestLrclibChallenge::cancel_stops_an_endless_search() {
    // No hash meets an all-zero target in practice: only a cancel ends this.
    const QByteArray target(32, '\0');
    ChallengeSearch search;
    // Seeded with a value so that an empty result afterwards proves the search thread wrote its
    // own answer.
    std::optional<quint64> nonce{42};
    QElapsedTimer clock;
    clock.start();
    std::thread runner([&] { nonce = solve_challenge("p", target, 2, search); });
    // Waits until hashing has begun, so the cancel stops a running search rather than one not yet
    // started.
    QTRY_VERIFY(search.tried.load() > 0);
    search.cancelled = true;
    runner.join();
    QVERIFY(!nonce);
    // The cancel must take effect well within five seconds of the start.
    QVERIFY(clock.elapsed() < 5000);
}

QTEST_GUILESS_MAIN(TestLrclibChallenge)
#include "test_lrclib_challenge.moc"
