#pragma once

#include <QString>

#include <optional>

// The playback rate as the user types it and as the window shows it.

// Reads a rate typed by the user: optional whitespace, an optional sign,
// ASCII digits with at most one decimal mark ('.' or ',', both meaning the
// point under any locale), an optional exponent (e or E, an optional sign,
// digits), optional whitespace. Anything else ("1.000,5", "1_5", "inf",
// "nan", full-width digits, an empty text) is no number. A value too large for
// a double reads as an infinity and one too small as zero, so a range check
// still rejects it.
std::optional<double> parse_rate_text(const QString& text);

// Fixed notation with two decimals, rounded half to even on the double's
// exact value: 1.125 -> "1.12", 1 -> "1.00".
QString format_rate(double rate);

// The pattern the rate field lets the user type: what parse_rate_text reads,
// with at most two decimals.
QString rate_field_pattern();
