/*
 * Derives the label and serial that name a disc's volume from its ISO 9660 volume descriptor, and
 * fetches that descriptor for a folder where a CD is mounted. mountedVolumeDescriptor maps the
 * folder to a device through /proc/self/mountinfo and scans descriptors from sector 16, preferring
 * Joliet to primary. descriptorKind classifies each descriptor and also decides what volumeNameOf
 * accepts.
 */
#include "Volume.h"

#include "Limits.h"

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace disc {

namespace {

constexpr size_t DescriptorBytes = 2048;
constexpr size_t IdentifierAt = 40;
constexpr size_t IdentifierBytes = 32;
constexpr size_t EscapesAt = 88;

std::string trimmedRight(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
    return text;
}

// Only 16-bit units reach here, so there is no four-byte form: U+00E9 becomes 0xC3 0xA9.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// A volume identifier of UCS-2 (big-endian) characters, as UTF-8; surrogates
// and control characters stop it.
std::string ucs2Label(const unsigned char* at)
{
    std::string label;
    // At most sixteen characters; a control character or surrogate ends the label even if
    // printable units follow.
    for (size_t i = 0; i + 1 < IdentifierBytes; i += 2) {
        const char16_t c = char16_t(at[i] << 8 | at[i + 1]);
        if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF))
            break;
        appendUtf8(label, c);
    }
    return trimmedRight(label);
}

// A primary identifier is meant to be ASCII capitals and digits; anything
// else is left out rather than passed on as bytes of no known encoding.
std::string asciiLabel(const unsigned char* at)
{
    std::string label;
    for (size_t i = 0; i < IdentifierBytes; ++i)
        if (at[i] >= 0x20 && at[i] < 0x7F)
            label += char(at[i]);
    return trimmedRight(label);
}

// "\040" and the like in /proc/self/mountinfo stand for the byte.
std::string unescaped(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // Only a backslash with three octal digits after it becomes one byte, so \040 gives a
        // space and i skips the digits; any other backslash is copied.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
                out += char(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

std::string realFolder(const std::string& folder)
{
    // If realpath fails the text is used as given; trailing slashes are cut except a lone /, so
    // /mnt/cd/ matches a mount point /mnt/cd.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
    std::string path = real ? std::string(real.get()) : folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

DescriptorKind descriptorKind(std::string_view d)
{
    // The length check comes first so the fixed offsets below stay inside the view. A type-2
    // descriptor counts as Joliet only at version 1 with one of the three accepted escape
    // sequences at offset 88; any other type is Other.
    if (d.size() < DescriptorBytes || std::memcmp(d.data() + 1, "CD001", 5) != 0)
        return DescriptorKind::None;
    const auto* u = reinterpret_cast<const unsigned char*>(d.data());
    if (u[0] == 255)
        return DescriptorKind::Terminator;
    if (u[0] == 1)
        return DescriptorKind::Primary;
    const bool ucs2 = u[EscapesAt] == 0x25 && u[EscapesAt + 1] == 0x2F
        && (u[EscapesAt + 2] == 0x40 || u[EscapesAt + 2] == 0x43 || u[EscapesAt + 2] == 0x45);
    if (u[0] == 2 && u[6] == 1 && ucs2)
        return DescriptorKind::Joliet;
    return DescriptorKind::Other;
}

std::optional<VolumeName> volumeNameOf(std::string_view descriptor)
{
    const DescriptorKind kind = descriptorKind(descriptor);
    if (kind != DescriptorKind::Primary && kind != DescriptorKind::Joliet)
        return std::nullopt;
    const auto* u = reinterpret_cast<const unsigned char*>(descriptor.data());
    VolumeName name;
    name.label = kind == DescriptorKind::Joliet ? ucs2Label(u + IdentifierAt) : asciiLabel(u + IdentifierAt);
    // Eight-bit sums wrap: if byte 0 is 200, byte 4 is 100 and every other byte is zero, sums[0]
    // is 44 and the serial 0x2C000000.
    uint8_t sums[4] = {};
    for (size_t i = 0; i < DescriptorBytes; ++i)
        sums[i % 4] = uint8_t(sums[i % 4] + u[i]);
    name.serial = uint32_t(sums[0]) << 24 | uint32_t(sums[1]) << 16 | uint32_t(sums[2]) << 8 | sums[3];
    return name;
}

std::optional<std::string> mountedVolumeDescriptor(const std::string& folder)
{
    const std::string wanted = realFolder(folder);
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line, device;
    while (std::getline(mounts, line)) {
        // id parent major:minor root mount-point options [optional...] - type source options
        std::istringstream fields(line);
        std::string id, parent, numbers, root, point;
        fields >> id >> parent >> numbers >> root >> point;
        const size_t dash = line.find(" - ");
        // Only mounts of a file system's root at exactly the resolved folder count, so a bind
        // mount of a subfolder is passed over.
        if (dash == std::string::npos || root != "/" || unescaped(point) != wanted)
            continue;
        std::istringstream tail(line.substr(dash + 3));
        std::string type, source;
        tail >> type >> source;
        // Another type mounted later at the folder clears the device, as it hides the CD.
        if (type == "iso9660" || type == "udf")
            device = unescaped(source); // the last mount there is the one seen
        else
            device.clear();
    }
    if (device.rfind("/dev/", 0) != 0)
        return std::nullopt;
    const int fd = ::open(device.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat info { };
    std::optional<std::string> found;
    if (::fstat(fd, &info) == 0 && S_ISBLK(info.st_mode)) {
        // Descriptor i is read at byte (16 + i) * 2048, the first at 32768; a short read, a
        // non-descriptor or the terminator ends the scan, a Joliet one is taken at once, else the
        // first primary one is kept.
        for (int i = 0; i < limits::image::MaxVolumeDescriptors; ++i) {
            std::string d(DescriptorBytes, '\0');
            if (::pread(fd, d.data(), d.size(), off_t(16 + i) * off_t(DescriptorBytes)) != ssize_t(d.size()))
                break;
            const DescriptorKind kind = descriptorKind(d);
            if (kind == DescriptorKind::None || kind == DescriptorKind::Terminator)
                break;
            if (kind == DescriptorKind::Joliet) {
                found = std::move(d);
                break;
            }
            if (kind == DescriptorKind::Primary && !found)
                found = std::move(d);
        }
    }
    ::close(fd);
    return found;
}

} // namespace disc
