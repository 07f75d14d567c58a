#pragma once

#include "disc/Result.h"

#include <QString>

namespace platform {

// The text a message box or a terminal shows for a reader's error: the
// message as UTF-8, its path decoded as the file system's names are, the disc
// text it quotes as code page 936 (see disc::Error).
QString errorText(const disc::Error& error);

// What the program's windows say when a file was found to be something the
// readers do not take (disc::Error::found): a sentence naming it and what to
// do, with the file's name; empty when nothing was recognised.
QString foundText(const disc::Error& error);

template<typename T>
QString errorText(const disc::Result<T>& failed)
{
    return errorText(failed.failureDetails());
}

} // namespace platform
