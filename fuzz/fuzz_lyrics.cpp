// libFuzzer target for the lyric text library: reading a lyric file from
// disk, decoding, parsing, writing, line splitting, trimming and the
// time-tag conversions. Each check below is a property that must hold for
// every input; a failure aborts so the fuzzer keeps the input.

#include "lyrics/lrc_text.h"
#include "lyrics/lyrics_file_reader.h"
#include "lyrics/text_decoding.h"
#include "lyrics/text_rules.h"
#include "lyrics/time_tag.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

bool is_break(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || (u >= 0x1C && u <= 0x1E) || u == 0x85 || u == 0x2028 ||
           u == 0x2029;
}

void text_properties(const QString& text) {
    const QStringList lines = split_lines(text);
    for (const QString& line : lines) {
        for (QChar c : line)
            check(!is_break(c), "split_lines left a break inside a line");
    }
    for (const QString& line : lines) {
        const QString trimmed = trim_leading_whitespace(line);
        check(line.endsWith(trimmed), "trim is not a suffix");
        check(trimmed.isEmpty() == is_blank(line), "trim and is_blank disagree");
        check(trimmed.isEmpty() || !is_lyric_whitespace(trimmed.at(0).unicode()),
              "trim left leading whitespace");

        const QString stripped = remove_all_tags(line);
        check(line.endsWith(stripped), "remove_all_tags changed more than the start");

        if (const std::optional<qint64> ms = first_tag_to_ms(line))
            check(*ms >= 0 && *ms <= (99 * 60 + 99) * 1000 + 999, "tag out of range");
    }
}

// The hundredths ms_to_tag should write, by a different route than the
// library: double precision rounding half to even is exact on this range.
qint64 expected_hundredths(qint64 ms) {
    const qint64 q = ms / 10;
    const qint64 r = ms % 10;
    return (r > 5 || (r == 5 && q % 2 == 1)) ? q + 1 : q;
}

void round_trip(const uint8_t* data, size_t size) {
    uint64_t raw = 0;
    std::memcpy(&raw, data, size < sizeof raw ? size : sizeof raw);
    const auto any = static_cast<qint64>(raw);
    // Any value must format without trouble, extremes included.
    check(ms_to_tag(any).startsWith(u'['), "ms_to_tag lost its bracket");
    check(!format_time(any).isEmpty(), "format_time gave nothing");

    const qint64 ms = static_cast<qint64>(raw % 6'000'000);
    const std::optional<qint64> back = first_tag_to_ms(ms_to_tag(ms));
    if (ms <= 5'999'994)
        check(back == expected_hundredths(ms) * 10, "tag did not read back");
    else
        check(!back.has_value(), "three-digit minutes were read");
}

// The input as a file, read the way the window reads it: the file route must
// give what the bytes give, and its size limit must hold to the byte. The
// file lives in memory (a file on disk made every truncation wait on the
// disk) and is reached through its descriptor's path.
void file_route(const uint8_t* data, size_t size, const LyricsDocument& from_bytes) {
    static const int fd = [] {
        const int created = memfd_create("fuzz_lyrics", MFD_CLOEXEC);
        check(created >= 0, "no in-memory file for the file route");
        return created;
    }();
    check(ftruncate(fd, 0) == 0, "temporary file could not be emptied");
    check(size == 0 || pwrite(fd, data, size, 0) == static_cast<ssize_t>(size), "short write");

    const QString name = QStringLiteral("/proc/self/fd/%1").arg(fd);
    const auto size_bytes = static_cast<qint64>(size);
    const LyricsFileRead read = read_lyrics_file(name);
    check(read.document.has_value() && *read.document == from_bytes,
          "the file route read the bytes differently");
    check(read_lyrics_file(name, size_bytes).document.has_value(),
          "a file at the limit was refused");
    if (size > 0) {
        const LyricsFileRead over = read_lyrics_file(name, size_bytes - 1);
        check(!over.document.has_value() && over.error.code == FileError::Code::TooLarge,
              "a file over the limit was read");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const QString text = decode_utf8_dropping_invalid(bytes);
    check(text.size() <= bytes.size(), "decoding grew the text");
    check(decode_utf8_dropping_invalid(text.toUtf8()) == text, "decoding kept an invalid byte");
    text_properties(text);

    // Headers and lines that were read are written and read back unchanged.
    const LyricsDocument doc = parse_lrc_bytes(bytes);
    for (bool crlf : {false, true}) {
        const LyricsDocument back = parse_lrc_bytes(lrc_bytes(doc.header, doc.lines, crlf));
        check(back.header == doc.header && back.lines == doc.lines && back.dropped_bytes == 0,
              "written document read back differently");
    }

    file_route(data, size, doc);

    // Text from other sources (the clipboard, the edit field) may hold lone
    // surrogates that no decoder would produce.
    const QString utf16(reinterpret_cast<const QChar*>(data), static_cast<qsizetype>(size / 2));
    text_properties(utf16);

    // Whatever the bytes are read as, the text can be saved and read back:
    // no lone surrogate, and nothing that makes UTF-8 look like another
    // encoding. Reading them as UTF-8 is exactly the old reader.
    const DecodedText decoded = decode_lyric_bytes(bytes);
    if (decoded.encoding.isEmpty()) {
        check(decoded.text == text, "UTF-8 reading changed");
    } else {
        const DecodedText again = decode_lyric_bytes(decoded.text.toUtf8());
        check(again.encoding.isEmpty() && again.dropped_bytes == 0 && again.text == decoded.text,
              "decoded text did not survive saving");
    }
    text_properties(decoded.text);

    round_trip(data, size);
    lrc_path_for(text);
    return 0;
}
