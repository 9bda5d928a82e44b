#pragma once

#include "lyrics/word_line.h"

#include <QList>
#include <QRect>
#include <QWidget>

#include <optional>

// The line being timed unit by unit, large: each unit with its time beneath,
// the next unit to stamp framed, units whose times are out of order in red,
// and while playing a karaoke wipe over the units already sung. A Japanese
// line timed by mora shows each reading's mora above its kanji, framed one
// by one, and wipes the kanji in proportion to the mora sung.
class WordLane : public QWidget {
    Q_OBJECT

  public:
    explicit WordLane(QWidget* parent = nullptr);

    // `faulty` lists units whose times are out of order (word_time_faults.h).
    void show_line(const WordLine& line, qsizetype next, const QList<qsizetype>& faulty);
    // Where playback is; no value stops the wipe.
    void show_position(std::optional<qint64> ms);

    QSize sizeHint() const override;

    // What the lane shows, for tests.
    const WordLine& line() const { return shown; }
    qsizetype next_unit() const { return next; }
    // How much of each unit the wipe has covered, 0 to 1.
    double wiped(qsizetype unit) const;
    // How much of the base text of the ruby group starting at `first` the
    // wipe has covered, 0 to 1.
    double wiped_base(qsizetype first) const;

  signals:
    // The user clicked a unit: its reading is the user's to correct.
    void unit_clicked(qsizetype unit);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    WordLine shown;
    qsizetype next = 0;
    QList<qsizetype> faults;
    std::optional<qint64> position;
    // Where each unit was last drawn, for the clicks.
    QList<QRect> unit_boxes;
};
