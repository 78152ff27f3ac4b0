// platform/DefaultResources.cpp
// The empty resource table of a module built without resources. It is a weak definition: the
// generated table of a module with resources overrides it at link time. It sits alone in this
// file so that no caller can see, and inline, the default.
#include "platform/ResourceTable.h"

namespace {

const ModuleRecord EMPTY_MODULE = {nullptr, 0};

}  // namespace

__attribute__((weak)) const ModuleRecord* ModuleResourceTable() {
    return &EMPTY_MODULE;
}
