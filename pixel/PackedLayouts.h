// pixel/PackedLayouts.h
// The packed formats' layouts for the pixel and surface kernels: the rows of layout/, under the
// names the packed row loops use (PackedLayout, Field).
#pragma once

#include "pixel/CodecRows.h"
