/*
 * Checks parse_rate_text and format_rate with data-driven rows. Parsing takes a single comma or
 * point as the decimal mark, signs, exponents and whitespace on both sides, including ideographic
 * and no-break spaces. It maps overflow to infinity and underflow to zero. Empty text, mixed or
 * repeated marks, words such as inf and nan, hex, inner spaces and non-space format characters are
 * all refused. Formatting shows two decimals, with exact ties going to the even digit, judged on
 * the double as stored.
 */
#include "app/rate_text.h"

#include <QTest>

#include <cmath>
#include <limits>

class TestRateText : public QObject {
    Q_OBJECT

  private slots:
    void reads_numbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << "1.5" << 1.5;
        QTest::newRow("comma as decimal mark") << "2,5" << 2.5;
        // The comma still acts as the point when an exponent follows: 15,0e-1 = 1.5.
        QTest::newRow("comma with exponent") << "15,0e-1" << 1.5;
        QTest::newRow("comma with no digit before it") << ",75" << 0.75;
        QTest::newRow("whole number") << "2" << 2.0;
        QTest::newRow("exponent form") << "15e-1" << 1.5;
        QTest::newRow("capital exponent with plus") << "0.25E+1" << 2.5;
        QTest::newRow("no digit before the point") << ".5" << 0.5;
        QTest::newRow("no digit after the point") << "5." << 5.0;
        QTest::newRow("plus sign") << "+1.25" << 1.25;
        QTest::newRow("minus sign") << "-1" << -1.0;
        QTest::newRow("ascii spaces around") << "  1.5\t\n" << 1.5;
        QTest::newRow("ideographic space and nbsp") << u"\u30001.5\u00a0"_qs << 1.5;
        QTest::newRow("file separator counts as space") << u"\u001c2\u001f"_qs << 2.0;
        QTest::newRow("leading zeros") << "0001.000" << 1.0;
        QTest::newRow("huge reads as infinity")
            << "1e999" << std::numeric_limits<double>::infinity();
        // A 401-digit whole number overflows double with no exponent, and it reads as infinity
        // instead of being refused.
        QTest::newRow("huge without exponent")
            << QString("1") + QString(400, '0') << std::numeric_limits<double>::infinity();
        QTest::newRow("tiny reads as zero") << "1e-999" << 0.0;
        // This is 1e-401, below the smallest subnormal double, so it reads as 0.
        QTest::newRow("tiny without exponent") << "0." + QString(400, '0') + "1" << 0.0;
        // Even an exponent too large for any integer type saturates to infinity instead of
        // failing.
        QTest::newRow("huge exponent saturates")
            << "5e99999999999999999999999" << std::numeric_limits<double>::infinity();
    }
    void reads_numbers() {
        QFETCH(QString, text);
        QFETCH(double, value);
        const auto read = parse_rate_text(text);
        QVERIFY2(read.has_value(), qPrintable(text));
        QCOMPARE(*read, value);
    }

    void rejects_other_text_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("only spaces") << "   ";
        // A comma counts as the decimal mark only when it is the sole mark, so grouped text like
        // 1,000.5 is refused.
        QTest::newRow("comma and point together") << "1,000.5";
        QTest::newRow("two commas") << "1,2,3";
        QTest::newRow("only a comma") << ",";
        QTest::newRow("letters") << "abc";
        QTest::newRow("exponent without digits") << "1e";
        QTest::newRow("exponent with only a sign") << "1e+";
        QTest::newRow("only a point") << ".";
        QTest::newRow("only a sign") << "-";
        QTest::newRow("two points") << "1.2.3";
        QTest::newRow("two signs") << "+-1";
        QTest::newRow("infinity word") << "inf";
        QTest::newRow("nan word") << "nan";
        QTest::newRow("digit group underscore") << "1_5";
        QTest::newRow("hex") << "0x1";
        QTest::newRow("trailing x") << "1.5x";
        QTest::newRow("space inside") << "1 .5";
        // Full-width digits are not taken as digits.
        QTest::newRow("full-width digits") << u"\uff11.\uff15"_qs;
        // Format characters such as U+200B and U+FEFF are not trimmed as whitespace, so text
        // carrying them is refused.
        QTest::newRow("zero-width space is not whitespace") << u"\u200b1.5"_qs;
        QTest::newRow("byte-order mark is not whitespace") << u"1.5\ufeff"_qs;
    }
    void rejects_other_text() {
        QFETCH(QString, text);
        QVERIFY2(!parse_rate_text(text).has_value(), qPrintable(text));
    }

    void shows_two_decimals_half_to_even_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole") << 1.0 << "1.00";
        QTest::newRow("top") << 5.0 << "5.00";
        QTest::newRow("quarter") << 1.25 << "1.25";
        // 1.125 is exact in binary, so it is a true tie and goes to the even 2.
        QTest::newRow("exact tie goes down to even") << 1.125 << "1.12";
        // 1.375 is also an exact tie, and here the even digit 8 lies above.
        QTest::newRow("exact tie goes up to even") << 1.375 << "1.38";
        QTest::newRow("other exact tie down") << 0.625 << "0.62";
        // 2.675 is stored just below the tie, so it rounds down.
        QTest::newRow("stored below the tie") << 2.675 << "2.67";
        // 0.1 + 0.2 is stored slightly above 0.3, yet it still shows as 0.30.
        QTest::newRow("sum of steps") << 0.1 + 0.2 << "0.30";
    }
    void shows_two_decimals_half_to_even() {
        QFETCH(double, rate);
        QFETCH(QString, shown);
        QCOMPARE(format_rate(rate), shown);
    }
};

// No application object is created, since the cases call only the two free functions.
QTEST_APPLESS_MAIN(TestRateText)
#include "test_rate_text.moc"
