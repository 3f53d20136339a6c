// The parts of the codec interface that only read or free a decoded image, the same everywhere.
#include "platform/codecs/codec_image.h"

namespace vellica {

std::int32_t codecWidth(const CodecImage* image) { return image != nullptr ? image->width : 0; }

std::int32_t codecHeight(const CodecImage* image) { return image != nullptr ? image->height : 0; }

const std::uint32_t* codecLockPixels(CodecImage* image) {
    if (image == nullptr || image->locked) return nullptr;
    image->locked = true;
    return image->pixels.get();
}

void codecUnlockPixels(CodecImage* image) {
    if (image != nullptr) image->locked = false;
}

void codecClose(CodecImage* image) { delete image; }

}  // namespace vellica
