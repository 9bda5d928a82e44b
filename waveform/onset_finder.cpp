#include "waveform/onset_finder.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>

namespace {

struct OnsetFree {
    void operator()(aubio_onset_t* onset) const { del_aubio_onset(onset); }
};
struct VectorFree {
    void operator()(fvec_t* vector) const { del_fvec(vector); }
};

} // namespace

struct OnsetFinder::Detector {
    std::unique_ptr<aubio_onset_t, OnsetFree> onset;
    std::unique_ptr<fvec_t, VectorFree> hop;
    std::unique_ptr<fvec_t, VectorFree> found;
};

OnsetFinder::OnsetFinder(int sample_rate)
    : rate(sample_rate), hop_size(std::size_t(window_for(sample_rate) / 2)) {
    if (sample_rate <= 0)
        return;
    auto made = std::make_unique<Detector>();
    // "default" is aubio's high-frequency-content method: a consonant or a
    // drum hit lifts the top of the spectrum, a held chord does not.
    made->onset.reset(new_aubio_onset("default", uint_t(window_for(sample_rate)), uint_t(hop_size),
                                      uint_t(sample_rate)));
    made->hop.reset(new_fvec(uint_t(hop_size)));
    made->found.reset(new_fvec(1));
    if (!made->onset || !made->hop || !made->found)
        return;
    aubio_onset_set_minioi_ms(made->onset.get(), smpl_t(MIN_INTERVAL_MS));
    detector = std::move(made);
}

OnsetFinder::~OnsetFinder() = default;

void OnsetFinder::run_hop() {
    aubio_onset_do(detector->onset.get(), detector->hop.get(), detector->found.get());
    filled = 0;
    if (detector->found->data[0] == 0)
        return;
    // get_last already takes off the detector's own delay: the time is where
    // the sound starts, not where the detector noticed it.
    const double ms = double(aubio_onset_get_last(detector->onset.get())) * 1000.0 / rate;
    const auto at = qint64(std::llround(ms));
    if (onsets_ms.empty() || at > onsets_ms.back())
        onsets_ms.push_back(at);
}

void OnsetFinder::add(const float* samples, std::size_t count) {
    if (!detector)
        return;
    float* hop = detector->hop->data;
    while (count > 0) {
        const std::size_t take = std::min(count, hop_size - filled);
        std::copy_n(samples, take, hop + filled);
        filled += take;
        samples += take;
        count -= take;
        if (filled == hop_size)
            run_hop();
    }
}

std::vector<qint64> OnsetFinder::finish() {
    if (detector && filled > 0) {
        // The last part hop is heard too: padded with silence.
        std::fill(detector->hop->data + filled, detector->hop->data + hop_size, 0.0f);
        run_hop();
    }
    return std::move(onsets_ms);
}
