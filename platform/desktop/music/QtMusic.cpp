// The music module: Qt Multimedia behind MusicBackend.

#include "MusicBackend.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

#include <memory>

namespace {

class QtMusic : public MusicBackend {
public:
    explicit QtMusic(MusicHost host)
        : m_host(std::move(host))
    {
    }
    ~QtMusic() override
    {
        m_player.disconnect();
        m_player.stop();
        // The source goes while the player is whole. Left to the player's
        // destructor, GStreamer removes the decoder's pads as the player's
        // parts are freed, and tells the half-destroyed player so: seen as
        // an occasional crash as the program ended (Qt 6.4).
        m_player.setSourceDevice(nullptr);
    }

    bool open(QIODevice* device, const QString& name, bool muted) override
    {
        // GStreamer will not play without an output, even where there is no sound card.
        m_output.setMuted(muted);
        m_player.setAudioOutput(&m_output);
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, [this](QMediaPlayer::MediaStatus s) {
            if (s == QMediaPlayer::EndOfMedia)
                m_host.ended(true);
            else if (s == QMediaPlayer::InvalidMedia)
                m_host.ended(false);
        });
        QObject::connect(&m_player, &QMediaPlayer::errorOccurred, [this](QMediaPlayer::Error e, const QString&) {
            if (e != QMediaPlayer::NoError)
                m_host.failed();
        });
        m_player.setSourceDevice(device, QUrl::fromLocalFile(name));
        return m_player.error() == QMediaPlayer::NoError;
    }
    void play() override { m_player.play(); }
    void seekToStart() override { m_player.setPosition(0); }
    void setMuted(bool muted) override { m_output.setMuted(muted); }

private:
    MusicHost m_host;
    QAudioOutput m_output;
    QMediaPlayer m_player;
};

} // namespace

extern "C" Q_DECL_EXPORT MusicBackend* discfront_createMusic(int version, MusicHost host)
{
    if (version != MusicBackend::Version)
        return nullptr;
    return new QtMusic(std::move(host));
}
