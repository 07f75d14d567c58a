#pragma once

#include "Printable.h"

#include <QString>

// A JSON string literal, keys written in the order the caller chooses. The
// characters text output escapes are escaped here too (DEL and C1 as well as
// what JSON requires), so that JSON read on a terminal is as safe.
inline QString jsonString(const QString& s)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (isControlCharacter(c.unicode()))
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + '"';
}
