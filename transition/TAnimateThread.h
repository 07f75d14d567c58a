#pragma once

#include <QThread>

#include <condition_variable>
#include <mutex>
#include <semaphore>

class TCustomTransitionView;

// Paces the frames of one transition. Each step is handed to the GUI thread
// and waited for; every wait is short and watches for an interruption, so
// the control can stop the worker at any moment without a deadlock.
class TAnimateThread : public QThread {
    Q_OBJECT
public:
    TAnimateThread(TCustomTransitionView* view, quint64 generation);
    ~TAnimateThread() override;

    quint64 generation() const { return m_generation; }
    // Called on the GUI thread when the posted step has run.
    void stepDone();
    // Asks the worker to end and wakes it wherever it waits.
    void stop();

protected:
    void run() override;

private:
    bool stopping();
    void sleepFor(uint32_t ms);

    TCustomTransitionView* m_view;
    quint64 m_generation;
    std::binary_semaphore m_stepped { 0 };
    std::mutex m_mutex;
    std::condition_variable m_wake;
};
