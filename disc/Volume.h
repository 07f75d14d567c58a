#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How Windows names a CD's volume: the label and the serial number that
// GetVolumeInformation reports, which some programs of a disc check to know
// that their CD is in the drive.
namespace disc {

struct VolumeName {
    std::string label; // UTF-8
    uint32_t serial = 0;
};

// From the 2048 bytes of the ISO 9660 volume descriptor in use (the Joliet
// one where the disc has it, else the primary one); nothing when the bytes
// are no such descriptor. The label is the volume identifier without its
// trailing blanks (UCS-2 for Joliet). The serial is four sums of the
// descriptor's bytes, byte i added to sum i % 4, the first sum the highest
// byte: the number Windows gives a CD's volume, and Wine as well when it
// reads a disc itself.
std::optional<VolumeName> volumeNameOf(std::string_view descriptor);

// Of a descriptor read from sector 16 on, whether it ends the list and
// whether it is the one to use (a Joliet one wins over the primary one).
enum class DescriptorKind { None, Terminator, Primary, Joliet, Other };
DescriptorKind descriptorKind(std::string_view descriptor);

// The volume descriptor in use of a CD mounted at exactly `folder`, read from
// its device when this user may read it (a CD drive usually belongs to the
// group "cdrom"); nothing for any other folder.
std::optional<std::string> mountedVolumeDescriptor(const std::string& folder);

} // namespace disc
