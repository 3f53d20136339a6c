// Lookup of the executable's own resources (FindResourceW, LoadResource, LockResource).
#include "platform/win32/module_resources.h"

#include <windows.h>

namespace vellica::win32 {

bool findModuleResource(const char16_t* name, const char16_t* type, ResourceData& out) {
    if (name == nullptr || type == nullptr || name[0] == 0 || type[0] == 0) return false;
    // The module of the executable, not of a DLL the code might one day live in: the
    // resources are the program's.
    static const HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, reinterpret_cast<const wchar_t*>(name),
                                reinterpret_cast<const wchar_t*>(type));
    if (found == nullptr) return false;
    // A loaded resource of an image mapped in memory is never freed: the bytes stay valid.
    HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr) return false;
    out.bytes = static_cast<const unsigned char*>(bytes);
    out.size = SizeofResource(module, found);
    return true;
}

}  // namespace vellica::win32
