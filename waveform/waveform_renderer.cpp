#include "waveform/waveform_renderer.h"

#include "waveform/track_peaks.h"

#include <QColor>
#include <QDir>
#include <QImageWriter>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace {

// Half a point at 100 dots per inch.
constexpr double STROKE_PX = 0.5 * 100.0 / 72.0;
constexpr double HALF_STROKE = STROKE_PX / 2.0;
constexpr double DOTS_PER_METRE = 100.0 / 0.0254;
// Up to this many samples per pixel column the true polyline is cheap enough
// to stroke as it is; beyond it, the columns are drawn from folded extents.
constexpr qint64 POLYLINE_SAMPLES_PER_COLUMN = 8;
// Each pixel column is measured in this many slices, so that a stroke lying
// just across a column boundary bleeds into the neighbour as it would.
constexpr int SLICES_PER_COLUMN = 8;

std::expected<QColor, QString> parse_colour(const QString& text) {
    static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    static const QRegularExpression name(QStringLiteral("^[A-Za-z]+$"));
    const QString trimmed = text.trimmed();
    // "transparent" is a name QColor knows, but a picture shown over nothing
    // has no use for it; the other names and #rrggbb are opaque.
    const bool shaped = hex.match(trimmed).hasMatch() ||
                        (name.match(trimmed).hasMatch() &&
                         trimmed.compare(QStringLiteral("transparent"), Qt::CaseInsensitive) != 0);
    const QColor colour = shaped ? QColor::fromString(trimmed) : QColor();
    if (!colour.isValid())
        return std::unexpected(QStringLiteral("色の指定が正しくありません: ") + text);
    return colour;
}

struct ValueRange {
    float lo = FLT_MAX;
    float hi = -FLT_MAX;
    void add(float v) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    void add(const ValueRange& other) {
        lo = std::min(lo, other.lo);
        hi = std::max(hi, other.hi);
    }
    bool empty() const { return lo > hi; }
};

// Vertical placement of a value. Dividing by the peak first would change
// nothing: the range follows the data, so the picture is scale-free.
class VerticalMap {
  public:
    VerticalMap(const TrackPeaks& peaks, int height) : height(height) {
        const auto lo = *std::min_element(peaks.block_min.begin(), peaks.block_min.end());
        const auto hi = *std::max_element(peaks.block_max.begin(), peaks.block_max.end());
        const double span = double(hi) - double(lo);
        flat = !(span > 0.0);
        top = hi + 0.1 * span;
        bottom = lo - 0.1 * span;
    }
    double y(double v) const { return flat ? height / 2.0 : height * (top - v) / (top - bottom); }

  private:
    int height;
    bool flat = true;
    double top = 0.0;
    double bottom = 0.0;
};

QImage blank_image(int width, int height, const QColor& bg) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(bg);
    image.setDotsPerMeterX(qRound(DOTS_PER_METRE));
    image.setDotsPerMeterY(qRound(DOTS_PER_METRE));
    return image;
}

// Every sample stroked as one antialiased polyline.
void draw_polyline(QImage& image, const TrackPeaks& peaks, const VerticalMap& map,
                   const QColor& wave) {
    const qint64 n = peaks.sample_count;
    const double width = image.width();
    QPolygonF points;
    if (n == 1) {
        // The only sample is both the first and the last: it lies on both edges.
        const double y = map.y(peaks.block_min[0]);
        points << QPointF(0.0, y) << QPointF(width, y);
    } else {
        points.reserve(n);
        for (qint64 i = 0; i < n; ++i)
            points << QPointF(double(i) * width / double(n - 1), map.y(peaks.block_min[i]));
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(wave, STROKE_PX, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    painter.drawPolyline(points);
}

// The values the polyline takes inside each slice of the picture's width.
std::vector<ValueRange> slice_ranges(const TrackPeaks& peaks, int slice_count) {
    std::vector<ValueRange> slices(slice_count);
    const qint64 n = peaks.sample_count;
    const double per_sample = double(slice_count) / double(n - 1);
    const auto slice_at = [&](double position) {
        return std::clamp(static_cast<int>(std::floor(position)), 0, slice_count - 1);
    };
    if (peaks.block_size == 1) {
        const auto& v = peaks.block_min;
        for (qint64 i = 0; i + 1 < n; ++i) {
            const double from = double(i) * per_sample;
            const double to = double(i + 1) * per_sample;
            const int first = slice_at(from);
            const int last = slice_at(to);
            if (first == last) {
                slices[first].add(v[i]);
                slices[first].add(v[i + 1]);
                continue;
            }
            // The segment crosses slice edges: its values there are interpolated.
            const double slope = (double(v[i + 1]) - double(v[i])) / (to - from);
            for (int s = first; s <= last; ++s) {
                const double a = std::max(from, double(s));
                const double b = std::min(to, double(s + 1));
                slices[s].add(float(v[i] + slope * (a - from)));
                slices[s].add(float(v[i] + slope * (b - from)));
            }
        }
        return slices;
    }
    // A block stands for its samples and the step to the next block's first one.
    const qint64 size = peaks.block_size;
    for (std::size_t k = 0; k < peaks.block_min.size(); ++k) {
        const qint64 first_sample = qint64(k) * size;
        const qint64 end_sample = std::min(first_sample + size, n - 1);
        const ValueRange block{peaks.block_min[k], peaks.block_max[k]};
        for (int s = slice_at(double(first_sample) * per_sample),
                 last = slice_at(double(end_sample) * per_sample);
             s <= last; ++s)
            slices[s].add(block);
    }
    return slices;
}

void cover_rows(std::vector<float>& coverage, double top, double bottom, double weight) {
    const int height = static_cast<int>(coverage.size());
    const int first = std::max(0, static_cast<int>(std::floor(top)));
    const int last = std::min(height, static_cast<int>(std::ceil(bottom)));
    for (int row = first; row < last; ++row) {
        const double overlap = std::min(double(row + 1), bottom) - std::max(double(row), top);
        const float a = static_cast<float>(std::clamp(overlap, 0.0, 1.0) * weight);
        coverage[row] = std::max(coverage[row], a);
    }
}

QRgb blend(QRgb bg, QRgb wave, float a) {
    const auto mix = [a](int from, int to) { return from + qRound(float(to - from) * a); };
    return qRgb(mix(qRed(bg), qRed(wave)), mix(qGreen(bg), qGreen(wave)),
                mix(qBlue(bg), qBlue(wave)));
}

// Each pixel column covers the polyline's extent within it; a stroke just
// across the column's edges adds the faint bleed an antialiased stroke of
// this width gives there.
void draw_columns(QImage& image, const TrackPeaks& peaks, const VerticalMap& map,
                  const QColor& wave_colour, const QColor& bg_colour) {
    const int width = image.width();
    const int height = image.height();
    const int slice_count = width * SLICES_PER_COLUMN;
    const std::vector<ValueRange> slices = slice_ranges(peaks, slice_count);
    const QRgb wave = wave_colour.rgb();
    const QRgb bg = bg_colour.rgb();
    std::vector<float> coverage(height);
    const auto cover = [&](const ValueRange& range, double weight) {
        if (!range.empty())
            cover_rows(coverage, map.y(range.hi) - HALF_STROKE, map.y(range.lo) + HALF_STROKE,
                       weight);
    };
    for (int column = 0; column < width; ++column) {
        std::fill(coverage.begin(), coverage.end(), 0.0f);
        const int first = column * SLICES_PER_COLUMN;
        ValueRange core;
        for (int s = first; s < first + SLICES_PER_COLUMN; ++s)
            core.add(slices[s]);
        cover(core, 1.0);
        for (int j = 0;; ++j) {
            const double bleed = HALF_STROKE - (j + 0.5) / SLICES_PER_COLUMN;
            if (bleed <= 0.0)
                break;
            if (first - 1 - j >= 0)
                cover(slices[first - 1 - j], bleed);
            if (first + SLICES_PER_COLUMN + j < slice_count)
                cover(slices[first + SLICES_PER_COLUMN + j], bleed);
        }
        for (int row = 0; row < height; ++row)
            if (coverage[row] > 0.0f)
                reinterpret_cast<QRgb*>(image.scanLine(row))[column] =
                    blend(bg, wave, coverage[row]);
    }
}

} // namespace

std::expected<QImage, QString> render_peaks(const TrackPeaks& peaks, int width_px, int height_px,
                                            const QString& wave_color, const QString& bg_color) {
    const auto wave = parse_colour(wave_color);
    if (!wave)
        return std::unexpected(wave.error());
    const auto bg = parse_colour(bg_color);
    if (!bg)
        return std::unexpected(bg.error());
    if (peaks.sample_count <= 0 || peaks.block_min.empty() ||
        peaks.block_min.size() != peaks.block_max.size())
        return std::unexpected(QStringLiteral("音声データがありません"));

    const int width = std::max(1, width_px);
    const int height = std::max(1, height_px);
    QImage image = blank_image(width, height, *bg);
    const VerticalMap map(peaks, height);
    if (peaks.block_size == 1 && peaks.sample_count <= POLYLINE_SAMPLES_PER_COLUMN * width)
        draw_polyline(image, peaks, map, *wave);
    else
        draw_columns(image, peaks, map, *wave, *bg);
    return image;
}

std::expected<void, QString> write_peaks_png(const TrackPeaks& peaks, const QString& out_png,
                                             int width_px, int height_px, const QString& wave_color,
                                             const QString& bg_color) {
    const auto image = render_peaks(peaks, width_px, height_px, wave_color, bg_color);
    if (!image)
        return std::unexpected(image.error());
    const QString cannot_write =
        QStringLiteral("画像を書き込めません: ") + QDir::toNativeSeparators(out_png);
    // QSaveFile writes beside the target and renames only a finished file, so
    // a picture already there survives any failure.
    QSaveFile file(out_png);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(cannot_write);
    QImageWriter writer(&file, "png");
    if (!writer.write(*image)) {
        file.cancelWriting();
        return std::unexpected(cannot_write);
    }
    if (!file.commit())
        return std::unexpected(cannot_write);
    return {};
}

std::expected<void, QString> render_waveform_background(const QString& audio_path,
                                                        const QString& out_png, int width_px,
                                                        int height_px, const QString& wave_color,
                                                        const QString& bg_color) {
    // A bad colour is known before the track is decoded for nothing.
    for (const QString& colour : {wave_color, bg_color})
        if (const auto parsed = parse_colour(colour); !parsed)
            return std::unexpected(parsed.error());
    const auto peaks = read_track_peaks(audio_path);
    if (!peaks)
        return std::unexpected(peaks.error());
    return write_peaks_png(*peaks, out_png, width_px, height_px, wave_color, bg_color);
}
