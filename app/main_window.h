#pragma once

#include "app/timing_handles.h"
#include "app/track_picture.h"
#include "playback/audio_engine.h"

#include <QList>
#include <QMainWindow>
#include <QSettings>
#include <QStringList>

#include <functional>
#include <memory>

class AudioPlayer;
class DetailStrip;
class FooterBar;
class HeaderFields;
class LyricPane;
class DocumentExport;
class LyricSession;
class PlaybackSession;
class RubyLines;
class QAction;
class QLabel;
class QSplitter;
class QStatusBar;
class TransportBar;
class WaveformView;
class WordLane;

inline constexpr int STATUS_TOAST_SHOWTIME = 5000;

// The one window. The work is held by three owners: the lyric session (the
// lines, their edits, files and drafts), the playback session (the player
// and the tick) and the track picture (the waveform being read and its
// marks). The window lays out the views (header fields, waveform, transport
// bar, lyric pane, footer), makes the actions from the command table
// (app/commands.h), and connects actions and views to the owners.
class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    // How the user picks a file to open: QFileDialog::getOpenFileName unless
    // replaced.
    using FileChooser = std::function<QString(QWidget* parent, const QString& caption,
                                              const QString& dir, const QString& filter)>;
    using TrackReader = TrackPicture::TrackReader;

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

    // How a track is read into peaks; see TrackPicture.
    void set_track_reader(TrackReader reader);

    // Makes the player the settings dialog's reaction-time measurement plays
    // on; the program's own libVLC player unless replaced.
    using PlayerFactory = std::function<std::unique_ptr<AudioPlayer>()>;
    void set_calibration_player(PlayerFactory factory) { calibration_player = std::move(factory); }

    // Offers the work of an earlier run that ended without saving it (a
    // crash, a killed process), once the window is shown.
    void offer_recovery();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    // Enter released, in word mode with "押している間が発音": the unit's end.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Asks before unsaved work is lost; the window's size, position and pane
    // widths are kept when it does close.
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    QWidget* build_left_pane();
    void connect_owners();
    void create_actions();
    QAction* action(const char* name) const;

    // Commands that take a row from the list to an owner.
    void open_audio();
    void open_lyrics();
    void open_settings();
    void show_help();
    void move_line(int step);
    void apply_edit_field();
    void stamp_time();
    void stamp_blank();
    void nudge(qint64 delta_ms);
    void show_line_menu(int row, const QPoint& global_position);
    void show_playing_row(std::optional<int> row, bool held);
    // The selected row's units in the word lane, while in word mode.
    void show_word_lane();
    // Split or merge the unit being timed; only in word mode.
    void recut_word(void (LyricSession::*recut)(int row));
    // The zoomed strip's handles, made again from the lines.
    void update_timing_handles();
    // A handle of the strip let go at a new time.
    void move_dropped_tag(const TimingHandle& handle, qint64 ms);
    // The stamp time, moved to a nearby onset when the user asked for it,
    // and how far it moved; say_snap tells the user after the stamp.
    struct SnappedStamp {
        qint64 ms;
        qint64 moved_ms;
    };
    SnappedStamp snapped_stamp(qint64 heard_ms) const;
    void say_snap(const SnappedStamp& at);
    void apply_hold_to_sing();
    // The stored unit split and mora rules, for the lines not timed yet.
    void apply_unit_split();
    // The reading of the word under a unit of the lane, corrected by the
    // user and remembered for later lines, files and runs.
    void edit_reading(qsizetype unit);
    // The lyrics database: find lyrics for the track, and give them back.
    void lrclib_search();
    void lrclib_publish();

    // The title names the lyric file and the track being worked on.
    void update_title();
    // The stored size, position and pane widths, when they still fit a
    // screen; otherwise the defaults stay.
    void restore_window_layout();
    void save_window_layout();
    void apply_font_size(int size);
    // Keeps the window within the screen it is on, whatever its contents ask.
    void fit_to_screen();
    void show_status(const QString& message);

    QSettings settings;
    FileChooser choose_open_file;
    PlayerFactory calibration_player;

    LyricSession* lyric = nullptr;
    // Readings of Japanese lines: held here, lent to the lyric session.
    std::unique_ptr<RubyLines> readings;
    DocumentExport* exporter = nullptr;
    PlaybackSession* playback = nullptr;
    TrackPicture* picture = nullptr;

    QList<QAction*> command_actions;
    HeaderFields* header_fields = nullptr;
    QLabel* audio_name_label = nullptr;
    WaveformView* waveform_view = nullptr;
    DetailStrip* detail_strip = nullptr;
    WordLane* word_lane = nullptr;
    // The track's length as the last tick read it, for marking unit times
    // past its end.
    qint64 track_ms = 0;
    // "押している間が発音", and whether Enter is down for a unit now.
    bool hold_to_sing = false;
    bool enter_held = false;
    TransportBar* transport = nullptr;
    LyricPane* lyric_pane = nullptr;
    QSplitter* panes = nullptr;
    FooterBar* footer = nullptr;
    QStatusBar* status = nullptr;
    QLabel* unopened_label = nullptr;
};
