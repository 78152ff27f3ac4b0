// platform/ResourceTable.h
// The running module's resource table. The platform library holds an empty default; a module
// built with bitmap resources links a generated definition that takes its place.
#pragma once

#include "platform/Resources.h"

// The table of the module this code is linked into; never null.
const ModuleRecord* ModuleResourceTable();
