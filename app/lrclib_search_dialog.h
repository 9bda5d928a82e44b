#pragma once

#include "app/lrclib_client.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

// Finds the track in the lyrics database: the exact match first, then a
// looser search, listed with their lengths against the track's and whether
// they are timed. Nothing is sent before the user presses 検索. Accepted with
// the chosen entry's lines, which the caller takes into the document.
class LrclibSearchDialog : public QDialog {
    Q_OBJECT

  public:
    LrclibSearchDialog(const LrclibQuery& track, const QUrl& server, int timeout_ms,
                       QWidget* parent = nullptr);

    // The chosen entry's synced lines, or its plain lines untimed; set once
    // accepted.
    const QStringList& chosen_lines() const { return chosen; }

  private:
    void find();
    // False when the search ends there.
    bool found_exact(const std::expected<std::optional<LrclibTrack>, LrclibError>& answer);
    void found_more(const std::expected<QList<LrclibTrack>, LrclibError>& answer);
    void show_results();
    void show_preview();
    void take();
    std::optional<int> selected_result() const;

    LrclibClient* client;
    double track_duration;
    QList<LrclibTrack> results;
    QStringList chosen;

    QLineEdit* title_field;
    QLineEdit* artist_field;
    QLineEdit* album_field;
    QPushButton* find_button;
    QTreeWidget* result_list;
    QPlainTextEdit* preview;
    QLabel* status_label;
    QPushButton* take_button;
};

// "3:25", as a length is listed.
QString length_text(double seconds);
// More than 2 s apart: the database matches lengths within that.
bool length_differs(double entry, double track);
