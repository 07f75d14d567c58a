#include "TAnimateThread.h"

#include "Stepping.h"
#include "TCustomTransitionView.h"

#include <QPointer>

#include <chrono>

namespace {

// The millisecond tick count: monotonic, wrapping like a 32-bit counter.
uint32_t tickCount()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

TAnimateThread::TAnimateThread(TCustomTransitionView* view, quint64 generation)
    : m_view(view)
    , m_generation(generation)
{
}

TAnimateThread::~TAnimateThread()
{
    stop();
    wait();
}

void TAnimateThread::stepDone()
{
    m_stepped.release();
}

void TAnimateThread::stop()
{
    requestInterruption();
    std::lock_guard lock(m_mutex);
    m_wake.notify_all();
}

bool TAnimateThread::stopping()
{
    return isInterruptionRequested();
}

void TAnimateThread::sleepFor(uint32_t ms)
{
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping(); });
}

void TAnimateThread::run()
{
    QPointer<TAnimateThread> self(this);
    TCustomTransitionView* view = m_view;
    const quint64 generation = m_generation;
    while (!stopping() && !view->Manual()) {
        const uint32_t t0 = tickCount();
        // Hand the step to the GUI thread and wait for it, watching for a stop
        // request all the while: the GUI thread may be the one that waits for us.
        QMetaObject::invokeMethod(
            view,
            [view, self, generation] {
                view->StepFrame(generation);
                if (self)
                    self->stepDone();
            },
            Qt::QueuedConnection);
        while (!m_stepped.try_acquire_for(std::chrono::milliseconds(5)))
            if (stopping())
                return;
        const uint32_t elapsed = tickCount() - t0;
        if (transition::transitionFinished(view->Progress(), view->Reverse()))
            break; // no sleep after the last frame
        const uint16_t delay = view->Delay();
        if (elapsed < delay)
            sleepFor(delay - elapsed);
    }
    if (stopping())
        return;
    QMetaObject::invokeMethod(
        view, [view, generation] { view->AnimationFinished(generation); }, Qt::QueuedConnection);
}
