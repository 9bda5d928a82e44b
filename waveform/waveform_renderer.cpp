#include "waveform/waveform_renderer.h"

#include "waveform/track_peaks.h"

#include <QColor>
#include <QDir>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPen>
#include <QPolygonF>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <ranges>
#include <vector>

namespace {

// Half a point at 100 dots per inch.
constexpr double STROKE_PX = 0.5 * 100.0 / 72.0;
constexpr double HALF_STROKE = STROKE_PX / 2.0;
constexpr double DOTS_PER_METRE = 100.0 / 0.0254;
// Up to this many samples per pixel column the true polyline is cheap enough
// to stroke as it is; beyond it, the columns are drawn from folded extents.
constexpr qint64 POLYLINE_SAMPLES_PER_COLUMN = 8;
// The reach of the stroke across a column edge, in steps of fading coverage.
constexpr int BLEED_STEPS = 8;

std::expected<QColor, TrackError> parse_colour(const QString& text) {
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
        return std::unexpected(TrackError{TrackError::Code::BadColour, text});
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
    // Qt strokes any pen up to one pixel wide as a one-pixel line; filling the
    // outline instead keeps the stroke's true, thinner coverage.
    QPainterPath path;
    path.addPolygon(points);
    const QPainterPathStroker stroker(
        QPen(wave, STROKE_PX, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(stroker.createStroke(path), wave);
}

// What the folded track knows of the polyline: exact values while every
// sample is kept, and each block's extremes once samples are folded. A block
// that a column edge cuts counts whole on both sides: where in it its extreme
// lies is not kept, and a column must never fall short of its own samples.
// The surplus is at most one block, a small fraction of a pixel at any usual
// width, and less than the reach of the stroke into the neighbour anyway.
class FoldedTrack {
  public:
    explicit FoldedTrack(const TrackPeaks& peaks)
        : peaks(peaks), size(peaks.block_size), last_index(peaks.sample_count - 1) {}

    // The values the polyline takes for sample positions from..to (fractional).
    ValueRange range_between(double from, double to) const {
        ValueRange range;
        from = std::clamp(from, 0.0, double(last_index));
        to = std::clamp(to, 0.0, double(last_index));
        if (size > 1) {
            const auto first = static_cast<qint64>(std::floor(from)) / size;
            const auto last = static_cast<qint64>(std::ceil(to)) / size;
            for (qint64 k = first; k <= last; ++k)
                add_block(range, k);
            return range;
        }
        range.add(value_at(from));
        range.add(value_at(to));
        const auto first = static_cast<qint64>(std::ceil(from));
        const auto last = static_cast<qint64>(std::floor(to));
        for (qint64 i = first; i <= last; ++i)
            add_block(range, i);
        return range;
    }

  private:
    void add_block(ValueRange& range, qint64 k) const {
        range.lo = std::min(range.lo, peaks.block_min[k]);
        range.hi = std::max(range.hi, peaks.block_max[k]);
    }
    // Between two kept samples the polyline is the straight line joining them.
    float value_at(double t) const {
        const auto i = static_cast<qint64>(std::floor(t));
        const double share = t - double(i);
        if (share == 0.0 || i >= last_index)
            return peaks.block_min[std::min(i, last_index)];
        const float a = peaks.block_min[i];
        return float(a + (double(peaks.block_min[i + 1]) - a) * share);
    }

    const TrackPeaks& peaks;
    qint64 size;
    qint64 last_index;
};

// Rows from top to bottom (fractional) covered with weight; rows in
// [solid_from, solid_to) are already fully covered and are skipped.
void cover_rows(std::vector<float>& coverage, double top, double bottom, double weight,
                int solid_from = 0, int solid_to = 0) {
    const int height = static_cast<int>(coverage.size());
    const int first = std::max(0, static_cast<int>(std::floor(top)));
    const int last = std::min(height, static_cast<int>(std::ceil(bottom)));
    for (int row = first; row < last; ++row) {
        if (row == solid_from && solid_to > solid_from) {
            row = solid_to - 1;
            continue;
        }
        const double overlap = std::min(double(row + 1), bottom) - std::max(double(row), top);
        const float a = static_cast<float>(std::clamp(overlap, 0.0, 1.0) * weight);
        coverage[row] = std::max(coverage[row], a);
    }
}

// Any coverage at all shows: a stroke that touches a pixel never vanishes in rounding.
QRgb blend(QRgb bg, QRgb wave, float a) {
    a = std::max(a, 1.0f / 255.0f);
    const auto mix = [a](int from, int to) { return from + qRound(float(to - from) * a); };
    return qRgb(mix(qRed(bg), qRed(wave)), mix(qGreen(bg), qGreen(wave)),
                mix(qBlue(bg), qBlue(wave)));
}

// Each pixel column covers the polyline's extent within it. The stroke of
// the polyline just beyond either edge reaches into the column too, as faint
// as the little of its width that crosses the edge.
void draw_columns(QImage& image, const TrackPeaks& peaks, const VerticalMap& map,
                  const QColor& wave_colour, const QColor& bg_colour) {
    const int width = image.width();
    const int height = image.height();
    const FoldedTrack track(peaks);
    const double samples_per_px = double(peaks.sample_count - 1) / width;
    const QRgb wave = wave_colour.rgb();
    const QRgb bg = bg_colour.rgb();
    std::vector<float> coverage(height);
    // One detach up front; scanLine() on a non-const image checks on every call.
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    int solid_from = 0;
    int solid_to = 0;
    const auto cover = [&](double from_px, double to_px, double pad, double weight) {
        const ValueRange range =
            track.range_between(from_px * samples_per_px, to_px * samples_per_px);
        // Blocks not read yet (a picture of a track still being read) stay background.
        if (range.empty())
            return std::pair{0.0, 0.0};
        const double top = map.y(range.hi) - pad;
        const double bottom = map.y(range.lo) + pad;
        cover_rows(coverage, top, bottom, weight, solid_from, solid_to);
        return std::pair{top, bottom};
    };
    for (int column = 0; column < width; ++column) {
        std::fill(coverage.begin(), coverage.end(), 0.0f);
        solid_from = solid_to = 0;
        const auto [top, bottom] = cover(column, column + 1, HALF_STROKE, 1.0);
        // A dense track fills most of the column; the faint bleed cannot add there.
        solid_from = std::max(0, static_cast<int>(std::ceil(top)));
        solid_to = std::min(height, static_cast<int>(std::floor(bottom)));
        // Beyond the edge the stroke is a sliver; it adds no height of its own.
        // Each step is drawn as faint as the least the stroke covers in it, so
        // the last, where Qt's rounding too would show nothing, is left out.
        for (int j = 0; j + 1 < BLEED_STEPS; ++j) {
            const double near = HALF_STROKE * j / BLEED_STEPS;
            const double far = HALF_STROKE * (j + 1) / BLEED_STEPS;
            if (column > 0)
                cover(column - far, column - near, 0.0, HALF_STROKE - far);
            if (column + 1 < width)
                cover(column + 1 + near, column + 1 + far, 0.0, HALF_STROKE - far);
        }
        for (int row = 0; row < height; ++row)
            if (coverage[row] > 0.0f)
                reinterpret_cast<QRgb*>(bits + row * stride)[column] =
                    blend(bg, wave, coverage[row]);
    }
}

} // namespace

std::expected<QImage, TrackError> render_peaks(const TrackPeaks& peaks, int width_px, int height_px,
                                               const QString& wave_color, const QString& bg_color) {
    const auto wave = parse_colour(wave_color);
    if (!wave)
        return std::unexpected(wave.error());
    const auto bg = parse_colour(bg_color);
    if (!bg)
        return std::unexpected(bg.error());
    const std::size_t blocks = peaks.block_min.size();
    if (peaks.sample_count <= 0 || peaks.block_size < 1 || blocks == 0 ||
        peaks.block_max.size() != blocks ||
        qint64(blocks) != (peaks.sample_count + peaks.block_size - 1) / peaks.block_size)
        return std::unexpected(TrackError{TrackError::Code::NoSamples, {}});

    const int width = std::max(1, width_px);
    const int height = std::max(1, height_px);
    QImage image = blank_image(width, height, *bg);
    const VerticalMap map(peaks, height);
    const auto read = [&](std::size_t k) { return peaks.block_min[k] <= peaks.block_max[k]; };
    if (peaks.block_size == 1 && peaks.sample_count <= POLYLINE_SAMPLES_PER_COLUMN * width &&
        std::ranges::all_of(std::views::iota(std::size_t{0}, blocks), read))
        draw_polyline(image, peaks, map, *wave);
    else
        draw_columns(image, peaks, map, *wave, *bg);
    return image;
}

std::expected<void, TrackError> write_peaks_png(const TrackPeaks& peaks, const QString& out_png,
                                                int width_px, int height_px,
                                                const QString& wave_color,
                                                const QString& bg_color) {
    const auto image = render_peaks(peaks, width_px, height_px, wave_color, bg_color);
    if (!image)
        return std::unexpected(image.error());
    const TrackError cannot_write{TrackError::Code::CannotWrite, QDir::toNativeSeparators(out_png)};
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

bool is_colour_text(const QString& text) {
    return parse_colour(text).has_value();
}

std::expected<void, TrackError> render_waveform_background(const QString& audio_path,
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
