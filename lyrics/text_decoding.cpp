#include "lyrics/text_decoding.h"

#include "lyrics/lrc_text.h"

#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <tuple>

namespace {

struct ConverterClose {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterClose>;

struct DetectorClose {
    void operator()(UCharsetDetector* d) const { ucsdet_close(d); }
};
using DetectorPtr = std::unique_ptr<UCharsetDetector, DetectorClose>;

// Counts the bytes the converter could not map and skips them, so one pass
// both decodes and tells whether the bytes fitted the encoding at all.
void count_and_skip(const void* context, UConverterToUnicodeArgs*, const char*, int32_t length,
                    UConverterCallbackReason reason, UErrorCode* err) {
    if (reason > UCNV_IRREGULAR)
        return;
    *static_cast<qsizetype*>(const_cast<void*>(context)) += length;
    *err = U_ZERO_ERROR;
}

struct Converted {
    QString text;
    qsizetype unmapped_bytes = 0;
};

std::optional<Converted> convert(const char* converter_name, QByteArrayView bytes) {
    UErrorCode err = U_ZERO_ERROR;
    const ConverterPtr converter(ucnv_open(converter_name, &err));
    if (U_FAILURE(err))
        return std::nullopt;
    Converted out;
    ucnv_setToUCallBack(converter.get(), count_and_skip, &out.unmapped_bytes, nullptr, nullptr,
                        &err);
    if (U_FAILURE(err))
        return std::nullopt;
    out.text.reserve(bytes.size());
    // Streaming through a fixed buffer: no size limit of ICU's int32_t
    // lengths, and no guess at how many UTF-16 units the bytes become.
    std::array<UChar, 4096> buffer;
    const char* source = bytes.data();
    const char* const source_end = bytes.data() + bytes.size();
    while (true) {
        UChar* target = buffer.data();
        err = U_ZERO_ERROR;
        ucnv_toUnicode(converter.get(), &target, buffer.data() + buffer.size(), &source, source_end,
                       nullptr, true, &err);
        out.text.append(QStringView(buffer.data(), target - buffer.data()));
        if (err == U_BUFFER_OVERFLOW_ERROR)
            continue;
        if (U_FAILURE(err))
            return std::nullopt;
        return out;
    }
}

bool is_latin_letter(char32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return true;
    if (c >= 0xC0 && c <= 0xFF)
        return c != 0xD7 && c != 0xF7;
    switch (c) {
    case 0x0152: // Œ œ Š š Ÿ Ž ž: the letters among windows-1252's 0x80-0x9F
    case 0x0153:
    case 0x0160:
    case 0x0161:
    case 0x0178:
    case 0x017D:
    case 0x017E:
        return true;
    default:
        return false;
    }
}

bool is_ascii_letter(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Characters that a wrong decoding produces and a lyric hardly contains:
// controls, private use, non-characters, and the windows-1252 signs that
// Shift_JIS lead bytes turn into.
bool is_odd(char32_t c) {
    if (c < 0x20)
        return c < 0x09 || c > 0x0D;
    if (c >= 0x7F && c < 0xA0)
        return true;
    if (c >= 0xA0 && c < 0xC0) {
        switch (c) {
        case 0xA0: // no-break space
        case 0xA1: // ¡
        case 0xA2: // ¢
        case 0xA3: // £
        case 0xA5: // ¥
        case 0xA9: // ©
        case 0xAB: // «
        case 0xAE: // ®
        case 0xB0: // °
        case 0xB7: // ·
        case 0xBB: // »
        case 0xBF: // ¿
            return false;
        default:
            return true;
        }
    }
    switch (c) {
    case 0xD7:   // ×
    case 0xF7:   // ÷
    case 0x0192: // ƒ
    case 0x02C6: // ˆ
    case 0x02DC: // ˜
    case 0x2020: // †
    case 0x2021: // ‡
    case 0x2030: // ‰
    case 0xFFFD:
        return true;
    default:
        break;
    }
    return (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000 || (c & 0xFFFE) == 0xFFFE;
}

// How strongly a character, in its place, speaks for the decoding that
// produced it. Kana are the surest sign of Japanese text. Every other CJK
// character (ideographs, Hangul, full-width signs) weighs 2, so that two
// bytes read as one such character balance two bytes read as two accented
// letters, and one encoding's punctuation does not lose to another's
// ideograph made of the same bytes. Real words hold their letters together: an
// accented letter counts only beside another Latin letter (Shift_JIS read as
// windows-1252 scatters them between quotation marks), and a CJK character
// wedged between two ASCII letters (Latin-1 read as GB18030) not at all.
constexpr int KANA_WEIGHT = 3;

int weight_at(const QList<uint>& text, qsizetype i) {
    const char32_t c = text[i];
    const char32_t before = i > 0 ? text[i - 1] : 0;
    const char32_t after = i + 1 < text.size() ? text[i + 1] : 0;
    if (c < 0x80)
        return 0;
    if (is_latin_letter(c))
        return is_latin_letter(before) || is_latin_letter(after) ? 1 : 0;
    int weight = 0;
    if (c >= 0x3041 && c <= 0x30FF)
        weight = KANA_WEIGHT;
    else if ((c >= 0x3000 && c <= 0x303F) || (c >= 0x3400 && c <= 0x4DBF) ||
             (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
             (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xFF01 && c <= 0xFF5E))
        weight = 2;
    if (is_ascii_letter(before) && is_ascii_letter(after))
        return 0;
    return weight;
}

bool is_halfwidth_katakana(char32_t c) {
    return c >= 0xFF61 && c <= 0xFF9F;
}

// Old Shift_JIS files may hold nothing but half-width katakana, one byte
// each. A run of them speaks for the decoding, yet adds nothing to its score:
// the same bytes read two at a time make as many kanji in EUC-JP or GB18030,
// and a short line of real kanji must not lose to those bytes' katakana.
bool in_halfwidth_katakana_run(const QList<uint>& text, qsizetype i) {
    if (!is_halfwidth_katakana(text[i]))
        return false;
    return (i > 0 && is_halfwidth_katakana(text[i - 1])) ||
           (i + 1 < text.size() && is_halfwidth_katakana(text[i + 1]));
}

struct Plausibility {
    int score = 0;
    qsizetype telling = 0; // characters that speak for the decoding
    qsizetype kana = 0;
    qsizetype odd = 0;
};

// What windows-1252 has at 0x80-0x9F, where Shift_JIS has its lead bytes.
constexpr std::array<char16_t, 27> WINDOWS_1252_C1{
    u'€', u'‚', u'ƒ', u'„', u'…', u'†', u'‡', u'ˆ', u'‰', u'Š', u'‹', u'Œ', u'Ž', u'‘',
    u'’', u'“', u'”', u'•', u'–', u'—', u'˜', u'™', u'š', u'›', u'œ', u'ž', u'Ÿ'};

bool is_windows_1252_c1(char32_t c) {
    return std::ranges::find(WINDOWS_1252_C1, c) != WINDOWS_1252_C1.end();
}

Plausibility weigh(const QString& text) {
    const QList<uint> chars = text.toUcs4(); // char32_t from Qt 6.5 on
    Plausibility p;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        // Shift_JIS read as windows-1252 puts one of these signs before
        // every trail byte; in Latin text they stand before ASCII letters,
        // spaces or CJK text, hardly before another accented letter or sign.
        const bool lead_and_trail = is_windows_1252_c1(chars[i]) && i + 1 < chars.size() &&
                                    chars[i + 1] >= 0x80 && chars[i + 1] < 0x3000;
        if (lead_and_trail || is_odd(chars[i])) {
            ++p.odd;
            continue;
        }
        const int w = weight_at(chars, i);
        p.score += w;
        if (w > 0 || in_halfwidth_katakana_run(chars, i))
            ++p.telling;
        if (w == KANA_WEIGHT)
            ++p.kana;
    }
    return p;
}

// The detector gives 10 to every multi-byte encoding that a few characters
// do not rule out, so below 20 it has seen nothing.
constexpr int SOME_CONFIDENCE = 20;

struct Legacy {
    const char* name;      // as the detector reports it and the user reads it
    const char* converter; // the ICU table that reads it
    // From this confidence on the detector's word counts before the decoded
    // text's. Its multi-byte recognisers count frequent characters and are
    // sure only of a text of some length; its Latin ones weigh letter
    // trigrams and say something useful of a single line.
    int sure_from;
};

// In order of preference when the evidence is equal: our users are Japanese.
// Shift_JIS files come from Windows, so Microsoft's table (which has the NEC
// and IBM extensions) reads them; ISO-8859-1 is read as windows-1252, its
// superset for every printable character.
constexpr std::array<Legacy, 6> LEGACY{{
    {"Shift_JIS", "windows-31j", 50},
    {"EUC-JP", "EUC-JP", 50},
    {"GB18030", "GB18030", 50},
    {"Big5", "Big5", 50},
    {"EUC-KR", "EUC-KR", 50},
    {"windows-1252", "windows-1252", SOME_CONFIDENCE},
}};

// The detector reads no further than this; longer input only costs time.
constexpr qsizetype DETECTOR_INPUT = 64 * 1024;

// The detector's Latin recognisers split hairs between languages that all
// read alike in windows-1252; any of them speaks for it.
bool counts_as(QByteArrayView reported, QByteArrayView legacy) {
    if (legacy == "windows-1252") {
        for (const char* latin : {"ISO-8859-1", "windows-1252", "ISO-8859-2", "windows-1250",
                                  "ISO-8859-9", "windows-1254"}) {
            if (reported == latin)
                return true;
        }
        return false;
    }
    return reported == legacy;
}

std::array<int, LEGACY.size()> detector_confidences(QByteArrayView bytes) {
    std::array<int, LEGACY.size()> confidence{};
    UErrorCode err = U_ZERO_ERROR;
    const DetectorPtr detector(ucsdet_open(&err));
    if (U_FAILURE(err))
        return confidence;
    ucsdet_setText(detector.get(), bytes.data(),
                   static_cast<int32_t>(std::min(bytes.size(), DETECTOR_INPUT)), &err);
    int32_t count = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &err);
    if (U_FAILURE(err))
        return confidence;
    for (int32_t i = 0; i < count; ++i) {
        const char* name = ucsdet_getName(matches[i], &err);
        const int value = ucsdet_getConfidence(matches[i], &err);
        if (U_FAILURE(err))
            break;
        for (size_t k = 0; k < LEGACY.size(); ++k) {
            if (counts_as(name, LEGACY[k].name))
                confidence[k] = std::max(confidence[k], value);
        }
    }
    return confidence;
}

std::optional<DecodedText> decode_legacy(QByteArrayView bytes) {
    const std::array<int, LEGACY.size()> confidence = detector_confidences(bytes);
    std::optional<DecodedText> best;
    std::tuple<bool, int, int> best_key{false, -1, -1};
    for (size_t k = 0; k < LEGACY.size(); ++k) {
        std::optional<Converted> converted = convert(LEGACY[k].converter, bytes);
        if (!converted || converted->unmapped_bytes > 0)
            continue;
        const Plausibility p = weigh(converted->text);
        if (p.odd * 20 > p.telling)
            continue;
        if (p.telling == 0 && confidence[k] < SOME_CONFIDENCE)
            continue;
        const int sure = confidence[k] >= LEGACY[k].sure_from ? confidence[k] : 0;
        // Kana come first: no other script's bytes turn into them, while the
        // detector's Latin recognisers are easily sure of a short line.
        // Strictly greater: on equal keys the earlier, preferred one stays.
        const std::tuple<bool, int, int> key{p.kana > 0, sure, p.score};
        if (key > best_key) {
            best_key = key;
            best = DecodedText{std::move(converted->text), QString::fromLatin1(LEGACY[k].name), 0};
        }
    }
    return best;
}

struct ByteOrderMark {
    QByteArrayView mark;
    const char* name;
};

// UTF-32LE's mark begins with UTF-16LE's, so it is tried first.
const std::array<ByteOrderMark, 4> BYTE_ORDER_MARKS{{
    {QByteArrayView("\xFF\xFE\x00\x00", 4), "UTF-32LE"},
    {QByteArrayView("\x00\x00\xFE\xFF", 4), "UTF-32BE"},
    {QByteArrayView("\xFF\xFE", 2), "UTF-16LE"},
    {QByteArrayView("\xFE\xFF", 2), "UTF-16BE"},
}};

std::optional<DecodedText> decode_by_byte_order_mark(QByteArrayView bytes) {
    for (const ByteOrderMark& bom : BYTE_ORDER_MARKS) {
        if (!bytes.startsWith(bom.mark))
            continue;
        const QByteArrayView rest = bytes.sliced(bom.mark.size());
        std::optional<Converted> converted = convert(bom.name, rest);
        if (!converted)
            continue;
        // FF FE 00 00 may also be UTF-16LE text that starts with U+0000;
        // UTF-32 must then fit without a fault to win.
        if (bom.mark.size() == 4 && bom.mark[0] == '\xFF' && converted->unmapped_bytes > 0)
            continue;
        return DecodedText{std::move(converted->text), QString::fromLatin1(bom.name),
                           converted->unmapped_bytes};
    }
    return std::nullopt;
}

// UTF-16 saved without a mark (some Windows editors do): both byte orders
// tried, kept only when the text fits without a fault, reads as text and has
// a line break where a line break's two bytes stand. Any even run of 8-bit
// text also decodes as UTF-16, into CJK ideographs; its breaks fall apart.
std::optional<DecodedText> decode_utf16_without_mark(QByteArrayView bytes) {
    if (bytes.size() < 2 || bytes.size() % 2 != 0)
        return std::nullopt;
    std::optional<DecodedText> best;
    std::optional<int> best_score;
    for (const char* name : {"UTF-16LE", "UTF-16BE"}) {
        std::optional<Converted> converted = convert(name, bytes);
        if (!converted || converted->unmapped_bytes > 0 || !converted->text.contains(u'\n'))
            continue;
        const Plausibility p = weigh(converted->text);
        // Plain ASCII tells nothing for or against; odd characters must
        // still be rare among what does.
        if (p.odd * 20 > p.telling || (best_score && p.score <= *best_score))
            continue;
        best_score = p.score;
        best = DecodedText{std::move(converted->text), QString::fromLatin1(name), 0};
    }
    return best;
}

// A UTF-8 file that a transfer or an editor damaged in a few places is still
// UTF-8: reading it as another encoding would garble every other character.
// Text in a legacy CJK encoding gives far more invalid bytes than valid
// sequences, so the ratio tells them apart.
bool mostly_utf8(const QString& decoded, qsizetype dropped) {
    const qsizetype non_ascii = std::count_if(decoded.cbegin(), decoded.cend(),
                                              [](QChar c) { return c.unicode() >= 0x80; });
    return non_ascii > 10 * dropped;
}

} // namespace

DecodedText decode_lyric_bytes(QByteArrayView bytes) {
    // UTF-8's mark is no character of the first line: kept, it would be
    // written back inside that line, hiding a header there from every reader.
    const QByteArrayView utf8_mark("\xEF\xBB\xBF", 3);
    if (bytes.startsWith(utf8_mark))
        bytes = bytes.sliced(utf8_mark.size());
    DecodedText utf8;
    utf8.text = decode_utf8_dropping_invalid(bytes, &utf8.dropped_bytes);
    if (utf8.dropped_bytes == 0) {
        // UTF-16 of ASCII or kana is valid UTF-8 too, but with a NUL in
        // every other byte where the text's own ASCII would stand.
        if (utf8.text.contains(QChar(0)))
            if (std::optional<DecodedText> decoded = decode_utf16_without_mark(bytes))
                return std::move(*decoded);
        return utf8;
    }
    if (std::optional<DecodedText> decoded = decode_by_byte_order_mark(bytes))
        return std::move(*decoded);
    if (mostly_utf8(utf8.text, utf8.dropped_bytes))
        return utf8;
    if (std::optional<DecodedText> decoded = decode_utf16_without_mark(bytes))
        return std::move(*decoded);
    if (std::optional<DecodedText> decoded = decode_legacy(bytes))
        return std::move(*decoded);
    return utf8;
}

bool reads_as_text(qsizetype byte_count, const DecodedText& decoded) {
    // A track or an image renamed .txt: its bytes are mostly no character at
    // all, or control characters no text has. A stray NUL or a few damaged
    // bytes in a real lyric file stay far below a tenth.
    qsizetype junk = decoded.dropped_bytes;
    for (const QChar c : decoded.text)
        junk += is_odd(c.unicode()) && c.unicode() < 0xA0 ? 1 : 0;
    return junk * 10 <= byte_count;
}
