// platform/Resources.cpp
// Finding, sizing and locking a module's bitmap resources. Names compare without regard to ASCII
// case, "#123" names identifier 123, and a type other than the one asked for is never found. The
// handles are records of the module's table, checked against it before use.
#include "platform/Resources.h"

#include "platform/Files.h"
#include "platform/ResourceTable.h"
#include "platform/Text.h"

namespace {

constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr uint32_t MAX_NAME_BYTES = 256;

// A name or type as the caller gave it: an identifier, or a string.
struct ResourceKey {
    bool isId;
    WORD id;
    const char* text;  // UTF-8; set when isId is false
};

// "#" and decimal digits up to 65535 name an identifier, as MAKEINTRESOURCE would.
bool ParseIdName(const char* text, WORD* id) {
    if (text[0] != '#' || text[1] == 0) return false;
    uint32_t value = 0;
    for (const char* p = text + 1; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + uint32_t(*p - '0');
        if (value > 0xFFFF) return false;
    }
    *id = WORD(value);
    return true;
}

ResourceKey KeyFrom(const char* name) {
    if (IS_INTRESOURCE(name)) return {true, WORD(uintptr_t(name)), nullptr};
    WORD id;
    if (ParseIdName(name, &id)) return {true, id, nullptr};
    return {false, 0, name};
}

bool TypeMatches(const ResourceKey& type, const ResourceRecord& record) {
    return type.isId && type.id == record.type;  // every table entry has an integer type
}

bool NameMatches(const ResourceKey& name, const ResourceRecord& record) {
    if (name.isId) return !record.name && record.id == name.id;
    return record.name && EqualNoCase(record.name, name.text);
}

const ModuleRecord* ModuleOrRunning(HMODULE module) {
    return module ? module : ModuleResourceTable();
}

bool BelongsTo(const ModuleRecord* module, HRSRC resource) {
    for (DWORD i = 0; i < module->count; ++i) {
        if (&module->resources[i] == resource) return true;
    }
    return false;
}

HRSRC Find(HMODULE module, const ResourceKey& name, const ResourceKey& type) {
    const ModuleRecord* table = ModuleOrRunning(module);
    if (table->count == 0) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);  // the module has no resources at all
        return nullptr;
    }
    bool typeSeen = false;
    for (DWORD i = 0; i < table->count; ++i) {
        const ResourceRecord& record = table->resources[i];
        if (!TypeMatches(type, record)) continue;
        typeSeen = true;
        if (NameMatches(name, record)) return &record;
    }
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

}  // namespace

HMODULE GetModuleHandleA(LPCSTR name) {
    if (!name) return ModuleResourceTable();
    SetLastError(ERROR_MOD_NOT_FOUND);  // the running module is the only one loaded
    return nullptr;
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    if (!name || !type) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return Find(module, KeyFrom(name), KeyFrom(type));
}

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    if (!name || !type) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // String names and types are compared in UTF-8; one too long for any table entry, or not
    // valid UTF-16, names nothing.
    char nameText[MAX_NAME_BYTES];
    char typeText[MAX_NAME_BYTES];
    const char* narrowName = reinterpret_cast<const char*>(name);
    const char* narrowType = reinterpret_cast<const char*>(type);
    if (!IS_INTRESOURCE(name)) {
        if (Utf16ToUtf8(name, -1, nameText, sizeof nameText, false) < 0) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        narrowName = nameText;
    }
    if (!IS_INTRESOURCE(type)) {
        if (Utf16ToUtf8(type, -1, typeText, sizeof typeText, false) < 0) {
            SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
            return nullptr;
        }
        narrowType = typeText;
    }
    return Find(module, KeyFrom(narrowName), KeyFrom(narrowType));
}

DWORD SizeofResource(HMODULE module, HRSRC resource) {
    if (!resource || !BelongsTo(ModuleOrRunning(module), resource)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return resource->size;
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
    if (!resource || !BelongsTo(ModuleOrRunning(module), resource)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return resource;  // the bytes are part of the module; loading them is finding them
}

const void* LockResource(HGLOBAL resource) {
    if (!resource) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return resource->data;
}
