#pragma once

#include <QList>
#include <QMainWindow>
#include <QSettings>
#include <QStringList>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include "app/lyric_edits.h"
#include "lyrics/draft_file.h"
#include "playback/audio_engine.h"
#include "waveform/track_peaks.h"

class AudioPlayer;
struct WaveRead;
template <typename T> class QFutureWatcher;
class Autosave;
class FooterBar;
class HeaderFields;
class LineTimeIndex;
class LyricDocument;
class LyricPane;
class QAction;
class QLabel;
class QSplitter;
class QStatusBar;
class QTimer;
class QUndoStack;
class TransportBar;
class WaveformView;

inline constexpr int STATUS_TOAST_SHOWTIME = 5000;

// The one window. It holds the player and the lines, and wires the views
// (header fields, waveform, transport bar, lyric pane, footer) to them; each
// view keeps its own widgets. Every command is a QAction named after it
// (see app/commands.h); the commands' definitions are split over
// app/*_commands.cpp by concern and keep their bodies short, the work being
// done by the lyrics, playback and waveform libraries.
class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    // How the user picks a file to open: QFileDialog::getOpenFileName unless
    // replaced.
    using FileChooser = std::function<QString(QWidget* parent, const QString& caption,
                                              const QString& dir, const QString& filter)>;

    // engine: the engine beneath the audio player; null means libVLC. Tests
    // pass a scripted stand-in.
    explicit MainWindow(std::unique_ptr<AudioEngine> engine = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Tests answer the file choice here instead of in a dialog; an empty
    // chooser brings the dialog back.
    void set_file_chooser(FileChooser chooser);

    // Files handed over on the command line or dropped on the window: the
    // track and the lyric file among them open as the open commands open
    // them. Returns what could not be opened, also shown in the status bar.
    QStringList open_files(const QStringList& paths);

    // How a track is read into peaks: read_track_peaks unless replaced. Runs
    // on a worker thread; tests slow it down or hold it.
    using TrackReader = std::function<std::expected<TrackPeaks, TrackError>(
        const QString& path, const ReadControl& control)>;
    void set_track_reader(TrackReader reader);

    // Makes the player the settings dialog's reaction-time measurement plays
    // on; the program's own libVLC player unless replaced.
    using PlayerFactory = std::function<std::unique_ptr<AudioPlayer>()>;
    void set_calibration_player(PlayerFactory factory) { calibration_player = std::move(factory); }

    // Offers the work of an earlier run that ended without saving it (a
    // crash, a killed process), once the window is shown (unsaved_work.cpp).
    void offer_recovery();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    // Asks before unsaved work is lost (unsaved_work.cpp); the window's
    // size, position and pane widths are kept when it does close.
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private slots:
    void show_help();

    // Line list editing and stamping (line_commands.cpp).
    void on_double_click_seek(int row);
    void move_line(int step);
    void on_apply_edit();
    void stamp_time();
    void stamp_blank();
    void insert_line();
    void delete_line();
    void clear_all_lines();
    void import_clipboard();

    // Undo and redo of every edit, correcting timings (edit_commands.cpp).
    void undo();
    void redo();
    void nudge(qint64 delta_ms);
    void replay_line();
    void shift_from_here();
    void show_line_menu(int row, const QPoint& global_position);

    void _enter_manual_mode(int idx, int ms = 2000);
    void _manual_timeout();

    // Lyric files (lyrics_commands.cpp).
    void open_lyrics();
    void open_lyrics_file(const QString& path);
    void save_lrc();

    // Opening audio (audio_commands.cpp).
    void open_audio();
    void open_audio_file(const QString& path);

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

  private:
    QWidget* build_left_pane();
    // The title names the lyric file and the track being worked on
    // (desktop_commands.cpp).
    void update_title();
    // The stored size, position and pane widths, when they still fit a
    // screen; otherwise the defaults stay.
    void restore_window_layout();
    void save_window_layout();
    void create_actions();
    QAction* action(const char* name) const;
    void apply_font_size(int size);
    // Keeps the window within the screen it is on, whatever its contents ask.
    void fit_to_screen();
    void show_status(const QString& message);
    // Draws the open track and shows it; reuses wave_peaks while the file is
    // unchanged, and otherwise reads the track on a worker, the picture
    // filling in as it is read (waveform_commands.cpp). The error is a reason
    // for the user; a read's own failure is reported when it is found.
    std::expected<void, QString> draw_open_track(const QString& wave_color,
                                                 const QString& bg_color);
    void start_wave_read(const QString& wave_color, const QString& bg_color, bool redraw);
    // Stops the running read, if any; nothing it still reports is shown.
    void cancel_wave_read();
    void show_wave_progress(const std::shared_ptr<WaveRead>& read);
    void finish_wave_read(const std::shared_ptr<WaveRead>& read);
    // The timed lines' marks on the waveform, brought up to date with the lines.
    void update_line_marks(qint64 track_ms);

    // The slider, playhead, playing line and clock for the open track.
    void show_playback_position();
    void update_current_line(qint64 position_ms);
    // The position a stamp takes: the heard position less the user's reaction.
    qint64 stamp_position();
    // Writes the LRC file; false when it was not written (asked, refused or
    // failed), the user having been told why.
    bool save_document();
    // What a draft keeps of the work now.
    Draft current_draft() const;
    // Runs an edit through the undo stack, so that it can be taken back.
    void push_edit(std::unique_ptr<LyricEdit> edit);
    // How edits put the selection back: the row current and in view.
    SelectRow select_row();
    // Plays from the position, or keeps playing from there.
    void play_from(qint64 ms);
    // A replay of one line that reached its end pauses playback.
    void stop_replay_at_end(qint64 position_ms);
    // The playback highlight in the list: follows playback through the list
    // unless the user holds a row.
    void show_current_line(std::optional<int> row);

    QSettings settings;
    FileChooser choose_open_file;
    PlayerFactory calibration_player;
    std::unique_ptr<AudioPlayer> player;

    std::optional<QString> audio_path;
    // The lyric file the lines came from or were last saved to; empty for
    // none (or lines from the clipboard).
    QString lyrics_name;
    // The open track folded to peaks, so that a redraw in other colours does
    // not decode it again.
    std::optional<TrackPeaks> wave_peaks;
    TrackReader read_track;
    // The read under way, shared with its worker; null when none runs.
    std::shared_ptr<WaveRead> wave_read;
    QFutureWatcher<void>* wave_watcher = nullptr;
    // Whether the lines changed since the waveform's marks were made, and
    // the track length they were made for.
    bool line_marks_stale = true;
    qint64 marked_track_ms = -1;

    // The lines and the header as they are saved; every view reads them
    // here, and every edit goes through the undo stack.
    LyricDocument* document = nullptr;
    QUndoStack* edits = nullptr;
    // The rows' tag times, kept as the document changes.
    LineTimeIndex* line_times = nullptr;
    // Drafts of unsaved work beside the user's data, never beside the files.
    std::unique_ptr<DraftStore> drafts;
    Autosave* autosave = nullptr;
    // Where a replay of one line pauses; no value while none runs or when
    // it plays to the end of the track.
    std::optional<qint64> replay_until;
    bool replaying = false;

    // The manual-selection hold: after the user moves or stamps, the held row
    // stays the current line for a while even if playback says otherwise.
    bool manual_select = false;
    std::optional<int> manual_index;
    QTimer* manual_timer = nullptr;

    QList<QAction*> command_actions;
    HeaderFields* header_fields = nullptr;
    QLabel* audio_name_label = nullptr;
    WaveformView* waveform_view = nullptr;
    TransportBar* transport = nullptr;
    LyricPane* lyric_pane = nullptr;
    QSplitter* panes = nullptr;
    FooterBar* footer = nullptr;
    QStatusBar* status = nullptr;
    QTimer* timer = nullptr;
};
