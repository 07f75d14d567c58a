#pragma once

#include "ImageLayout.h"
#include "Result.h"

#include <memory>
#include <string>

// Images encoded by ECM (Error Code Modeler): a raw .bin whose sectors are
// stored without what can be computed again (sync, mode, EDC, ECC). One scan
// of the file builds an index of its records; a read then takes the stored
// bytes from the file and puts back what was left out, only where it is
// asked for (the user data of a sector is stored as it is).
namespace disc::image {

// The raw image the .ecm file open as `fd` (`fileBytes` long) encodes.
// Errors name `path`, with Found::Ecm: not an ECM file, or a damaged one.
Result<std::shared_ptr<const ImageBytes>> openEcm(
    int fd, uint64_t fileBytes, const std::string& path);

} // namespace disc::image
