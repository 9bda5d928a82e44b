#pragma once

#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QPixmap>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include "app/current_line_times.h"
#include "playback/audio_engine.h"
#include "waveform/track_peaks.h"

class AudioPlayer;
class CurrentLineMarker;
class FooterBar;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSlider;
class QSplitter;
class QStatusBar;
class QTimer;

inline constexpr const char* CTRL_CMD_STRING = "command";
inline constexpr const char* VERSION_INFO = "v1.0";
inline constexpr int STATUS_TOAST_SHOWTIME = 5000;

// The one window. It owns every piece of state for the run; its commands are
// split over app/*_commands.cpp by concern and keep their bodies short, the
// work being done by the lyrics, playback and waveform libraries.
//
// The widgets and state are public so that tests can drive the real window
// the way a user does and read what it shows.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // engine: the engine beneath the audio player; null means libVLC. Tests
    // pass a scripted stand-in.
    explicit MainWindow(std::unique_ptr<AudioEngine> engine = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    QString remove_all_tags(const QString& text) const;
    void apply_font_size(int size);
    void show_status(const QString& message);

public slots:
    void show_help();

    // Line list editing and stamping (line_commands.cpp).
    void on_select_line();
    void on_double_click_seek(QListWidgetItem* item);
    void move_line(int step);
    void on_apply_edit();
    void stamp_time();
    void stamp_blank();
    void insert_line();
    void delete_line();
    void undo_delete();
    void clear_all_lines();
    void import_clipboard();
    void _enter_manual_mode(int idx, int ms = 2000);
    void _manual_timeout();

    // Lyric files (lyrics_commands.cpp).
    void open_lyrics();
    void save_lrc();

    // Opening audio (audio_commands.cpp).
    void open_audio();

    // Transport (transport_commands.cpp).
    void on_slider_changed(int value);
    void skip_seconds(int sec);
    void adjust_rate(double delta);
    void change_rate(double rate);
    void apply_rate_input();
    void on_volume_changed(int value);

    // Settings (settings_commands.cpp).
    void open_settings();

    // Primers and the playback tick (waveform_commands.cpp, tick.cpp).
    void warmup_waveform();
    void warmup_decoder();
    void on_tick();

protected:
    void mousePressEvent(QMouseEvent* event) override;

public:
    QSettings settings;
    std::optional<QString> audio_path;
    std::optional<QPixmap> wave_bg_pix;
    // The open track folded to peaks, so that a redraw in other colours does
    // not decode it again.
    std::optional<TrackPeaks> wave_peaks;
    QTemporaryDir tmpdir;
    // How the user picks a file to open (QFileDialog::getOpenFileName); tests
    // put a scripted choice here.
    std::function<QString(QWidget* parent, const QString& caption, const QString& dir,
                          const QString& filter)>
        choose_open_file;
    std::unique_ptr<AudioPlayer> player;
    QStringList lines;

    QLineEdit* ti = nullptr;
    QLineEdit* ar = nullptr;
    QLineEdit* al = nullptr;
    QLineEdit* by = nullptr;
    QLineEdit* offset = nullptr;
    QFormLayout* meta_form = nullptr;
    QList<QLabel*> meta_labels;
    QGroupBox* meta_box = nullptr;
    QList<QPair<int, QString>> undo_stack;

    QLabel* wave_label = nullptr;
    QSlider* slider = nullptr;
    QLabel* play_pos_label = nullptr;
    QLabel* time_label = nullptr;
    QLineEdit* rate_input = nullptr;
    QSlider* volume_slider = nullptr;
    QLabel* volume_label = nullptr;
    QLabel* audio_name_label = nullptr;

    QListWidget* list_widget = nullptr;
    QLineEdit* edit_line = nullptr;
    QPushButton* btn_apply = nullptr;
    QPushButton* btn_insert = nullptr;
    QPushButton* btn_delete = nullptr;
    QLabel* edit_label = nullptr;
    QSplitter* hsplitter = nullptr;
    FooterBar* footer = nullptr;
    QStatusBar* status = nullptr;
    QTimer* timer = nullptr;

    // The manual-selection hold: after the user moves or stamps, the held row
    // stays the current line for a while even if playback says otherwise.
    bool manual_select = false;
    std::optional<int> manual_index;
    QTimer* manual_timer = nullptr;

    // The line playing now, as marked in the list; no value when nothing
    // plays.
    std::optional<int> shown_current_line() const;

private:
    void build_meta_box();
    void build_wave_column(QWidget* left_widget);
    void build_list_column(QWidget* right_widget);
    void register_shortcuts();
    // Draws the open track into tmpdir/"wave.png" and shows it; reuses
    // wave_peaks while the file is unchanged. The error is a reason for the user.
    std::expected<void, QString> draw_open_track(const QString& wave_color, const QString& bg_color);
    void update_current_line(qint64 position_ms);

    // Line list view set-up (line_commands.cpp): one row height for all rows,
    // so that a change in a long list costs no relayout of every row.
    void setup_line_list_view();

    // The playback highlight in the list (tick.cpp, app/current_line_*.h):
    // the rows' tag times kept between ticks, and the list's delegate that
    // paints the mark.
    void show_current_line(std::optional<int> row);
    LineTimes line_times;
    CurrentLineMarker* current_line_marker = nullptr;
};
