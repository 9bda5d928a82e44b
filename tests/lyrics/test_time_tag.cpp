/*
 * Tests time tag writing, reading, scanning, display and removal. `ms_to_tag` writes `[mm:ss.xx]`
 * rounded half to even to hundredths, widening the minutes as needed and writing negative times as
 * negative minutes plus positive seconds. `first_tag_to_ms` reads the leftmost well-formed tag,
 * taking any Unicode decimal digits. One test walks every time up to 99:59.99 and checks that
 * writing and then reading gives the rounded value. A scanner (`tags_in_line`,
 * `first_tag_in_line`) is checked against a reference pattern on random lines. `format_time` and
 * `remove_all_tags` have their own tables.
 */
#include "lyrics/time_tag.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <limits>

class TestTimeTag : public QObject {
    Q_OBJECT

  private slots:
    void ms_to_tag_cases_data();
    void ms_to_tag_cases();
    void first_tag_to_ms_cases_data();
    void first_tag_to_ms_cases();
    void written_tags_read_back();
    void tags_are_found_where_the_pattern_finds_them();
    void format_time_cases_data();
    void format_time_cases();
    void remove_all_tags_cases_data();
    void remove_all_tags_cases();
};

void TestTimeTag::ms_to_tag_cases_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("tag");
    // Rounding is half to even on hundredths: 5 → .00, 15 → .02, 25 → .02, 1225 → 1.22 and 1235 →
    // 1.24. Negative times take the minute at or below: −6 rounds to −1 hundredth, which is −60000
    // + 59990, written `[-1:59.99]`. Past 99:59.99 the minutes grow to three digits.
    const struct {
        qint64 ms;
        const char* tag;
    } rows[] = {
        {0, "[00:00.00]"},         {4, "[00:00.00]"},        {5, "[00:00.00]"},
        {6, "[00:00.01]"},         {15, "[00:00.02]"},       {25, "[00:00.02]"},
        {1224, "[00:01.22]"},      {1225, "[00:01.22]"},     {1226, "[00:01.23]"},
        {1234, "[00:01.23]"},      {1235, "[00:01.24]"},     {1236, "[00:01.24]"},
        {59985, "[00:59.98]"},     {59994, "[00:59.99]"},    {59995, "[01:00.00]"},
        {83456, "[01:23.46]"},     {3599995, "[60:00.00]"},  {5999994, "[99:59.99]"},
        {5999995, "[100:00.00]"},  {6000000, "[100:00.00]"}, {6012345, "[100:12.34]"},
        {36000000, "[600:00.00]"}, {-1, "[00:00.00]"},       {-4, "[00:00.00]"},
        {-5, "[00:00.00]"},        {-6, "[-1:59.99]"},       {-10, "[-1:59.99]"},
        {-14, "[-1:59.99]"},       {-15, "[-1:59.98]"},      {-25, "[-1:59.98]"},
        {-1000, "[-1:59.00]"},     {-60000, "[-1:00.00]"},   {-600010, "[-11:59.99]"},
    };
    for (const auto& row : rows)
        QTest::addRow("%lld", static_cast<long long>(row.ms))
            << row.ms << QString::fromUtf8(row.tag);
    // The extreme values must be written without overflow.
    QTest::newRow("smallest qint64")
        << std::numeric_limits<qint64>::min() << QStringLiteral("[-153722867280913:04.19]");
    QTest::newRow("largest qint64")
        << std::numeric_limits<qint64>::max() << QStringLiteral("[153722867280912:55.81]");
}

void TestTimeTag::ms_to_tag_cases() {
    QFETCH(qint64, ms);
    QFETCH(QString, tag);
    QCOMPARE(ms_to_tag(ms), tag);
}

void TestTimeTag::first_tag_to_ms_cases_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<std::optional<qint64>>("expected");
    const std::optional<qint64> none;
    // Minutes take one or two digits, seconds exactly two (60 to 99 are accepted), the separator
    // is `.` or `:`, and the fraction is tenths, hundredths or milliseconds by its digit count.
    // Other forms give no value, and a three-digit minute tag is skipped so a later tag can be
    // found.
    const struct {
        const char* name;
        const char* line;
        std::optional<qint64> ms;
    } rows[] = {
        {"two-digit minutes", "[01:23.45]abc", 83450},
        {"one-digit minutes", "[1:23.45]abc", 83450},
        {"colon before fraction", "[01:23:45]abc", 83450},
        {"tag inside the line", "abc [00:05.00] xyz", 5000},
        {"leftmost of two", "[00:05.00][00:10.00]x", 5000},
        {"zero tag after another", "[12:34.56][00:00.00]", 754560},
        {"zero is a value", "[00:00.00]", 0},
        {"seconds 60", "[00:60.00]", 60000},
        {"seconds 99", "[00:99.99]", 99990},
        {"largest", "[99:59.99]", 5999990},
        {"full-width digits", "[０１:２３.４５]x", 83450},
        {"arabic-indic digits", "[٠١:٢٣.٤٥]", 83450},
        {"mixed scripts", "[0１:٢3.४5]", 83450},
        {"digits outside the BMP", "[\U0001D7CE\U0001D7CF:23.45]", 83450},
        {"superscript is no digit", "[\u00B9:23.45]", none},
        {"one fraction digit is tenths", "[00:01.5]", 1500},
        {"three fraction digits are milliseconds", "[00:01.500]", 1500},
        {"three fraction digits, minutes", "[01:23.456]", 83456},
        {"three fraction digits, leading zero", "[00:00.050]", 50},
        {"three minute digits skipped", "x[100:00.00][00:02.00]", 2000},
        {"three minute digits alone", "[100:00.00]", none},
        {"negative", "[-1:59.99]", none},
        {"no fraction", "[00:05]", none},
        {"one-digit seconds", "[0:5.00]", none},
        {"comma", "[00:01,00]", none},
        {"space inside", "[ 00:01.00]", none},
        {"four fraction digits", "[01:23.4567]", none},
        {"header tag", "[ti:Title]", none},
        {"empty", "", none},
    };
    for (const auto& row : rows)
        QTest::newRow(row.name) << QString::fromUtf8(row.line) << row.ms;
    // Pasted text can hold a lone surrogate; the rest of the line still counts.
    QTest::newRow("lone surrogate after the tag")
        << QStringLiteral("[01:23.45]x") + QChar(0xD800) << std::optional<qint64>(83450);
    QTest::newRow("lone surrogate before the tag")
        << QString(QChar(0xDC00)) + QStringLiteral("[01:23.45]") << std::optional<qint64>(83450);
}

void TestTimeTag::first_tag_to_ms_cases() {
    QFETCH(QString, line);
    QFETCH(std::optional<qint64>, expected);
    QCOMPARE(first_tag_to_ms(line), expected);
}

void TestTimeTag::written_tags_read_back() {
    // Neighbouring positions mostly write the same tag; reading each distinct
    // tag once keeps the loop quick under the sanitizers.
    QString last_tag;
    std::optional<qint64> back;
    // 5999994 is the largest time that still writes two minute digits.
    for (qint64 ms = 0; ms <= 5999994; ++ms) {
        const qint64 q = ms / 10;
        const qint64 r = ms % 10;
        // The expected value rounds half to even: 15 gives q = 1, r = 5 with q odd, so 2
        // hundredths; 25 gives q = 2, which stays 2.
        const qint64 hundredths = (r > 5 || (r == 5 && q % 2 == 1)) ? q + 1 : q;
        const QString tag = ms_to_tag(ms);
        if (tag != last_tag) {
            back = first_tag_to_ms(tag);
            last_tag = tag;
        }
        // `back` holds the reading of the last distinct tag, so equal neighbouring tags are
        // checked against it.
        if (back != hundredths * 10)
            QFAIL(qPrintable(QStringLiteral("%1 ms wrote %2, read back %3")
                                 .arg(ms)
                                 .arg(tag)
                                 .arg(back ? QString::number(*back) : QStringLiteral("nothing"))));
    }
    // 5999995 writes `[100:00.00]` and −6 writes `[-1:59.99]`, and the reader accepts neither
    // form.
    QCOMPARE(first_tag_to_ms(ms_to_tag(5999995)), std::nullopt);
    QCOMPARE(first_tag_to_ms(ms_to_tag(-6)), std::nullopt);
}

// Lines are read by a scanner, not by this pattern, for speed; on random
// lines made of the characters that matter (brackets, separators, digits of
// several scripts, one outside the BMP, lone surrogates) both must find the
// same tags at the same places with the same times. Without the
// Unicode-properties option \d matches only 0-9.
void TestTimeTag::tags_are_found_where_the_pattern_finds_them() {
    // The reference matches one or two minute digits, two seconds digits, `.` or `:`, and one to
    // three fraction digits.
    const QRegularExpression time_tag(QStringLiteral(R"(\[(\d{1,2}):(\d{2})[.:](\d{1,3})\])"),
                                      QRegularExpression::UseUnicodePropertiesOption);
    // The pieces mix whole tags and near-misses, so random joins form tags and broken tags alike.
    const QStringList pieces{"[",
                             "]",
                             ":",
                             ".",
                             "0",
                             "1",
                             "5",
                             "9",
                             "12",
                             "59",
                             "５",
                             "٣",
                             "a",
                             " ",
                             "[00:01.00]",
                             "[1:02:345]",
                             "𝟘",
                             "𝟗",
                             QString(QChar(0xD800)),
                             QString(QChar(0xDC00))};
    // A fixed seed gives the same 20000 lines on every run.
    QRandomGenerator random(2026);
    int found = 0;
    for (int round = 0; round < 20000; ++round) {
        QString line;
        // The upper bound is exclusive, so each line has 1 to 23 pieces.
        const int count = int(random.bounded(1, 24));
        for (int i = 0; i < count; ++i)
            line += pieces[random.bounded(int(pieces.size()))];
        // The pattern engine refuses text with a lone surrogate; U+FFFD in
        // its place keeps every offset.
        QString matchable = line;
        // A valid pair is skipped whole, and each lone surrogate is replaced one for one, so every
        // offset stays where it was.
        for (qsizetype i = 0; i < matchable.size(); ++i) {
            const QChar c = matchable.at(i);
            if (c.isHighSurrogate() && i + 1 < matchable.size() &&
                matchable.at(i + 1).isLowSurrogate())
                ++i;
            else if (c.isSurrogate())
                matchable[i] = QChar::ReplacementCharacter;
        }
        QStringList expected;
        auto it = time_tag.globalMatch(matchable);
        while (it.hasNext()) {
            const auto m = it.next();
            // Matches are compared as "start+length" strings, so a mismatch shows which tag
            // differs.
            expected << QString("%1+%2").arg(m.capturedStart()).arg(m.capturedLength());
        }
        QStringList seen;
        for (const TagInLine& tag : tags_in_line(line))
            seen << QString("%1+%2").arg(tag.start).arg(tag.length);
        QVERIFY2(seen == expected, qPrintable(line));
        if (!expected.isEmpty()) {
            ++found;
            // The single-tag lookup must agree with the first tag the full scan finds.
            QCOMPARE(first_tag_in_line(line)->start, tags_in_line(line).front().start);
        }
    }
    QVERIFY(found > 500); // the pieces do make tags often enough to test
}

void TestTimeTag::format_time_cases_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    // Display truncates to whole seconds toward minus infinity: −1 and −1000 both give −1:59, and
    // −1001 gives −1:58. The minutes grow past 99 the same way the tags do.
    const struct {
        qint64 ms;
        const char* text;
    } rows[] = {
        {0, "00:00"},         {999, "00:00"},    {1000, "00:01"},    {59999, "00:59"},
        {60000, "01:00"},     {83456, "01:23"},  {5999999, "99:59"}, {6000000, "100:00"},
        {36000000, "600:00"}, {-1, "-1:59"},     {-1000, "-1:59"},   {-1001, "-1:58"},
        {-60000, "-1:00"},    {-60001, "-2:59"},
    };
    for (const auto& row : rows)
        QTest::addRow("%lld", static_cast<long long>(row.ms))
            << row.ms << QString::fromUtf8(row.text);
    // The extreme values must be formatted without overflow.
    QTest::newRow("smallest qint64")
        << std::numeric_limits<qint64>::min() << QStringLiteral("-153722867280913:04");
    QTest::newRow("largest qint64")
        << std::numeric_limits<qint64>::max() << QStringLiteral("153722867280912:55");
}

void TestTimeTag::format_time_cases() {
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(format_time(ms), text);
}

void TestTimeTag::remove_all_tags_cases_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("result");
    // Only an unbroken run of tags at the start is removed, along with the whitespace after it.
    // The run ends at a tag with a three-digit fraction, a one-digit fraction or three minute
    // digits. Leading whitespace is trimmed either way.
    const struct {
        const char* name;
        const char* line;
        const char* result;
    } rows[] = {
        {"one tag", "[00:01.00]abc", "abc"},
        {"two tags", "[00:01.00][00:02.00]abc", "abc"},
        {"spaces after the tag", "[00:01.00]  abc", "abc"},
        {"space between tags stops the run", "[00:01.00] [00:02.00]abc", "[00:02.00]abc"},
        {"colon before fraction", "[1:02:03]abc", "abc"},
        {"three fraction digits stay", "[00:12.345]abc", "[00:12.345]abc"},
        {"run stops at a three-digit fraction", "[00:01.00][00:12.345]abc", "[00:12.345]abc"},
        {"one fraction digit stays", "[00:01.0]abc", "[00:01.0]abc"},
        {"three minute digits stay", "[100:00.00]abc", "[100:00.00]abc"},
        {"leading space, tag stays", " [00:01.00]abc", "[00:01.00]abc"},
        {"ideographic space", "[00:01.00]\u3000歌詞", "歌詞"},
        {"full-width digits", "[０１:２３.４５]歌詞", "歌詞"},
        {"zero-width space stays", "[00:01.00]\u200Babc", "\u200Babc"},
        {"other tag after the run", "[01:23.45][ti:x]abc", "[ti:x]abc"},
        {"tag at the end", "abc[00:01.00]", "abc[00:01.00]"},
        {"only a tag", "[00:01.00]", ""},
        {"empty", "", ""},
        {"character outside the BMP soon after the tag", "[00:01.00]abcde\U0001F600",
         "abcde\U0001F600"},
    };
    for (const auto& row : rows)
        QTest::newRow(row.name) << QString::fromUtf8(row.line) << QString::fromUtf8(row.result);
    // The run is any length: a file stamped over and over again must not keep
    // its old tags once the run passes a matcher limit.
    for (int count : {65'535, 65'536, 131'072})
        QTest::addRow("%d tags", count)
            << QStringLiteral("[00:01.00]").repeated(count) + " abc" << QStringLiteral("abc");
    // A lone surrogate after the text survives, and the space after the tag is still removed.
    QTest::newRow("lone surrogate later in the line")
        << QStringLiteral("[00:01.00] x") + QChar(0xD800) << QStringLiteral("x") + QChar(0xD800);
}

void TestTimeTag::remove_all_tags_cases() {
    QFETCH(QString, line);
    QFETCH(QString, result);
    QCOMPARE(remove_all_tags(line), result);
}

QTEST_APPLESS_MAIN(TestTimeTag)
#include "test_time_tag.moc"
