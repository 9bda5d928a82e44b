#pragma once

#include "app/track_picture.h"
#include "waveform/peak_builder.h"
#include "waveform/track_peaks.h"

#include <QScopeGuard>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

// A reader the test holds: it reports the first half of a track as read,
// then waits for the gate, and still stops at once when cancelled unless it
// is told to be late (to show that a late result is never shown).
struct HeldReader {
    std::shared_ptr<std::atomic_bool> gate = std::make_shared<std::atomic_bool>(false);
    std::shared_ptr<std::atomic_int> saw_cancel = std::make_shared<std::atomic_int>(0);
    std::shared_ptr<std::atomic_int> returned = std::make_shared<std::atomic_int>(0);
    bool late = false;

    TrackPicture::TrackReader reader() const {
        return [*this](const QString& path,
                       const ReadControl& control) -> std::expected<TrackPeaks, TrackError> {
            const auto done = qScopeGuard([&] { ++*returned; });
            if (control.progress) {
                // Half of a loud track, laid out over all of it.
                std::vector<float> half(40'000);
                for (std::size_t i = 0; i < half.size(); ++i)
                    half[i] = float(std::sin(double(i) * 0.05));
                PeakBuilder builder;
                builder.add(half.data(), half.size());
                control.progress(ReadProgress{0.5, builder.snapshot(80'000)});
            }
            bool cancelled = false;
            while (!*gate) {
                if (!cancelled && control.cancelled && control.cancelled()) {
                    cancelled = true;
                    ++*saw_cancel;
                    if (!late)
                        return std::unexpected(TrackError{TrackError::Code::Cancelled, {}});
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            ReadControl on_its_own; // a late reader no longer listens
            return read_track_peaks(path, late ? on_its_own : control);
        };
    }
};
