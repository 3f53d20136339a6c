// Bitmap resources are a Windows feature: elsewhere there are none to open.
#include "platform/codecs/image_codec.h"

namespace vellica {

CodecImage* codecOpenBitmapResource(const char16_t*, std::uint64_t) {
    return nullptr;
}

}  // namespace vellica
