#include "TAnimateThread.h"

#include "Stepping.h"
#include "TCustomTransitionView.h"

#include <QSocketNotifier>

#include <chrono>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// The millisecond tick count: monotonic, wrapping like a 32-bit counter.
uint32_t tickCount()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

TAnimateThread::TAnimateThread(TCustomTransitionView* view, quint64 generation, TThreadPriority priority)
    : m_view(view)
    , m_generation(generation)
{
    m_eventFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_notifier = new QSocketNotifier(m_eventFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TAnimateThread::onGuiWake);
    m_thread = std::thread([this] { run(); });
    // Only the idle class differs from normal scheduling for ordinary users.
    if (priority == tpIdle) {
        sched_param param {};
        pthread_setschedparam(m_thread.native_handle(), SCHED_IDLE, &param);
    }
}

TAnimateThread::~TAnimateThread()
{
    stopAndWait();
    delete m_notifier;
    if (m_eventFd >= 0)
        close(m_eventFd);
}

void TAnimateThread::stopAndWait()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_wake.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
}

void TAnimateThread::sleepFor(uint32_t ms)
{
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping(); });
}

void TAnimateThread::wakeGui()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(m_eventFd, &one, sizeof one);
}

// GUI thread: the worker asked for a step, or has ended.
void TAnimateThread::onGuiWake()
{
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = read(m_eventFd, &count, sizeof count);
    if (stopping())
        return; // retired: the control has moved on
    if (m_stepRequested.exchange(false)) {
        struct Done {
            std::binary_semaphore& s;
            ~Done() { s.release(); } // also when the step fails
        } done { m_stepped };
        m_view->StepFrame(m_generation);
    }
    if (m_finishedPosted.exchange(false)) {
        // The termination handler runs outside this notification, since it
        // releases the worker and with it this notifier.
        TCustomTransitionView* view = m_view;
        const quint64 generation = m_generation;
        QMetaObject::invokeMethod(
            view, [view, generation] { view->AnimationFinished(generation); }, Qt::QueuedConnection);
    }
}

void TAnimateThread::run()
{
    TCustomTransitionView* view = m_view;
    while (!stopping() && !view->Manual()) {
        const uint32_t t0 = tickCount();
        // Hand the step to the GUI thread and wait for it, watching for a stop
        // request all the while: the GUI thread may be the one that waits for us.
        m_stepRequested = true;
        wakeGui();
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
    m_finishedPosted = true;
    wakeGui();
}
