/*
 * Table-driven test of split_mora. Each row gives a kana string, a MoraRules that is either the
 * default or has one switch turned off, and the expected pieces. split checks the pieces and also
 * checks that joining them gives back the input, so no character is lost or added.
 */
#include "lyrics/mora_split.h"

#include <QTest>

// Registers MoraRules so it can be a QTest data column.
Q_DECLARE_METATYPE(MoraRules)

class TestMoraSplit : public QObject {
    Q_OBJECT

  private slots:
    void split_data();
    void split();
};

void TestMoraSplit::split_data() {
    QTest::addColumn<QString>("kana");
    QTest::addColumn<MoraRules>("rules");
    QTest::addColumn<QStringList>("mora");
    // Judging by the rows below, the default joins small kana and ー to the mora before them, and
    // keeps っ and ん as moras of their own.
    const MoraRules usual;
    MoraRules sokuon_joined;
    sokuon_joined.split_sokuon = false;
    MoraRules n_joined;
    n_joined.split_moraic_n = false;
    MoraRules long_apart;
    long_apart.join_long_vowel = false;
    MoraRules small_apart;
    small_apart.join_small_kana = false;

    QTest::newRow("small kana join: きゃ") << "きゃ" << usual << QStringList{"きゃ"};
    QTest::newRow("っ its own mora: ちょっと")
        << "ちょっと" << usual << QStringList{"ちょ", "っ", "と"};
    QTest::newRow("っ joined when off: ちょっと")
        << "ちょっと" << sokuon_joined << QStringList{"ちょっ", "と"};
    QTest::newRow("ー joins, ン own: ラーメン")
        << "ラーメン" << usual << QStringList{"ラー", "メ", "ン"};
    QTest::newRow("ー apart when off: ラーメン")
        << "ラーメン" << long_apart << QStringList{"ラ", "ー", "メ", "ン"};
    QTest::newRow("ん and っ own: がんばって")
        << "がんばって" << usual << QStringList{"が", "ん", "ば", "っ", "て"};
    QTest::newRow("ん joined when off: がんばって")
        << "がんばって" << n_joined << QStringList{"がん", "ば", "っ", "て"};
    QTest::newRow("reading of 東京")
        << "とうきょう" << usual << QStringList{"と", "う", "きょ", "う"};
    QTest::newRow("reading of 今日") << "きょう" << usual << QStringList{"きょ", "う"};
    QTest::newRow("small kana apart when off")
        << "きょう" << small_apart << QStringList{"き", "ょ", "う"};
    QTest::newRow("reading of 永遠") << "えいえん" << usual << QStringList{"え", "い", "え", "ん"};
    QTest::newRow("katakana small vowels: ファイト")
        << "ファイト" << usual << QStringList{"ファ", "イ", "ト"};
    QTest::newRow("ヶ is a mora of its own") << "ヶげつ" << usual << QStringList{"ヶ", "げ", "つ"};
    // A joining kana with nothing before it cannot attach, so ー and っ each stand alone here.
    QTest::newRow("a joining kana at the start stands alone")
        << "ーっあ" << usual << QStringList{"ー", "っ", "あ"};
    // The half-width voicing mark ﾞ stays with ｶ as one mora.
    QTest::newRow("half-width with voicing mark") << "ｶﾞｯﾂ" << usual << QStringList{"ｶﾞ", "ｯ", "ﾂ"};
    QTest::newRow("what is no kana is a piece each")
        << "Aあ、" << usual << QStringList{"A", "あ", "、"};
    QTest::newRow("empty") << "" << usual << QStringList{};
}

void TestMoraSplit::split() {
    QFETCH(QString, kana);
    QFETCH(MoraRules, rules);
    QFETCH(QStringList, mora);
    QCOMPARE(split_mora(kana, rules), mora);
    // Joining the pieces must rebuild the input exactly.
    QCOMPARE(split_mora(kana, rules).join(QString()), kana);
}

QTEST_GUILESS_MAIN(TestMoraSplit)
#include "test_mora_split.moc"
