#pragma once

#include <QString>

#include <stdexcept>

namespace platform {

// An error that no screen handles: it leaves the event handler that caused it
// and the application's general error handler shows its text.
class DiscError : public std::runtime_error {
public:
    explicit DiscError(const QString& text)
        : std::runtime_error(text.toStdString())
    {
    }
    QString text() const { return QString::fromStdString(what()); }
};

} // namespace platform
