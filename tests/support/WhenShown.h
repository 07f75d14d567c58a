#pragma once

#include "app/TScreen.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

// Runs `check` once the next screen has been shown, from inside the loop
// that runs it, then closes whatever modal screen is still up, so that a
// wrong screen fails the test instead of waiting for ever. It watches for as
// long as the object whenShown() gives lives.
class WhenShown : public QObject {
public:
    explicit WhenShown(std::function<void()> check)
        : m_check(std::move(check))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<TScreen*>(watched)) {
            qApp->removeEventFilter(this);
            // The screen's own show (its FormShow) runs after this filter.
            QMetaObject::invokeMethod(
                this,
                [this, screen = QPointer<QWidget>(static_cast<QWidget*>(watched))] {
                    m_check();
                    if (screen)
                        screen->close();
                    if (QWidget* modal = QApplication::activeModalWidget())
                        modal->close();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_check;
};

[[nodiscard]] inline std::unique_ptr<WhenShown> whenShown(std::function<void()> check)
{
    return std::make_unique<WhenShown>(std::move(check));
}
