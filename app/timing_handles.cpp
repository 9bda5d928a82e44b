#include "app/timing_handles.h"

#include "lyrics/line_time_index.h"
#include "lyrics/word_line.h"
#include "lyrics/word_timing.h"

#include <algorithm>
#include <optional>

namespace {

// Tags are written in hundredths: a handle stops a hundredth short of its
// neighbour, so the two never write the same time.
constexpr qint64 TAG_STEP_MS = 10;
constexpr int HANDLE_LABEL_CHARACTERS = 8;

struct LineHandles {
    int row;
    qint64 tag_ms;
    // The line's unit times in order (word mode only), as handles.
    std::vector<TimingHandle> units;
};

// earliest/latest from the neighbours' times; a side whose neighbour
// already stands on the wrong side of the handle does not hold it.
void bound_by_neighbours(TimingHandle& handle, std::optional<qint64> before,
                         std::optional<qint64> after, qint64 last_ms) {
    handle.earliest_ms =
        before && *before < handle.ms ? std::min(*before + TAG_STEP_MS, handle.ms) : 0;
    const qint64 end = std::max(last_ms, handle.ms);
    handle.latest_ms =
        after && *after > handle.ms ? std::max(*after - TAG_STEP_MS, handle.ms) : end;
}

} // namespace

QString handle_label(const QString& text) {
    const QString plain = text.trimmed();
    // Counted in code points: a cut must not split a surrogate pair.
    const auto characters = plain.toUcs4();
    if (characters.size() <= HANDLE_LABEL_CHARACTERS)
        return plain;
    return QString::fromUcs4(characters.constData(), HANDLE_LABEL_CHARACTERS) + QStringLiteral("…");
}

std::vector<TimingHandle> timing_handles(const LineTimeIndex& times, const QStringList& lines,
                                         bool units, qint64 last_ms) {
    std::vector<LineHandles> timed;
    for (int row = 0; row < times.row_count(); ++row) {
        const std::optional<qint64> tag = times.at(row);
        if (!tag)
            continue;
        LineHandles entry{row, *tag, {}};
        if (units && row < lines.size()) {
            const WordLine words = units_for_timing(lines.at(row));
            for (qsizetype u = 0; u < words.units.size(); ++u) {
                const WordUnit& unit = words.units[u];
                const QString unit_label = handle_label(unit.text);
                // The first unit's start is the line's tag, dragged as the line.
                if (unit.start_ms && !(u == 0 && *unit.start_ms == *tag))
                    entry.units.push_back({row, u, false, *unit.start_ms, 0, 0, unit_label});
                if (unit.end_ms)
                    entry.units.push_back({row, u, true, *unit.end_ms, 0, 0, unit_label});
            }
        }
        timed.push_back(std::move(entry));
    }

    std::vector<TimingHandle> handles;
    for (std::size_t i = 0; i < timed.size(); ++i) {
        const LineHandles& entry = timed[i];
        const std::optional<qint64> previous =
            i > 0 ? std::optional(timed[i - 1].units.empty() ? timed[i - 1].tag_ms
                                                             : timed[i - 1].units.back().ms)
                  : std::nullopt;
        const std::optional<qint64> next =
            i + 1 < timed.size() ? std::optional(timed[i + 1].tag_ms) : std::nullopt;
        // A line tag drags its units along: the last of them must stay
        // before the next line.
        qint64 reach = 0;
        for (const TimingHandle& unit : entry.units)
            reach = std::max(reach, unit.ms - entry.tag_ms);
        TimingHandle line{entry.row, -1, false, entry.tag_ms, 0, 0, {}};
        bound_by_neighbours(line, previous, next ? std::optional(*next - reach) : std::nullopt,
                            std::max<qint64>(last_ms - reach, 0));
        handles.push_back(line);
        for (std::size_t k = 0; k < entry.units.size(); ++k) {
            TimingHandle unit = entry.units[k];
            const qint64 before = k > 0 ? entry.units[k - 1].ms : entry.tag_ms;
            const std::optional<qint64> after =
                k + 1 < entry.units.size() ? std::optional(entry.units[k + 1].ms) : next;
            bound_by_neighbours(unit, before, after, last_ms);
            handles.push_back(unit);
        }
    }
    return handles;
}
