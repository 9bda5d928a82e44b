/*
 * Tests LineUnits, which splits a lyric line into units with ruby readings, against a
 * ReadingAnalyser opened once in initTestCase. When no dictionary is found, maker stays null and
 * each test that needs it skips. shown flattens units into a compact string so rows can state
 * expected splits, such as 東(と)|+(う) for a kanji whose second mora continues it. Other tests cover
 * word and character splits, that every input character survives analysis, user readings that
 * override the analyser and persist to a file, and the fallback with no analyser.
 */
#include "lyrics/line_units.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Units as "text(ruby)", a continuing mora as "+(ruby)".
QString shown(const QList<WordUnit>& units) {
    // Builds for example "今日(きょ)|+(う)": a unit with continues_base gets a leading +, a non-empty
    // ruby goes in parentheses, and units are joined with |.
    QStringList parts;
    for (const WordUnit& u : units) {
        QString part = u.continues_base ? u'+' + u.text : u.text;
        if (!u.ruby.isEmpty())
            part += u'(' + u.ruby + u')';
        parts << part;
    }
    return parts.join(u'|');
}

} // namespace

// On the real analyser: these depend on the installed dictionary and are
// skipped on a machine without one.
class TestJapaneseUnits : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void per_mora_data();
    void per_mora();
    void per_word_and_character();
    void alternatives_and_every_character_kept();
    void user_correction_spans_words();
    void user_readings_file();
    void without_dictionary();

  private:
    // Shared by all tests so the dictionary loads once. It stays null when no analyser could be
    // opened.
    std::unique_ptr<LineUnits> maker;
};

void TestJapaneseUnits::initTestCase() {
    // On failure maker is left empty, so dependent tests skip rather than fail.
    auto analyser = ReadingAnalyser::open();
    if (analyser)
        maker = std::make_unique<LineUnits>(std::move(*analyser), UserReadings());
}

// The rows mix kana, where small kana and the long-vowel mark join the preceding mora while っ and
// ん stand alone, with kanji whose ruby is split into moras. Words read as a whole, such as 今日,
// carry all their ruby on one base unit. Text outside Japanese splits per word and keeps its
// trailing space.
void TestJapaneseUnits::per_mora_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("units");
    QTest::newRow("きゃ") << "きゃ"
                          << "きゃ";
    QTest::newRow("ちょっと") << "ちょっと"
                              << "ちょ|っ|と";
    QTest::newRow("ラーメン") << "ラーメン"
                              << "ラー|メ|ン";
    QTest::newRow("がんばって") << "がんばって"
                                << "が|ん|ば|っ|て";
    QTest::newRow("東京: mono-ruby") << "東京"
                                     << "東(と)|+(う)|京(きょ)|+(う)";
    QTest::newRow("今日: group ruby") << "今日"
                                      << "今日(きょ)|+(う)";
    QTest::newRow("一人, as sung") << "一人"
                                   << "一人(ひ)|+(と)|+(り)";
    QTest::newRow("二人, as sung") << "二人"
                                   << "二人(ふ)|+(た)|+(り)";
    QTest::newRow("明日") << "明日"
                          << "明日(あ)|+(し)|+(た)";
    QTest::newRow("大人") << "大人"
                          << "大人(お)|+(と)|+(な)";
    QTest::newRow("昨日") << "昨日"
                          << "昨日(き)|+(の)|+(う)";
    QTest::newRow("私") << "私"
                        << "私(わ)|+(た)|+(し)";
    QTest::newRow("君") << "君"
                        << "君(き)|+(み)";
    QTest::newRow("心") << "心"
                        << "心(こ)|+(こ)|+(ろ)";
    QTest::newRow("永遠") << "永遠"
                          << "永(え)|+(い)|遠(え)|+(ん)";
    QTest::newRow("I love you: a unit per word") << "I love you"
                                                 << "I |love |you";
    QTest::newRow("愛してる") << "愛してる"
                              << "愛(あ)|+(い)|し|て|る";
    // Brackets and the comma attach to a neighbouring unit rather than becoming units of their
    // own.
    QTest::newRow("marks join their neighbours") << "「夜明け」、君"
                                                 << "「夜(よ)|明(あ)|け」、|君(き)|+(み)";
}

void TestJapaneseUnits::per_mora() {
    if (!maker)
        QSKIP("no MeCab dictionary installed");
    QFETCH(QString, line);
    QFETCH(QString, units);
    QCOMPARE(shown(maker->units(line, UnitSplit::mora)), units);
}

void TestJapaneseUnits::per_word_and_character() {
    if (!maker)
        QSKIP("no MeCab dictionary installed");
    // In word mode a unit carries a whole word's reading, and a word keeps its trailing space.
    QCOMPARE(shown(maker->units("夜明けの東京 I love you", UnitSplit::word)),
             "夜明け(よあけ)|の|東京 (とうきょう)|I |love |you");
    QCOMPARE(shown(maker->units("夜明けの東京", UnitSplit::character)), "夜|明|け|の|東|京");
}

void TestJapaneseUnits::alternatives_and_every_character_kept() {
    if (!maker)
        QSKIP("no MeCab dictionary installed");
    // The line has leading ASCII spaces, an ideographic space and a trailing comma. The analyser
    // must keep all of them so that word texts join back into the line.
    const QString line = "  今日も　夜明け Sky、";
    const QList<AnalysedWord> words = maker->words(line);
    QString joined;
    for (const AnalysedWord& w : words)
        joined += w.text;
    QCOMPARE(joined, line);
    const auto today = std::find_if(words.begin(), words.end(),
                                    [](const AnalysedWord& w) { return w.text == "今日"; });
    QVERIFY(today != words.end());
    QCOMPARE(today->reading, "きょう");
    // On failure the alternatives are printed, so a dictionary giving a different list can be
    // seen.
    QVERIFY2(today->alternatives.contains("こんにち"), qPrintable(today->alternatives.join(',')));
    QString unit_text;
    for (const WordUnit& u : maker->units(line, UnitSplit::mora))
        unit_text += u.text;
    QCOMPARE(unit_text, line);
}

void TestJapaneseUnits::user_correction_spans_words() {
    if (!maker)
        QSKIP("no MeCab dictionary installed");
    // The analyser cuts 三人 into 三 and 人 (さん + にん); the user's reading
    // of the two characters makes them one word.
    maker->user_readings().set("三人", "さんにん");
    // The one-character reading applies where 人 stands alone, while the longer 三人 entry still wins
    // at the start.
    maker->user_readings().set("人", "ひと");
    const QList<AnalysedWord> words = maker->words("三人の人");
    QCOMPARE(words.size(), 3);
    QCOMPARE(words[0].text, "三人");
    QCOMPARE(words[0].reading, "さんにん");
    QCOMPARE(words[2].reading, "ひと");
    // An empty reading is expected to leave 人 to the analyser, and the check below takes that
    // reading to be ひと on its own.
    maker->user_readings().set("人", "");
    QCOMPARE(maker->words("人").value(0).reading, "ひと"); // left as the analyser reads it alone
}

void TestJapaneseUnits::user_readings_file() {
    QTemporaryDir dir;
    const QString path = dir.filePath("readings.tsv");
    // A path with no file loads as an empty set, not as an error.
    QVERIFY(UserReadings::load(path).has_value()); // none yet: empty, no error
    UserReadings readings;
    readings.set("大和", "ヤマト");
    readings.set("永久", "とわ");
    QVERIFY(readings.save(path));
    const std::optional<UserReadings> back = UserReadings::load(path);
    QVERIFY(back);
    // The katakana reading set for 大和 comes back from reading_of in hiragana.
    QCOMPARE(back->reading_of("大和"), "やまと");
    QCOMPARE(back->reading_of("永久"), "とわ");
    QString problem;
    // Saving into a folder that does not exist fails and fills the optional problem text.
    QVERIFY(!readings.save(dir.filePath("missing/readings.tsv"), &problem));
    QVERIFY(!problem.isEmpty());
}

void TestJapaneseUnits::without_dictionary() {
    QTemporaryDir empty;
    // An empty folder as the dictionary location gives the no_dictionary error.
    const auto none = ReadingAnalyser::open(empty.path());
    QVERIFY(!none);
    QCOMPARE(none.error().code, AnalyserProblem::Code::no_dictionary);
    // With a null analyser, LineUnits falls back to one unit per character without ruby, even in
    // mora mode.
    LineUnits plain(nullptr, UserReadings());
    QCOMPARE(shown(plain.units("今日の東京", UnitSplit::mora)), "今|日|の|東|京");
}

QTEST_GUILESS_MAIN(TestJapaneseUnits)
#include "test_japanese_units.moc"
