#pragma once

#include <string>
#include <utility>
#include <variant>

namespace gfx {

// What kind of failure a reader met, for callers that act on it; the message
// says it to people.
enum class ErrorKind {
    Missing,    // there is no such file
    Unreadable, // it exists but cannot be opened or read (a folder, a loop, a pipe, an I/O error)
    TooLarge,   // it is beyond the bound named for such files
    Malformed,  // its contents are not what the reader expects
    BadValue,   // a single value in it is not valid (the reader may have kept what came before)
    OutsideDisc, // the disc named it, but it lies outside the disc (absolute, "..", a link): never opened
};

struct Error {
    ErrorKind kind = ErrorKind::Malformed;
    std::string message;
    std::string path; // the file it concerns, as the file system names it (may be empty)
};

// A value, or the error that kept the reader from producing it. Every
// reader without Qt reports through this one type.
template<typename T>
class Result {
public:
    Result(T value)
        : m_v(std::move(value))
    {
    }
    Result(Error e)
        : m_v(std::move(e))
    {
    }
    static Result failure(std::string message, ErrorKind kind = ErrorKind::Malformed)
    {
        return Result(Error { kind, std::move(message) });
    }

    bool ok() const { return m_v.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(m_v); }
    const T& value() const { return std::get<0>(m_v); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const std::string& error() const { return std::get<1>(m_v).message; }
    ErrorKind errorKind() const { return std::get<1>(m_v).kind; }
    const Error& failureDetails() const { return std::get<1>(m_v); }

private:
    std::variant<T, Error> m_v;
};

} // namespace gfx
