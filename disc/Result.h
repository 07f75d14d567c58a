#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace disc {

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

// What a file that is no disc the readers take was found to be, so that a
// message can name it and say what to do (the program words each its own way).
enum class Found {
    Nothing, // nothing known: the message says what is wrong
    UdfDisc, // an image with only a UDF file system (a DVD's)
    Chd, // MAME's compressed disc image
    Ecm, // an ECM-encoded raw image that could not be read
    Isz, // UltraISO's compressed image, in a form not read
    IszPassword, // UltraISO's compressed image, with a password
    BlindWrite, // a B5T/B6T sheet whose data file is not beside it
    Rar, // a RAR archive whose disc image could not be unpacked
    Daa, // PowerISO's compressed image
    AudioDisc, // a CD of audio tracks alone
    Cdi, // a DiscJuggler image whose data track is not its first
};

// A reader's failure. Its text is kept in parts, each in its own encoding, so
// that every caller shows it the same way:
//   message  UTF-8 text for people. Where it names the file it concerns it
//            holds "%1", and where it quotes text read from the disc, "%2";
//            nothing else of the file system or the disc is written into it.
//   path     the file "%1" stands for, as the file system names it: bytes,
//            decoded for display as file names are (may be empty).
//   quoted   the disc's text "%2" stands for: code page 936 bytes, as the
//            disc holds them (usually empty).
// The program shows one through platform::errorText; text() is for places
// where bytes pass as they are (a terminal, a log, a test).
struct Error {
    ErrorKind kind = ErrorKind::Malformed;
    std::string message;
    std::string path;
    std::string quoted;
    Found found = Found::Nothing;

    // The message with the path's and the quoted text's bytes in place of
    // "%1" and "%2" (see fill).
    std::string text() const
    {
        std::string out;
        out.reserve(message.size() + path.size() + quoted.size());
        fill([&](std::string_view part) { out += part; }, [&] { out += path; }, [&] { out += quoted; });
        return out;
    }

    // The one place where "%1" and "%2" are filled in, for every way an error
    // is shown: calls `text` with each run of the message's own text, and
    // `putPath` and `putQuoted` where "%1" and "%2" stand, in order. One pass:
    // what is put in is not looked at again.
    template<typename Text, typename PutPath, typename PutQuoted>
    void fill(Text&& text, PutPath&& putPath, PutQuoted&& putQuoted) const
    {
        const std::string_view all(message);
        size_t from = 0;
        for (size_t i = 0; i + 1 < all.size(); ++i) {
            if (all[i] != '%' || (all[i + 1] != '1' && all[i + 1] != '2'))
                continue;
            text(all.substr(from, i - from));
            if (all[i + 1] == '1')
                putPath();
            else
                putQuoted();
            from = i + 2;
            ++i;
        }
        text(all.substr(from));
    }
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
    // `message` as Error describes it: "%1" where `path` goes.
    static Result failure(std::string message, ErrorKind kind = ErrorKind::Malformed, std::string path = {})
    {
        return Result(Error { kind, std::move(message), std::move(path) });
    }

    bool ok() const { return m_v.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(m_v); }
    const T& value() const { return std::get<0>(m_v); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    // The error's text with its path as bytes (see Error::text).
    std::string error() const { return std::get<1>(m_v).text(); }
    ErrorKind errorKind() const { return std::get<1>(m_v).kind; }
    const Error& failureDetails() const { return std::get<1>(m_v); }

private:
    std::variant<T, Error> m_v;
};

} // namespace disc
