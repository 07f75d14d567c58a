/*
 * Runs archive::openFullTextIndex on a worker thread and answers on the main thread: progress is
 * posted to qApp, and the watcher's finished signal carries the result. The destructor sets the
 * stop flag shared with the worker.
 */
#include "FullTextOpening.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

FullTextOpening::FullTextOpening(const disc::Disc& disc, QObject* parent)
    : QObject(parent)
    , m_watcher(new QFutureWatcher<Opened>(this))
{
    const QPointer<FullTextOpening> self(this);
    // Called on the worker. Posted progress is dropped once this object is gone or has finished,
    // and returning false asks the build to stop.
    auto progress = [self, stop = m_stop](size_t done, size_t total) {
        QMetaObject::invokeMethod(qApp, [self, done, total] {
            if (self && !self->m_finished)
                emit self->progress(done, total);
        });
        return !stop->load();
    };
    connect(m_watcher, &QFutureWatcherBase::finished, this, [this] {
        m_finished = true;
        emit finished(m_watcher->result());
    });
    m_watcher->setFuture(QtConcurrent::run([disc, progress] { return archive::openFullTextIndex(disc, true, progress); }));
}

FullTextOpening::~FullTextOpening()
{
    m_stop->store(true);
}
