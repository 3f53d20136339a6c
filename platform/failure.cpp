// Failure boxes over the backend.
#include "platform/failure.h"

#include "platform/platform.h"

namespace vellica {

void failureBox(const char16_t* text, const char16_t* title, std::uint32_t type) {
    platform().messageBox(text, title, type);
    // The close is requested only after messageBox returns, so the message is shown or recorded
    // before the window is asked to close.
    platform().requestClose();
}

void reportRuntimeError(const char16_t* text) {
    failureBox(text, u"Process Runtime Error", failureIconError);
}

}  // namespace vellica
