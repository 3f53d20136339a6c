// Resource lookup over the registered tables, the program's own ones, on Windows the
// executable's own resources, and the framework's built-in ones.
#include "platform/resources.h"

#ifdef _WIN32
#include "platform/win32/module_resources.h"
#endif

namespace vellica {

// The framework's own resources (its bitmap font), generated at build time from assets/.
ResourceTable builtinResources();

namespace {

constexpr std::size_t maxRegisteredTables = 8;

ResourceTable registeredTables[maxRegisteredTables] = {};
std::size_t registeredCount = 0;
// The program's own tables, the latest added first. Constant-initialised, so tables may add
// themselves during static initialisation in any order.
ProgramResources* programTables = nullptr;

// Upper case for the comparison: ASCII and the Latin-1 letters, the part of the system's
// case mapping that resource names written in this project can reach.
char16_t foldCase(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
    if (c == 0xFF) return 0x178;
    return c;
}

bool sameName(const char16_t* a, const char16_t* b) {
    for (;; ++a, ++b) {
        if (foldCase(*a) != foldCase(*b)) return false;
        if (*a == 0) return true;
    }
}

bool findIn(const ResourceTable& table, const char16_t* name, const char16_t* type,
            ResourceData& out) {
    for (std::size_t i = 0; i < table.count; ++i) {
        const ResourceEntry& entry = table.entries[i];
        if (sameName(entry.name, name) && sameName(entry.type, type)) {
            out.bytes = entry.bytes;
            out.size = entry.size;
            return true;
        }
    }
    return false;
}

}  // namespace

bool findResource(const char16_t* name, const char16_t* type, ResourceData& out) {
    if (name == nullptr || type == nullptr || name[0] == 0 || type[0] == 0) return false;
    for (std::size_t i = registeredCount; i > 0; --i) {
        if (findIn(registeredTables[i - 1], name, type, out)) return true;
    }
    for (const ProgramResources* t = programTables; t != nullptr; t = t->next) {
        if (findIn(ResourceTable{t->entries, t->count}, name, type, out)) return true;
    }
#ifdef _WIN32
    // Windows programs carry their assets as resources of the executable.
    if (win32::findModuleResource(name, type, out)) return true;
#endif
    return findIn(builtinResources(), name, type, out);
}

bool addProgramResources(ProgramResources& table) {
    table.next = programTables;
    programTables = &table;
    return true;
}

bool registerResourceTable(const ResourceEntry* entries, std::size_t count) {
    if (entries == nullptr || registeredCount == maxRegisteredTables) return false;
    registeredTables[registeredCount++] = ResourceTable{entries, count};
    return true;
}

void unregisterResourceTable(const ResourceEntry* entries) {
    for (std::size_t i = 0; i < registeredCount; ++i) {
        if (registeredTables[i].entries != entries) continue;
        for (std::size_t j = i + 1; j < registeredCount; ++j) {
            registeredTables[j - 1] = registeredTables[j];
        }
        registeredTables[--registeredCount] = ResourceTable{};
        return;
    }
}

}  // namespace vellica
