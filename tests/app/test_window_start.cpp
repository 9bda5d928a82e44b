// The window as it first appears: its size on a small screen and where the
// keyboard goes.

#include "app/footer_bar.h"
#include "tests/support/window_harness.h"

#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>

namespace {

// Room a 1280 x 720 screen leaves for a window once a title bar and a panel
// have taken their share.
constexpr int SMALL_SCREEN_WIDTH = 1280;
constexpr int SMALL_SCREEN_ROOM = 720 - 80;

// Text a widget shows that does not fit it: its name, or nothing when all fits.
QString clipped_text(const QWidget* root) {
    for (const auto* button : root->findChildren<QPushButton*>()) {
        if (button->isVisible() &&
            button->fontMetrics().horizontalAdvance(button->text()) + 8 > button->width())
            return button->text();
    }
    for (const auto* label : root->findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty() &&
            label->fontMetrics().horizontalAdvance(label->text()) > label->width())
            return label->text();
    }
    return {};
}

} // namespace

class TestWindowStart : public QObject {
    Q_OBJECT

  private slots:
    void init() { settings_ = std::make_unique<IsolatedSettings>(); }
    void cleanup() { settings_.reset(); }

    // The layouts' minimum heights once beat the initial size: the window came
    // up 804 pixels high and its status bar fell below a 800-pixel screen.
    void opens_at_its_size_and_fits_a_small_screen() {
        WindowUnderTest t;
        MainWindow& w = *t.window;
        QVERIFY(show_and_activate(w));
        QCOMPARE(w.size(), QSize(1200, 760));
        const QSize least = w.minimumSizeHint().expandedTo(w.minimumSize());
        QVERIFY2(least.height() <= SMALL_SCREEN_ROOM, qPrintable(QString::number(least.height())));
        QVERIFY2(least.width() <= SMALL_SCREEN_WIDTH, qPrintable(QString::number(least.width())));
    }

    // At the smallest size the window allows, every button and label still
    // shows its whole text.
    void nothing_is_clipped_at_the_smallest_size() {
        WindowUnderTest t;
        MainWindow& w = *t.window;
        QVERIFY(show_and_activate(w));
        w.resize(1, 1);
        QTRY_COMPARE(w.size(), w.minimumSizeHint().expandedTo(w.minimumSize()));
        QTest::qWait(50);
        const QString clipped = clipped_text(&w);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
    }

    // The first thing a user does is press Space: it must play, not type a
    // space into a header field.
    void keyboard_starts_on_the_line_list() {
        WindowUnderTest t;
        MainWindow& w = *t.window;
        QVERIFY(show_and_activate(w));
        QCOMPARE(w.focusWidget(), t.list());
        t.open_track("song.mp3");
        t.engine->calls.clear();
        QTest::keyClick(w.focusWidget(), Qt::Key_Space);
        QVERIFY2(t.engine->calls.contains("play"), qPrintable(t.engine->calls.join(", ")));
        for (auto* field : t.find<QGroupBox>("header_fields")->findChildren<QLineEdit*>())
            QVERIFY(field->text().isEmpty());
    }

  private:
    std::unique_ptr<IsolatedSettings> settings_;
};

QTEST_MAIN(TestWindowStart)
#include "test_window_start.moc"
