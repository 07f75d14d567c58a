#pragma once

#include "disc/Result.h"

#include <QByteArray>
#include <QUrl>

#include <string>

// How a page's link names a file of the disc; the article view and
// `disctool check` follow links by this one rule.
//
// A link's path is bytes once its percent-encoding is undone. A page that
// names a file in Chinese reaches us as UTF-8 (a browser writes the name it
// read as text so), or as the name's code page 936 bytes escaped, while the
// disc holds the name in code page 936. So the bytes are looked for as they
// are first, and then, when they are UTF-8 text that code page 936 writes
// otherwise, as that text's GBK bytes.
namespace platform {

// The bytes of a link address's path, its percent-encoding undone.
QByteArray linkPathBytes(const QUrl& url);

// The other name a link's path may stand for: its text in code page 936;
// empty when the bytes are no UTF-8 text or GBK writes them alike.
QByteArray gbkSpellingOf(const QByteArray& path);

// Looks for the file that `path` names with `look` (a disc's find or open,
// given the name as disc bytes): as written, then in its GBK spelling when
// the first is missing.
template<typename Look>
auto followLink(const QByteArray& path, Look&& look) -> decltype(look(std::string()))
{
    auto found = look(path.toStdString());
    if (!found && found.errorKind() == disc::ErrorKind::Missing)
        if (const QByteArray gbk = gbkSpellingOf(path); !gbk.isEmpty())
            return look(gbk.toStdString());
    return found;
}

} // namespace platform
