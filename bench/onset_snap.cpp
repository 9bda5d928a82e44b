// Does snapping a stamp to the nearest onset help? Builds tracks whose
// syllable onsets are known (spoken syllables placed at chosen times, alone
// and over a soft backing of held chords and a quiet drum loop at another
// tempo), reads them as the window does (the onsets come from that read),
// stamps every syllable with presses scattered like a person's (mean 0,
// standard deviation 35 ms) and compares the errors with and without the
// snap. onset_snap OUT_DIR CLIP.wav... (mono clips, one syllable each).

#include "waveform/onset_snap.h"
#include "waveform/track_peaks.h"

#include <QString>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int RATE = 22050;
constexpr int SYLLABLES = 200;
constexpr int PRESSES_PER_SYLLABLE = 10;
constexpr double PRESS_SD_MS = 35.0;
// A stamp this close to the truth is a good one; an onset this close to a
// syllable's truth is that syllable's.
constexpr double GOOD_MS = 30.0;
constexpr double OWN_ONSET_MS = 20.0;

struct SoundFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SoundFile = std::unique_ptr<SNDFILE, SoundFileCloser>;

struct Clip {
    std::vector<float> samples; // from a little before the sound starts
    std::size_t onset = 0;      // where the sound starts in `samples`
};

// The first sample where the 2 ms level reaches a tenth of the clip's
// loudest 2 ms: where a listener hears the syllable begin.
std::size_t sound_start(const std::vector<float>& x) {
    const std::size_t window = RATE / 500;
    std::vector<double> level(x.size() / window);
    for (std::size_t w = 0; w < level.size(); ++w) {
        double sum = 0;
        for (std::size_t i = 0; i < window; ++i)
            sum += double(x[w * window + i]) * x[w * window + i];
        level[w] = std::sqrt(sum / window);
    }
    const double loudest = level.empty() ? 0 : *std::max_element(level.begin(), level.end());
    for (std::size_t w = 0; w < level.size(); ++w)
        if (level[w] >= loudest * 0.1)
            return w * window;
    return 0;
}

std::optional<Clip> read_clip(const char* path) {
    SF_INFO info{};
    const SoundFile in(sf_open(path, SFM_READ, &info));
    if (!in || info.channels != 1 || info.samplerate != RATE)
        return std::nullopt;
    std::vector<float> x(std::size_t(info.frames));
    sf_readf_float(in.get(), x.data(), info.frames);
    const std::size_t start = sound_start(x);
    // Kept from 20 ms before the start; the tail after the sound stays, as
    // a sung syllable rings on.
    const std::size_t from = start > RATE / 50 ? start - RATE / 50 : 0;
    Clip clip;
    clip.samples.assign(x.begin() + std::ptrdiff_t(from), x.end());
    clip.onset = start - from;
    float peak = 0;
    for (const float v : clip.samples)
        peak = std::max(peak, std::abs(v));
    for (float& v : clip.samples)
        v *= 0.5f / std::max(peak, 1e-6f);
    return clip;
}

struct Track {
    std::vector<float> samples;
    std::vector<double> truth_ms;
};

Track voice(const std::vector<Clip>& clips, std::mt19937& random) {
    std::uniform_int_distribution<std::size_t> pick(0, clips.size() - 1);
    std::uniform_real_distribution<double> gap(350.0, 700.0);
    Track track;
    double at_ms = 1000.0;
    for (int s = 0; s < SYLLABLES; ++s) {
        track.truth_ms.push_back(at_ms);
        at_ms += gap(random);
    }
    track.samples.assign(std::size_t((at_ms + 2000) * RATE / 1000), 0.0f);
    for (const double ms : track.truth_ms) {
        const Clip& clip = clips[pick(random)];
        const auto start = std::size_t(ms * RATE / 1000) - clip.onset;
        for (std::size_t i = 0; i < clip.samples.size() && start + i < track.samples.size(); ++i)
            track.samples[start + i] += clip.samples[i];
    }
    return track;
}

// Held chords that change every 2.4 s with a slow swell, and a drum loop
// at 97 beats a minute: kick on the beat, a hat between.
void add_backing(std::vector<float>& x, float level, std::mt19937& random) {
    const double roots[] = {110.0, 98.0, 130.81, 87.31};
    std::uniform_int_distribution<int> root(0, 3);
    const std::size_t chord_len = std::size_t(2.4 * RATE);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    for (std::size_t from = 0; from < x.size(); from += chord_len) {
        const double f = roots[root(random)];
        for (std::size_t i = 0; i < chord_len && from + i < x.size(); ++i) {
            const double t = double(i) / RATE;
            const double swell = std::min(1.0, t / 0.3) * std::min(1.0, (2.4 - t) / 0.1);
            const double v = std::sin(2 * M_PI * f * t) + std::sin(2 * M_PI * f * 1.26 * t) +
                             std::sin(2 * M_PI * f * 1.5 * t);
            x[from + i] += float(0.05 * level * swell * v);
        }
    }
    const double beat = 60.0 / 97.0;
    for (double t0 = 0.31; t0 * RATE < double(x.size()); t0 += beat) {
        const auto kick = std::size_t(t0 * RATE);
        for (std::size_t i = 0; i < std::size_t(0.25 * RATE) && kick + i < x.size(); ++i) {
            const double t = double(i) / RATE;
            x[kick + i] += float(0.25 * level * std::exp(-t / 0.06) * std::sin(2 * M_PI * 55 * t));
        }
        const auto hat = std::size_t((t0 + beat / 2) * RATE);
        for (std::size_t i = 0; i < std::size_t(0.05 * RATE) && hat + i < x.size(); ++i) {
            const double t = double(i) / RATE;
            x[hat + i] += float(0.08 * level * std::exp(-t / 0.012) * noise(random));
        }
    }
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::size_t(p * double(v.size() - 1) + 0.5)];
}

void measure(const char* name, const Track& track, const QString& path, std::mt19937& random) {
    SF_INFO info{};
    info.samplerate = RATE;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    {
        const SoundFile out(sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info));
        if (!out)
            return;
        sf_writef_float(out.get(), track.samples.data(), sf_count_t(track.samples.size()));
    }
    const auto read = read_track_peaks(path);
    if (!read) {
        std::printf("%s: could not be read\n", name);
        return;
    }
    const std::vector<qint64>& onsets = read->onsets_ms;
    int seen = 0;
    for (const double truth : track.truth_ms)
        if (nearest_onset(onsets, qint64(std::lround(truth)), qint64(GOOD_MS)))
            ++seen;
    std::printf("%s: %zu onsets found for %zu syllables; %d%% of syllables have one within "
                "%.0f ms\n",
                name, onsets.size(), track.truth_ms.size(),
                int(100.0 * seen / double(track.truth_ms.size())), GOOD_MS);

    std::normal_distribution<double> press(0.0, PRESS_SD_MS);
    std::vector<double> presses;
    for (const double truth : track.truth_ms)
        for (int k = 0; k < PRESSES_PER_SYLLABLE; ++k)
            presses.push_back(truth + press(random));
    for (const qint64 window : {qint64(30), qint64(60), qint64(90)}) {
        std::vector<double> plain;
        std::vector<double> snapped;
        int moved = 0;
        int wrong = 0;
        int spoiled = 0;
        for (std::size_t i = 0; i < presses.size(); ++i) {
            const double truth = track.truth_ms[i / PRESSES_PER_SYLLABLE];
            const auto stamp = qint64(std::lround(presses[i]));
            const qint64 after = nearest_onset(onsets, stamp, window).value_or(stamp);
            plain.push_back(std::abs(double(stamp) - truth));
            snapped.push_back(std::abs(double(after) - truth));
            if (after == stamp)
                continue;
            ++moved;
            if (std::abs(double(after) - truth) > OWN_ONSET_MS) {
                ++wrong;
                if (std::abs(double(stamp) - truth) <= GOOD_MS)
                    ++spoiled;
            }
        }
        const double n = double(presses.size());
        std::printf("  snap +-%3lld ms: error median %5.1f -> %5.1f ms, p90 %5.1f -> %5.1f ms; "
                    "moved %4.1f%%, onto a wrong onset %4.1f%%, a good stamp spoiled %4.1f%%\n",
                    static_cast<long long>(window), percentile(plain, 0.5),
                    percentile(snapped, 0.5), percentile(plain, 0.9), percentile(snapped, 0.9),
                    100.0 * moved / n, 100.0 * wrong / n, 100.0 * spoiled / n);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT_DIR CLIP.wav...\n", argv[0]);
        return 2;
    }
    std::vector<Clip> clips;
    for (int i = 2; i < argc; ++i)
        if (auto clip = read_clip(argv[i]))
            clips.push_back(std::move(*clip));
    if (clips.empty()) {
        std::fprintf(stderr, "no usable clip (mono, %d Hz)\n", RATE);
        return 1;
    }
    std::printf("%zu syllable clips; %d syllables a track, %d presses each (sd %.0f ms)\n",
                clips.size(), SYLLABLES, PRESSES_PER_SYLLABLE, PRESS_SD_MS);
    const QString out = QString::fromLocal8Bit(argv[1]);
    std::mt19937 random(26);
    const Track alone = voice(clips, random);
    measure("voice alone", alone, out + "/snap_alone.wav", random);
    for (const auto& [name, level] : {std::pair{"soft backing", 1.0f}, {"louder backing", 2.5f}}) {
        Track backed = alone;
        add_backing(backed.samples, level, random);
        measure(name, backed, out + "/snap_backed.wav", random);
    }
    return 0;
}
