// The program's own resources (images, icon) by name and type, over tables compiled into it.
#pragma once

#include <cstddef>

namespace vellica {

// The bytes of one resource. They belong to the table they came from: for the embedded table
// they live as long as the program.
struct ResourceData {
    const unsigned char* bytes = nullptr;
    std::size_t size = 0;
};

// One entry of a resource table: a name such as u"SPRITE01", a type such as u"BINARYDATA",
// and the file's bytes.
struct ResourceEntry {
    const char16_t* name;
    const char16_t* type;
    const unsigned char* bytes;
    std::size_t size;
};

struct ResourceTable {
    const ResourceEntry* entries;
    std::size_t count;
};

// The types vellica_add_assets gives a program's files: images are raw image files of type
// BINARYDATA, .ico files are of type ICON.
inline constexpr char16_t resourceTypeBinaryData[] = u"BINARYDATA";
inline constexpr char16_t resourceTypeIcon[] = u"ICON";

// Looks a resource up by name and type. Names and types compare without regard to case, as
// FindResourceW does (the comparison folds ASCII and Latin-1 letters). Searches the registered
// tables, the latest first, then the program's own tables, then (on Windows) the executable's
// own resources, and last the framework's built-in ones: FONT_EN (BINARYDATA), its bitmap font.
// Returns true and fills `out` when found; returns false and leaves `out` untouched otherwise,
// and for a null or empty name or type.
// Any thread may look up; see registerResourceTable for the one restriction.
bool findResource(const char16_t* name, const char16_t* type, ResourceData& out);

// One of the program's own tables, as vellica_add_assets generates them: each adds itself
// before main runs, and stays for the life of the process.
struct ProgramResources {
    const ResourceEntry* entries;
    std::size_t count;
    ProgramResources* next;  // the lookup's link; the table's author leaves it null
};
// Adds a table to the program's own, searched after the registered ones. Meant for the static
// initialisation of the program's objects (no other thread exists yet); returns true.
bool addProgramResources(ProgramResources& table);

// Adds a table searched before the program's own ones, for tests and for data made at run time. The
// entries must outlive the registration. At most 8 tables are registered at a time; returns false
// when that many already are, or when `entries` is null. Register and unregister while no other
// thread looks resources up (at start-up, or in a test).
bool registerResourceTable(const ResourceEntry* entries, std::size_t count);
// Removes the table registered with these entries; nothing happens if there is none.
void unregisterResourceTable(const ResourceEntry* entries);

}  // namespace vellica
