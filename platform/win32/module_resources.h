// The running program's own Windows resources, for the resource lookup of platform/resources.h.
#pragma once

#include "platform/resources.h"

namespace vellica::win32 {

// Looks up the resource `name` of the string type `type` (such as u"BINARYDATA") in the
// executable with FindResourceW, which compares names and types without regard to case.
// Returns true and fills `out` with the resource's bytes, which live as long as the process;
// false, with `out` untouched, when there is none. Any thread may call it.
bool findModuleResource(const char16_t* name, const char16_t* type, ResourceData& out);

}  // namespace vellica::win32
