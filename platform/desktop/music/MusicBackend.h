#pragma once

// What the music player asks of the module that plays sound. The module is
// loaded when the music first starts, so only plain virtual calls and Qt's
// own types cross between it and the program.

#include <QString>

class QIODevice;

#include <functional>

class MusicBackend {
public:
    // Bumped whenever this class changes; a module of another version is not used.
    static constexpr int Version = 2;

    virtual ~MusicBackend() = default;

    // False when the music cannot be played. The device (seekable, open
    // for reading) stays the caller's and outlives the backend; `name` is
    // the file's name, a hint of its type.
    virtual bool open(QIODevice* device, const QString& name, bool muted) = 0;
    virtual void play() = 0;
    virtual void seekToStart() = 0;
    virtual void setMuted(bool muted) = 0;
};

// What the program gives the module.
struct MusicHost {
    // Playing ended: at the end of the file, or because the file cannot be
    // played.
    std::function<void(bool reachedEnd)> ended;
    // The sound system failed; the player gives up.
    std::function<void()> failed;
};

// The module's entry point, looked up by this name.
#define DISCFRONT_MUSIC_ENTRY "discfront_createMusic"
using CreateMusicBackend = MusicBackend* (*)(int version, MusicHost host);
