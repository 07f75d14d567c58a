/*
 * Plays one background music file with Qt Multimedia. open() builds a fresh player and audio
 * output for the set file name, and play() starts it. The notify signal reports true at the end of
 * the file, and false for an unplayable file or a player error. close() tears both down and runs
 * before each open and on destruction, so at most one player exists.
 */
#include "MediaPlayer.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

namespace platform {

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
    if (!m_player)
        return;
    // Disconnects first, so stopping and deleting the player cannot emit notify.
    m_player->disconnect(this);
    m_player->stop();
    delete m_player;
    delete m_output;
    m_player = nullptr;
    m_output = nullptr;
    m_open = false;
}

void MediaPlayer::setMuted(bool muted)
{
    m_muted = muted;
    if (m_output)
        m_output->setMuted(muted);
}

bool MediaPlayer::open()
{
    close();
    const QFileInfo info(m_fileName);
    if (!info.isFile() || !info.isReadable())
        return false;
    m_player = new QMediaPlayer(this);
    // GStreamer will not play without an output, even where there is no sound card.
    m_output = new QAudioOutput(this);
    m_output->setMuted(m_muted);
    m_player->setAudioOutput(m_output);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::EndOfMedia)
            emit notify(true);
        else if (s == QMediaPlayer::InvalidMedia)
            emit notify(false);
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error e, const QString&) {
        if (e != QMediaPlayer::NoError) {
            // An error disables the player, so later play() calls do nothing until
            // setEnabled(true).
            m_enabled = false;
            emit notify(false);
        }
    });
    m_player->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    if (m_player->error() != QMediaPlayer::NoError) {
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
        m_player->setPosition(0);
}

} // namespace platform
