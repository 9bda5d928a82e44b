/*
 * Lays out command-line help for a terminal, measuring text in terminal columns rather than
 * characters. command_line_help finds the widest option or argument name. entry_lines then pads
 * each name to that width and wraps its description with wrapped, so continuation lines start
 * under the first description column.
 */
#include "app/help_text.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

#include <algorithm>

int terminal_columns(QStringView text) {
    int columns = 0;
    for (const char32_t c : text.toUcs4()) {
        // Marks take no column: "か" followed by a combining voiced mark counts 2, not 3.
        if (u_getCombiningClass(UChar32(c)) != 0 || u_charType(UChar32(c)) == U_ENCLOSING_MARK ||
            u_charType(UChar32(c)) == U_NON_SPACING_MARK)
            continue;
        const auto width =
            UEastAsianWidth(u_getIntPropertyValue(UChar32(c), UCHAR_EAST_ASIAN_WIDTH));
        columns += (width == U_EA_WIDE || width == U_EA_FULLWIDTH) ? 2 : 1;
    }
    return columns;
}

namespace {

// Breaks the text into lines of at most `width` columns where the Unicode
// line-breaking rules allow: at spaces, and between Japanese characters but
// never before a closing mark such as 、 or 。.
QStringList wrapped(const QString& text, int width) {
    QStringList lines;
    QString line;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype from = 0;
    while (breaks.toNextBoundary() != -1) {
        const QString piece = text.mid(from, breaks.position() - from);
        from = breaks.position();
        // A piece that would push the trimmed line past the width starts a new line. A single
        // piece wider than the width still goes on a line alone, unbroken. Trimming keeps a
        // trailing space before a break from counting.
        if (!line.isEmpty() && terminal_columns(QString(line + piece).trimmed()) > width) {
            lines << line.trimmed();
            line.clear();
        }
        line += piece;
    }
    // An empty text still yields one empty line.
    if (!line.isEmpty() || lines.isEmpty())
        lines << line.trimmed();
    return lines;
}

QString entry_lines(const QList<HelpEntry>& entries, int name_columns, int width) {
    QString out;
    // Two leading spaces, the name column and a two-space gap: with name_columns 10 every
    // description starts at column 14, and it is wrapped to no fewer than 20 columns.
    const QString indent(2 + name_columns + 2, u' ');
    for (const HelpEntry& entry : entries) {
        const QString name = QStringLiteral("  ") + entry.names +
                             QString(name_columns - terminal_columns(entry.names) + 2, u' ');
        const QStringList lines =
            wrapped(entry.description, std::max(width - int(indent.size()), 20));
        for (qsizetype i = 0; i < lines.size(); ++i)
            out += (i == 0 ? name : indent) + lines[i] + u'\n';
    }
    return out;
}

} // namespace

QString command_line_help(const QString& usage, const QString& description,
                          const QList<HelpEntry>& options, const QList<HelpEntry>& arguments,
                          int width) {
    int name_columns = 0;
    // The widest name over both lists, so option and argument descriptions line up in one column.
    for (const QList<HelpEntry>* list : {&options, &arguments})
        for (const HelpEntry& entry : *list)
            name_columns = std::max(name_columns, terminal_columns(entry.names));
    // The headings as Qt's own help says them, in the translation installed.
    QString text =
        QCoreApplication::translate("QCommandLineParser", "Usage: %1").arg(usage) + u'\n';
    text += wrapped(description, width).join(u'\n') + u'\n';
    if (!options.isEmpty())
        text += u'\n' + QCoreApplication::translate("QCommandLineParser", "Options:") + u'\n' +
                entry_lines(options, name_columns, width);
    if (!arguments.isEmpty())
        text += u'\n' + QCoreApplication::translate("QCommandLineParser", "Arguments:") + u'\n' +
                entry_lines(arguments, name_columns, width);
    return text;
}
