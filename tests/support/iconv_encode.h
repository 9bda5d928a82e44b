#pragma once

#include <QByteArray>
#include <QString>

#include <iconv.h>

// The text in another encoding, written by glibc's iconv: a converter
// independent of the one the program reads with, so a table shared by
// writer and reader cannot hide a wrong mapping. A text iconv cannot
// convert gives a marker no decoder turns back into it.
inline QByteArray iconv_encode(const QString& text, const char* encoding) {
    iconv_t cd = iconv_open(encoding, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return "<no iconv for this encoding>";
    QByteArray in = text.toUtf8();
    QByteArray out(in.size() * 4 + 16, '\0');
    char* src = in.data();
    size_t src_left = in.size();
    char* dst = out.data();
    size_t dst_left = out.size();
    const size_t result = iconv(cd, &src, &src_left, &dst, &dst_left);
    iconv_close(cd);
    if (result == static_cast<size_t>(-1))
        return "<iconv could not convert the text>";
    out.truncate(out.size() - static_cast<qsizetype>(dst_left));
    return out;
}
