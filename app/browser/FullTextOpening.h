#pragma once

#include "archive/FullText.h"
#include "disc/Disc.h"

#include <QObject>

#include <atomic>
#include <memory>

template<typename T>
class QFutureWatcher;

// Opens a disc's full-text index in the background: the one shipped on the
// disc or kept in the cache, else one built now (a minute for five full
// years), saying how far the build has got. Destroyed before it is done, it
// stops the build, which then leaves nothing behind.
class FullTextOpening : public QObject {
    Q_OBJECT
public:
    using Opened = disc::Result<std::shared_ptr<archive::FullTextIndex>>;

    FullTextOpening(const disc::Disc& disc, QObject* parent = nullptr);
    ~FullTextOpening() override;

signals:
    // The pages indexed so far, of all; not after finished().
    void progress(size_t done, size_t total);
    void finished(const FullTextOpening::Opened& opened);

private:
    QFutureWatcher<Opened>* m_watcher = nullptr;
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);
    bool m_finished = false;
};
