#pragma once

#include "ImageLayout.h"
#include "Result.h"

#include <memory>
#include <string>

// UltraISO's compressed images (.isz): the image in chunks of a size the
// header gives, each stored as zeros, as it is, or compressed by zlib or
// bzip2, listed in a table of their stored lengths. A read decodes the chunks
// it reaches (the last few are kept, for readers that go on where they
// stopped).
namespace disc::image {

// The image the .isz file open as `fd` (`fileBytes` long) holds. Errors name
// `path`, with Found::IszPassword for an encrypted one and Found::Isz for one
// split into parts or damaged.
Result<std::shared_ptr<const ImageBytes>> openIsz(
    int fd, uint64_t fileBytes, const std::string& path);

} // namespace disc::image
