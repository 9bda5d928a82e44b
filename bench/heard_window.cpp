// How far the tags stamped in the window are from the sounds they answer,
// measured as a user would make them: the program is started on a click
// track and a lyric of plain lines, and Enter is pressed through the X
// server's test extension the moment each click is heard on the recorded
// sink. A press comes a little after the sound (the recorder's own delay);
// that delay, times the rate, is taken off, so a program whose tag is the
// position being heard when the key arrives scores 0. Negative: the tag is
// earlier than the sound.
//
// The tags are read back from the draft the program keeps of unsaved work,
// which it writes on every tenth change: every run stamps ten lines.
//
// Usage: heard_window PROGRAM SINK LYRICS NAME=TRACK:DECODED.raw ...
// DECODED.raw is the track decoded to signed 16-bit mono at 44100 Hz, the
// truth the click positions are read from. DISPLAY names the X server the
// program is shown on. KANTREL_HEARD_RUNS sets the runs per condition
// (default 2); KANTREL_HEARD_ONLY keeps the conditions whose line contains
// one of its '|'-separated texts ("wav 1.00x|seek"); KANTREL_HEARD_DEBUG
// prints every press to standard error; KANTREL_HEARD_SHOTS names a folder
// where a screenshot command (import) saves the screen once a run is set up.

#include "bench/monitor_recorder.h"
#include "lyrics/draft_file.h"
#include "lyrics/time_tag.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>

namespace {

using namespace std::chrono_literals;

constexpr int STAMPS = 10; // the program writes its draft on every tenth change
// Within the window, where the lyric list's first row and the rate field
// are at its default size.
constexpr int ROW_X = 450;
constexpr int FIRST_ROW_Y = 32;
constexpr int ROW_HEIGHT = 24;
constexpr int RATE_FIELD_X = 340;
constexpr int RATE_FIELD_Y = 436;
// A tag further than this from every click is not counted: the clicks are at
// least 700 ms apart, so it could belong to either neighbour.
constexpr double MATCH_LIMIT_MS = 300;

void pause_for(std::chrono::milliseconds ms) {
    std::this_thread::sleep_for(ms);
}

// The keyboard and mouse of the X server, pressed through XTEST. Each
// thread that presses has a connection of its own.
class Keys {
  public:
    Keys() {
        // The server may still be busy letting the last program's
        // connections go.
        for (int attempt = 0; attempt < 20 && !display; ++attempt) {
            display = XOpenDisplay(nullptr);
            if (!display)
                pause_for(100ms);
        }
    }
    ~Keys() {
        if (display)
            XCloseDisplay(display);
    }
    Keys(const Keys&) = delete;
    Keys& operator=(const Keys&) = delete;
    bool ok() const {
        int event = 0, error = 0, major = 0, minor = 0;
        return display && XTestQueryExtension(display, &event, &error, &major, &minor);
    }
    Display* x() const { return display; }

    // The moment the press left for the server.
    double press(KeySym key, KeySym modifier = NoSymbol) {
        if (modifier != NoSymbol)
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, modifier), True, 0);
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, 0);
        XFlush(display);
        const double pressed = now_ms();
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), False, 0);
        if (modifier != NoSymbol)
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, modifier), False, 0);
        XFlush(display);
        return pressed;
    }
    void type(const QString& text) {
        for (QChar c : text) {
            press(c == '.' ? XK_period : KeySym(c.unicode()));
            pause_for(15ms);
        }
    }
    void click(int x, int y) {
        XTestFakeMotionEvent(display, -1, x, y, 0);
        XFlush(display);
        pause_for(30ms);
        XTestFakeButtonEvent(display, 1, True, 0);
        XFlush(display);
        pause_for(20ms);
        XTestFakeButtonEvent(display, 1, False, 0);
        XFlush(display);
        pause_for(60ms);
    }

  private:
    Display* display = nullptr;
};

std::optional<unsigned long> cardinal_property(Display* x, Window w, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    const Atom atom = XInternAtom(x, name, True);
    if (atom == None || XGetWindowProperty(x, w, atom, 0, 1, False, XA_CARDINAL, &type, &format,
                                           &count, &left, &data) != Success)
        return std::nullopt;
    std::optional<unsigned long> value;
    if (data && count == 1 && format == 32)
        value = *reinterpret_cast<unsigned long*>(data);
    if (data)
        XFree(data);
    return value;
}

// The top-left corner on the screen of the shown window of a process whose
// title names the track (it is set once the track is open).
std::optional<std::pair<int, int>> window_of(Display* x, pid_t pid, const QString& track_name) {
    Window root = DefaultRootWindow(x), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, root, &root, &parent, &children, &count))
        return std::nullopt;
    std::optional<std::pair<int, int>> found;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(x, children[i], &attributes) ||
            attributes.map_state != IsViewable || attributes.width < 400)
            continue;
        if (cardinal_property(x, children[i], "_NET_WM_PID") != static_cast<unsigned long>(pid))
            continue;
        XTextProperty title;
        if (!XGetWMName(x, children[i], &title) || !title.value)
            continue;
        char** list = nullptr;
        int pieces = 0;
        QString text;
        if (Xutf8TextPropertyToTextList(x, &title, &list, &pieces) >= Success && list) {
            for (int p = 0; p < pieces; ++p)
                text += QString::fromUtf8(list[p]);
            XFreeStringList(list);
        }
        XFree(title.value);
        if (!text.contains(track_name))
            continue;
        int sx = 0, sy = 0;
        Window child = 0;
        XTranslateCoordinates(x, children[i], root, 0, 0, &sx, &sy, &child);
        found = std::pair{sx, sy};
    }
    if (children)
        XFree(children);
    return found;
}

// The program under test, started with a home of its own so that no draft of
// an earlier run is offered and every setting is at its default.
class Program {
  public:
    Program(const QString& program, const QStringList& arguments) {
        home = QDir::temp().filePath(
            QStringLiteral("kantrel-heard-%1-%2").arg(getpid()).arg(qint64(now_ms() * 1000)));
        QDir().mkpath(home);
        std::vector<QByteArray> args{program.toLocal8Bit()};
        for (const QString& a : arguments)
            args.push_back(a.toLocal8Bit());
        const QByteArray home_bytes = home.toLocal8Bit();
        const QByteArray log = QDir(home).filePath("program.log").toLocal8Bit();
        std::fflush(stdout); // the child would write what is buffered a second time
        pid = fork();
        if (pid == 0) {
            setenv("HOME", home_bytes.constData(), 1);
            for (const char* name :
                 {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
                unsetenv(name);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            if (FILE* out = std::freopen(log.constData(), "w", stdout))
                dup2(fileno(out), STDERR_FILENO);
            std::vector<char*> argv;
            for (QByteArray& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Program() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        QDir(home).removeRecursively();
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t id() const { return pid; }

    // The draft once it holds at least `tagged` stamped lines.
    std::optional<Draft> draft_with(int tagged, std::chrono::milliseconds limit) const {
        const QDir folder(home + "/.local/share/Velmorin/Kantrel/drafts");
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            for (const QString& name : folder.entryList({"*.kdraft"}, QDir::Files)) {
                QFile file(folder.filePath(name));
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                const auto draft = parse_draft(file.readAll());
                if (!draft)
                    continue;
                int count = 0;
                for (const QString& line : draft->lines)
                    count += line.startsWith('[');
                if (count >= tagged)
                    return *draft;
            }
            pause_for(50ms);
        }
        return std::nullopt;
    }

  private:
    QString home;
    pid_t pid = -1;
};

enum class Kind { Start, Seek, Resume, RateChange };

struct Condition {
    QString track;
    Kind kind;
    double rate; // the rate the clicks are stamped at
    const char* label() const {
        switch (kind) {
        case Kind::Start:
            return "from the start";
        case Kind::Seek:
            return "after a seek";
        case Kind::Resume:
            return "after pause/resume";
        case Kind::RateChange:
            return "set from 1.0x";
        }
        return "";
    }
    QString line() const {
        return QString("%1 %2x %3").arg(track).arg(rate, 0, 'f', 2).arg(label());
    }
};

struct Press {
    double heard_live;
    double pressed;
    double rate;
};

struct RunResult {
    std::vector<double> errors;
    int unmatched = 0;
    QString failure;
    // From the Space that started playing to the first click heard.
    std::optional<double> first_click_after_play;
};

// The presses of one run, made on the recorder's thread the moment a click
// starts; the run's own thread waits on them and acts in between.
class Presser {
  public:
    Presser(Recorder& recorder) : recorder(recorder) {}
    ~Presser() { recorder.stop_listening(); }
    Presser(const Presser&) = delete;
    Presser& operator=(const Presser&) = delete;

    void start(double rate) {
        std::lock_guard lock(mutex);
        current_rate = rate;
        recorder.listen([this](double heard) { on_click(heard); }, 1500, 5000);
    }
    // Clicks heard while this holds are not answered (a pause, a seek or a
    // rate being typed).
    void hold(bool on, double ignore_until = 0) {
        std::lock_guard lock(mutex);
        held = on;
        ignored_before = ignore_until;
    }
    void set_rate(double rate) {
        std::lock_guard lock(mutex);
        current_rate = rate;
    }
    bool wait_for(std::size_t count, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return made.size() >= count; });
    }
    std::vector<Press> presses() {
        std::lock_guard lock(mutex);
        return made;
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return made.size();
    }

  private:
    void on_click(double heard) {
        std::lock_guard lock(mutex);
        if (held || heard < ignored_before || made.size() >= STAMPS)
            return;
        const double seen = now_ms();
        const double pressed = keys.press(XK_Return);
        made.push_back({heard, pressed, current_rate});
        if (std::getenv("KANTREL_HEARD_DEBUG"))
            std::fprintf(stderr, "  press %zu: read %.1f ms and pressed %.1f ms after the sound\n",
                         made.size(), seen - heard, pressed - heard);
        changed.notify_all();
    }

    Recorder& recorder;
    Keys keys;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Press> made;
    double current_rate = 1.0;
    bool held = false;
    double ignored_before = 0;
};

// How long after a click heard to press → so that 5 s on, playback lands in
// silence well before the next click, not in the middle of one.
double seek_delay(const std::vector<double>& clicks, double click_ms, double rate) {
    double best = 300, best_room = -1;
    for (double d = 150; d <= 600; d += 10) {
        const double landing = click_ms + d * rate + 5000;
        double room = INFINITY;
        for (double c : clicks)
            room = std::min(room, landing < c ? c - landing : landing - (c + 60));
        if (room > best_room) {
            best_room = room;
            best = d;
        }
    }
    return best;
}

struct Setup {
    QString program;
    const char* lyrics;
};

RunResult run_once(const Setup& setup, const Track& track, const Condition& condition,
                   const char* sink, int run) {
    RunResult result;
    Keys keys;
    if (!keys.ok()) {
        result.failure = "no X server with XTEST";
        return result;
    }
    Recorder recorder(sink);
    if (!recorder.ok()) {
        result.failure = "no recording";
        return result;
    }
    Program program(setup.program, {track.path, QString::fromLocal8Bit(setup.lyrics)});
    std::optional<std::pair<int, int>> origin;
    const auto deadline = Clock::now() + 20s;
    const QString file_name = track.path.section('/', -1);
    while (!(origin = window_of(keys.x(), program.id(), file_name)) && Clock::now() < deadline)
        pause_for(50ms);
    if (!origin) {
        result.failure = "no window";
        return result;
    }
    // The track is decoded for its picture and opened by the player after
    // the title shows it.
    pause_for(1500ms);
    const auto [wx, wy] = *origin;
    auto row_at = [&](int row) { keys.click(wx + ROW_X, wy + FIRST_ROW_Y + ROW_HEIGHT * row); };
    auto set_rate = [&](double rate) {
        keys.click(wx + RATE_FIELD_X, wy + RATE_FIELD_Y);
        keys.press(XK_a, XK_Control_L);
        pause_for(15ms);
        keys.type(QString::number(rate));
        keys.press(XK_Return);
        pause_for(30ms);
    };

    const bool rate_first = condition.kind != Kind::RateChange && condition.rate != 1.0;
    if (rate_first)
        set_rate(condition.rate);
    row_at(0);
    pause_for(300ms);
    auto screenshot = [&](const char* when) {
        const char* shots = std::getenv("KANTREL_HEARD_SHOTS");
        if (!shots)
            return;
        const QString shot = QString("%1/%2-%3-%4.png")
                                 .arg(QString::fromLocal8Bit(shots), condition.line())
                                 .arg(run)
                                 .arg(when)
                                 .replace(' ', '_')
                                 .replace('/', '-');
        if (std::system(qPrintable(QString("import -window root '%1'").arg(shot))) != 0)
            std::fprintf(stderr, "no screenshot %s\n", qPrintable(shot));
    };
    screenshot("ready");

    Presser presser(recorder);
    presser.start(rate_first ? condition.rate : 1.0);
    const double play_pressed = keys.press(XK_space);
    // The clicks are at most 1.4 s apart in the track; the first is 1 s in.
    const double per_click = 1500 / std::min(condition.rate, 1.0);
    auto wait_presses = [&](std::size_t n) {
        const std::size_t left = n - std::min(n, presser.count());
        return presser.wait_for(
            n, std::chrono::milliseconds(int(per_click * double(left + 1)) + 2000));
    };

    if (condition.kind == Kind::Seek || condition.kind == Kind::Resume ||
        condition.kind == Kind::RateChange) {
        if (!wait_presses(2)) {
            result.failure = "no clicks heard";
            return result;
        }
        const Press last = presser.presses().back();
        if (condition.kind == Kind::Seek) {
            // The clicks stamped so far are the first ones, from the start.
            const double position = track.clicks_ms[presser.count() - 1];
            const double delay = seek_delay(track.clicks_ms, position, condition.rate);
            while (now_ms() < last.heard_live + delay)
                pause_for(1ms);
            presser.hold(true);
            keys.press(XK_Right);
            presser.hold(false, now_ms());
        } else if (condition.kind == Kind::Resume) {
            // In the middle of the click's sound.
            while (now_ms() < last.heard_live + 25)
                pause_for(1ms);
            presser.hold(true);
            keys.press(XK_space);
            pause_for(1000ms);
            const double resumed = keys.press(XK_space);
            // The rest of the click cut by the pause is no new click.
            presser.hold(false, resumed + 300);
        } else {
            presser.hold(true);
            pause_for(100ms);
            set_rate(condition.rate);
            row_at(int(presser.count()));
            presser.set_rate(condition.rate);
            presser.hold(false, now_ms());
        }
    }
    if (!wait_presses(STAMPS)) {
        result.failure = QString("%1 of %2 clicks heard").arg(presser.count()).arg(STAMPS);
        return result;
    }
    const auto draft = program.draft_with(STAMPS, 5s);
    screenshot("stamped");
    pause_for(200ms); // the recorder has read the last click's start
    if (!draft) {
        result.failure = "no draft with every stamp";
        return result;
    }

    const std::vector<Press> presses = presser.presses();
    // Dated over five seconds of reads: the sink's latency report jumps for
    // a while when the program's stream starts.
    const std::vector<double> heard = recorder.clicks_heard(play_pressed, now_ms(), 1250);
    if (!heard.empty())
        result.first_click_after_play = heard.front() - play_pressed;
    std::vector<double> tags;
    for (const QString& line : draft->lines) {
        if (const auto tag = first_tag_to_ms(line))
            tags.push_back(double(*tag));
    }
    for (std::size_t i = 0; i < presses.size() && i < tags.size(); ++i) {
        const Press& p = presses[i];
        // The heard moment from the whole recording, as the truth was found;
        // the live one is only what made the press.
        double heard_at = p.heard_live;
        for (double h : heard) {
            if (h <= p.pressed + 5 && p.pressed - h < 300)
                heard_at = h;
        }
        const double late = (p.pressed - heard_at) * p.rate;
        double best = INFINITY;
        for (double click : track.clicks_ms) {
            const double error = tags[i] - (click + late);
            if (std::abs(error) < std::abs(best))
                best = error;
        }
        if (std::getenv("KANTREL_HEARD_DEBUG"))
            std::fprintf(stderr, "  tag %.0f, pressed %.1f ms after (live %.1f): %+.1f\n", tags[i],
                         p.pressed - heard_at, p.pressed - p.heard_live, best);
        if (std::abs(best) <= MATCH_LIMIT_MS)
            result.errors.push_back(best);
        else
            ++result.unmatched;
    }
    return result;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fputs("usage: heard_window PROGRAM SINK LYRICS NAME=TRACK:DECODED.raw ...\n", stderr);
        return 2;
    }
    const Setup setup{QString::fromLocal8Bit(argv[1]), argv[3]};
    const char* sink = argv[2];
    std::vector<Track> tracks;
    for (int i = 4; i < argc; ++i) {
        auto track = read_track(QString::fromLocal8Bit(argv[i]));
        if (!track || track->clicks_ms.size() < 2 * STAMPS) {
            std::fprintf(stderr, "no click track in %s\n", argv[i]);
            return 2;
        }
        tracks.push_back(*track);
    }
    const char* runs_text = std::getenv("KANTREL_HEARD_RUNS");
    const int runs = runs_text ? std::max(1, std::atoi(runs_text)) : 2;

    std::vector<Condition> conditions;
    for (const Track& track : tracks) {
        for (Kind kind : {Kind::Start, Kind::Seek, Kind::Resume})
            conditions.push_back({track.name, kind, 1.0});
    }
    const QString first = tracks.front().name;
    for (double rate : {0.5, 0.75, 1.5, 2.0})
        conditions.push_back({first, Kind::Start, rate});
    conditions.push_back({first, Kind::Seek, 2.0});
    conditions.push_back({first, Kind::RateChange, 0.5});
    if (const char* only = std::getenv("KANTREL_HEARD_ONLY")) {
        const QStringList wanted = QString::fromLocal8Bit(only).split('|');
        std::erase_if(conditions, [&](const Condition& c) {
            return std::none_of(wanted.begin(), wanted.end(),
                                [&](const QString& w) { return c.line().contains(w); });
        });
    }

    std::vector<double> everything;
    std::vector<double> start_delays; // first click after Space, at 1.0x from the start
    // The same at the other rates, set while paused at the start.
    std::map<double, std::vector<double>> paused_set_delays;
    QString worst;
    double worst_median = -1;
    std::printf("%-32s %4s %8s %9s %13s\n", "condition", "n", "median", "p90|err|", "p10..p90");
    for (const Condition& condition : conditions) {
        const Track& track = *std::find_if(tracks.begin(), tracks.end(), [&](const Track& t) {
            return t.name == condition.track;
        });
        std::vector<double> errors;
        int unmatched = 0;
        QStringList failures;
        for (int r = 0; r < runs; ++r) {
            const RunResult result = run_once(setup, track, condition, sink, r);
            if (!result.failure.isEmpty())
                failures << result.failure;
            errors.insert(errors.end(), result.errors.begin(), result.errors.end());
            unmatched += result.unmatched;
            if (result.first_click_after_play) {
                if (condition.kind == Kind::Start && condition.rate == 1.0)
                    start_delays.push_back(*result.first_click_after_play - track.clicks_ms[0]);
                if (condition.kind == Kind::Start && condition.rate != 1.0)
                    paused_set_delays[condition.rate].push_back(
                        *result.first_click_after_play - track.clicks_ms[0] / condition.rate);
            }
        }
        std::printf(
            "%-32s %4zu %+8.1f %9.1f %+6.0f..%+5.0f%s%s\n", qPrintable(condition.line()),
            errors.size(), percentile(errors, 0.5), percentile(absolute(errors), 0.9),
            percentile(errors, 0.1), percentile(errors, 0.9),
            unmatched
                ? qPrintable(QString("  (%1 beyond ±%2 ms)").arg(unmatched).arg(MATCH_LIMIT_MS))
                : "",
            failures.isEmpty() ? "" : qPrintable("  failed: " + failures.join("; ")));
        std::fflush(stdout);
        everything.insert(everything.end(), errors.begin(), errors.end());
        const double median = std::abs(percentile(errors, 0.5));
        if (!errors.empty() && median > worst_median) {
            worst_median = median;
            worst = condition.line();
        }
    }
    // Playing after a rate is set while paused starts where the slider
    // stands: the first click comes its position / rate after Space, plus
    // the output's own delay, seen at 1.0x from the start.
    const double output = percentile(start_delays, 0.5);
    for (const auto& [rate, delays] : paused_set_delays) {
        std::printf("first click after Space, rate %.2fx set while paused: %+.1f ms from "
                    "position/rate + output delay (%.1f ms)\n",
                    rate, percentile(delays, 0.5) - (std::isnan(output) ? 0 : output), output);
    }
    std::printf("heard_window_ms median=%.1f p90=%.1f worst=%s\n", percentile(everything, 0.5),
                percentile(absolute(everything), 0.9),
                worst.isEmpty() ? "none" : qPrintable(QString(worst).replace(' ', '_')));
    return 0;
}
