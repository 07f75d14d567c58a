#pragma once

#include <QObject>
#include <QString>

#include <memory>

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
    void setFileName(const QString& path) { m_fileName = path; }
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
    std::unique_ptr<MusicBackend> m_player;
    QString m_fileName;
    bool m_open = false;
    bool m_enabled = true;
    bool m_muted = false;
};

} // namespace platform
