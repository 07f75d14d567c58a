#include "Disc.h"

namespace disc {

Result<Disc> Disc::openImage(std::string_view file)
{
    return Error { ErrorKind::Malformed, "%1 is not a disc folder or a disc image", std::string(file) };
}

} // namespace disc
