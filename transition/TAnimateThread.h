#pragma once

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <semaphore>
#include <thread>

class QSocketNotifier;
class TCustomTransitionView;
enum TThreadPriority : uint8_t;

// Paces the frames of one transition on a thread of its own. Each step is
// handed to the GUI thread through an event counter that the GUI thread's
// event loop watches, and waited for; every wait is short and watches for a
// stop request, so the control can stop the worker at any moment without a
// deadlock. Nothing the worker hands over is allocated on its side.
class TAnimateThread : public QObject {
    Q_OBJECT
public:
    // Created on the GUI thread; starts running at once.
    TAnimateThread(TCustomTransitionView* view, quint64 generation, TThreadPriority priority);
    ~TAnimateThread() override;

    quint64 generation() const { return m_generation; }
    // Asks the worker to end and waits until it has.
    void stopAndWait();

private:
    void run();
    bool stopping() const { return m_stop.load(); }
    void sleepFor(uint32_t ms);
    void wakeGui();
    void onGuiWake();

    TCustomTransitionView* m_view;
    quint64 m_generation;
    int m_eventFd = -1;
    QSocketNotifier* m_notifier = nullptr;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_stepRequested { false };
    std::atomic<bool> m_finishedPosted { false };
    std::binary_semaphore m_stepped { 0 };
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
};
