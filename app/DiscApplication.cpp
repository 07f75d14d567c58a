#include "DiscApplication.h"

#include "platform/DiscError.h"
#include "platform/MessageBoxes.h"

#include <QWidget>

DiscApplication::DiscApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

void DiscApplication::showError(const QString& text)
{
    platform::MessageBoxes::current().show(QApplication::activeWindow(), text,
                                           QApplication::applicationDisplayName(),
                                           platform::BoxIcon::Error, platform::BoxButtons::Ok);
}

bool DiscApplication::guarded(const std::function<void()>& code)
{
    try {
        code();
        return true;
    } catch (const platform::DiscError& e) {
        showError(e.text());
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    } catch (...) {
        showError(QStringLiteral("Unknown error"));
    }
    return false;
}

bool DiscApplication::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
