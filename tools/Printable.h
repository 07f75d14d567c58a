#pragma once

#include "platform/adapters/Gbk.h"

#include <QString>

#include <string_view>

// Text from a disc (titles, commands, file names, links) goes to a terminal
// as disctool prints it. A control character in it could move the cursor,
// rewrite earlier lines or send the terminal commands (ESC, CSI); a
// directional override could make a line read as something it is not.

// The characters that disctool never prints as they are: C0 (tab and line
// ends too: one problem is one line, and a tab would misalign it), DEL, C1,
// and the directional embeddings, overrides and isolates.
inline bool isControlCharacter(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The text with each such character written as \xNN or \uNNNN, for text output.
inline QString printable(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!isControlCharacter(c.unicode()))
            out += c;
        else if (c.unicode() < 0x100)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return out;
}

// Bytes as readers report them (UTF-8 or not) made printable, as UTF-8.
inline QByteArray printable(std::string_view bytes)
{
    return printable(QString::fromUtf8(bytes.data(), qsizetype(bytes.size()))).toUtf8();
}

// A name on the disc as disctool shows it: as UTF-8 when it is that, else as
// code page 936 (the disc's own names, from an index row or a GBK folder).
inline QString discName(std::string_view bytes)
{
    const QByteArray raw(bytes.data(), qsizetype(bytes.size()));
    const QString utf8 = QString::fromUtf8(raw);
    return utf8.toUtf8() == raw ? utf8 : platform::fromGbk(raw);
}
