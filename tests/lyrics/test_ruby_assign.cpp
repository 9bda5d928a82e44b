/*
 * Tests assign_ruby, which splits a word into pieces that each have a base and may have a reading,
 * given the whole word's reading and a lookup of readings for each kanji. readings_of supplies
 * that lookup from a small fixed table. The table lacks some readings the rows use, such as とう for
 * 東, and has no entry for 一 or 々. written renders the pieces as base(reading), so a row compares
 * as one string, and assign also checks that the bases join back into the word.
 */
#include "lyrics/ruby_assign.h"

#include <QHash>
#include <QTest>

namespace {

// A dictionary as small and as gappy as the real ones: 東 without とう.
QStringList readings_of(char32_t kanji) {
    // Built once, on the first call.
    static const QHash<char32_t, QStringList> table{
        {U'夜', {"よる", "よ", "や"}},
        {U'明', {"めい", "あか"}},
        {U'東', {"ひがし"}},
        {U'京', {"きょう"}},
        {U'今', {"いま", "こん"}},
        {U'日', {"ひ", "にち"}},
        {U'学', {"がく"}},
        {U'校', {"こう"}},
        {U'人', {"ひと", "にん"}},
        {U'一', {"いち"}},
        {U'見', {"み"}},
        {U'上', {"うえ", "あ"}},
        {U'紅', {"べに", "こう"}},
        {U'葉', {"は", "よう"}},
        {U'花', {"はな", "か"}},
        {U'火', {"ひ", "か"}},
    };
    // A kanji that is not in the table gets an empty list.
    return table.value(kanji);
}

QString written(const QList<RubyPiece>& pieces) {
    QString text;
    for (const RubyPiece& p : pieces)
        text += p.reading.isEmpty() ? p.base : p.base + u'(' + p.reading + u')';
    return text;
}

} // namespace

class TestRubyAssign : public QObject {
    Q_OBJECT

  private slots:
    void assign_data();
    void assign();
};

void TestRubyAssign::assign_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("pieces");
    QTest::newRow("okurigana anchor a mono-ruby") << "夜明け"
                                                  << "よあけ"
                                                  << "夜(よ)明(あ)け";
    QTest::newRow("read as a whole: group ruby") << "今日"
                                                 << "きょう"
                                                 << "今日(きょう)";
    // 京 matches きょう at the end, which leaves とう for 東 even though the table lists only ひがし.
    QTest::newRow("one kanji missing from the dictionary takes the rest") << "東京"
                                                                          << "とうきょう"
                                                                          << "東(とう)京(きょう)";
    // The table gives がく for 学, but the reading has がっ in that place.
    QTest::newRow("a kanji cut short to っ") << "学校"
                                             << "がっこう"
                                             << "学(がっ)校(こう)";
    // 人 takes ひと, and the 々 that has no entry takes the rest, びと, a voiced ひと.
    QTest::newRow("voiced start and the repeat mark") << "人々"
                                                      << "ひとびと"
                                                      << "人(ひと)々(びと)";
    // 一 has no entry, so the pair keeps ひとり as one group reading.
    QTest::newRow("two unknown kanji stay whole") << "一人"
                                                  << "ひとり"
                                                  << "一人(ひとり)";
    QTest::newRow("okurigana inside the word") << "見上げる"
                                               << "みあげる"
                                               << "見(み)上(あ)げる";
    QTest::newRow("katakana reading folded to hiragana") << "紅葉"
                                                         << "コウヨウ"
                                                         << "紅(こう)葉(よう)";
    QTest::newRow("half voiced start") << "花火"
                                       << "はなび"
                                       << "花(はな)火(び)";
    // The reading ends in がる where the word's kana are げる, so no split fits and the whole reading
    // stays on the word.
    QTest::newRow("reading that does not fit the kana stays on the word") << "見上げる"
                                                                          << "みあがる"
                                                                          << "見上げる(みあがる)";
    QTest::newRow("kana only: no ruby") << "あいして"
                                        << "あいして"
                                        << "あいして";
    QTest::newRow("no reading known: no ruby") << "夜明け"
                                               << ""
                                               << "夜明け";
}

void TestRubyAssign::assign() {
    QFETCH(QString, word);
    QFETCH(QString, reading);
    QFETCH(QString, pieces);
    // readings_of is passed in as the per-kanji lookup.
    const QList<RubyPiece> got = assign_ruby(word, reading, readings_of);
    QCOMPARE(written(got), pieces);
    QString bases;
    for (const RubyPiece& p : got)
        bases += p.base;
    // The bases, joined in order, must rebuild the word whatever readings were assigned.
    QCOMPARE(bases, word);
}

QTEST_GUILESS_MAIN(TestRubyAssign)
#include "test_ruby_assign.moc"
