// The process-wide configuration block.
#include "host/config.h"

namespace vellica {

HostConfig hostConfig;

}  // namespace vellica
