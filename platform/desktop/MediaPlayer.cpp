/*
 * Plays background music through a backend made by a factory that is resolved once from a loadable
 * module. open() rebuilds the whole chain each time. It closes any earlier backend and device,
 * then opens the music as a QIODevice, either from the disc (capped at the music size limit) or as
 * a plain file. It then asks the module's factory for a backend wired to host callbacks and hands
 * it that device. Mute and enabled state live here and survive reopening.
 */
#include "MediaPlayer.h"

#include "platform/adapters/DiscFileDevice.h"
#include "disc/Limits.h"

#include "Module.h"
#include "music/MusicBackend.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <cstdio>
#include <utility>

namespace platform {

namespace {

CreateMusicBackend musicModule()
{
    // Runs once per process; a failed load stays null for good, and its reason is printed only
    // that one time.
    static const CreateMusicBackend entry = [] {
        QString why;
        auto create = reinterpret_cast<CreateMusicBackend>(
            resolveModuleEntry(QStringLiteral("discfront-music.so"), DISCFRONT_MUSIC_ENTRY, &why));
        if (!create)
            std::fprintf(stderr, "discfront: the music module cannot be loaded (%s); there is no music\n",
                         qPrintable(why));
        return create;
    }();
    return entry;
}

} // namespace

MediaPlayer::MediaPlayer(QObject* parent)
    : QObject(parent)
{
}

MediaPlayer::~MediaPlayer()
{
    close();
}

void MediaPlayer::close()
{
    // The backend is reset before the device it reads from, so it never holds a device that is
    // already gone.
    m_player.reset();
    m_device.reset();
    m_open = false;
}

void MediaPlayer::setMuted(bool muted)
{
    m_muted = muted;
    if (m_player)
        m_player->setMuted(muted);
}

bool MediaPlayer::open()
{
    // Every open starts from nothing, so a failure at any later step leaves isOpen() false.
    close();
    if (m_discFile) {
        const auto file = m_discFile->first.open(m_discFile->second, disc::limits::MusicFileBytes);
        if (!file)
            return false;
        m_device = std::make_unique<DiscFileDevice>(*file);
    } else {
        auto file = std::make_unique<QFile>(m_fileName);
        if (!QFileInfo(m_fileName).isFile() || !file->open(QIODevice::ReadOnly))
            return false;
        m_device = std::move(file);
    }
    const CreateMusicBackend create = musicModule();
    if (!create)
        return false;
    // Reports reach this player only while it is alive (it may be deleted
    // by a handler of an earlier one).
    MusicHost host;
    QPointer<MediaPlayer> self(this);
    host.ended = [self](bool reachedEnd) {
        if (self)
            emit self->notify(reachedEnd);
    };
    host.failed = [self] {
        if (!self)
            return;
        // A backend failure disables the player; play() then does nothing until setEnabled(true)
        // is called.
        self->m_enabled = false;
        emit self->notify(false);
    };
    m_player.reset(create(MusicBackend::Version, std::move(host)));
    // A module left from another version of the program refuses.
    static bool said = false;
    // std::exchange makes this message print on the first refusal only, shared by every player.
    if (!m_player && !std::exchange(said, true))
        std::fprintf(stderr, "discfront: the music module is of another version; there is no music\n");
    // The backend gets the file's base name and the current mute state; on any failure close()
    // drops both backend and device.
    if (!m_player || !m_player->open(m_device.get(), QFileInfo(m_fileName).fileName(), m_muted)) {
        close();
        return false;
    }
    m_open = true;
    return true;
}

void MediaPlayer::play()
{
    if (!m_player || !m_enabled)
        return;
    m_player->play();
}

void MediaPlayer::seekToStart()
{
    if (m_player)
        m_player->seekToStart();
}

} // namespace platform
