#pragma once

#include <QObject>
#include <QIODevice>
#include <QString>

#include "disc/Disc.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

class MusicBackend;

namespace platform {

// The background music player: open a file, play it, and be told when
// playing ends. Failures disable the player and are never shown. The sound
// itself is played by a module (discfront-music.so) loaded on the first
// open(); without it there is no music, and standard error says why.
class MediaPlayer : public QObject {
    Q_OBJECT
public:
    explicit MediaPlayer(QObject* parent = nullptr);
    ~MediaPlayer() override;

    bool isOpen() const { return m_open; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& path)
    {
        m_fileName = path;
        m_discFile.reset();
    }
    // The music of a disc, read from it as it plays (an image needs no copy).
    void setDiscFile(const disc::Disc& disc, const std::string& relative)
    {
        m_discFile.emplace(disc, relative);
        m_fileName = QString::fromStdString(relative);
    }
    // Muting keeps the music going, silently; it holds across open().
    bool isMuted() const { return m_muted; }
    void setMuted(bool muted);

    void close();
    // False when the file is missing or cannot be played.
    bool open();
    void play();
    void seekToStart();

signals:
    // Playing ended: successful when it reached the end of the file.
    void notify(bool successful);

private:
    std::optional<std::pair<disc::Disc, std::string>> m_discFile;
    std::unique_ptr<QIODevice> m_device; // what the backend reads; outlives it
    std::unique_ptr<MusicBackend> m_player;
    QString m_fileName;
    bool m_open = false;
    bool m_enabled = true;
    bool m_muted = false;
};

} // namespace platform
