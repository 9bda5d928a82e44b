/*
 * Runs the renderer and the decoder once on throwaway input, so that their first-use costs are
 * paid before a real track is opened.
 */
#include "waveform/primers.h"

#include "waveform/track_peaks.h"
#include "waveform/waveform_renderer.h"

#include <QDir>
#include <QTemporaryFile>

#include <sndfile.h>

#include <memory>
#include <vector>

namespace {
struct SoundFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
} // namespace

void prime_renderer() {
    // With a block size of 1 each sample is its own block, so each block's min and max are the
    // sample itself.
    TrackPeaks silence;
    silence.sample_count = 1000;
    silence.block_size = 1;
    silence.block_min.assign(1000, 0.0f);
    silence.block_max.assign(1000, 0.0f);
    (void)render_peaks(silence, 100, 100, QStringLiteral("lime"), QStringLiteral("black"));
}

void prime_decoder() {
    // Removed again when it goes out of scope: nothing is left in the temporary folder.
    QTemporaryFile wav(QDir::temp().filePath(QStringLiteral("kantrel_primer_XXXXXX.wav")));
    if (!wav.open())
        return;
    SF_INFO format{};
    format.samplerate = 22050;
    format.channels = 1;
    format.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    {
        // The inner scope closes the file through sf_close before it is read back, so the header
        // and data are complete.
        const std::unique_ptr<SNDFILE, SoundFileCloser> out(
            sf_open(QFile::encodeName(wav.fileName()).constData(), SFM_WRITE, &format));
        if (!out)
            return;
        const std::vector<short> zeros(22050, 0);
        if (sf_write_short(out.get(), zeros.data(), sf_count_t(zeros.size())) !=
            sf_count_t(zeros.size()))
            return;
    }
    (void)read_track_peaks(wav.fileName());
}
