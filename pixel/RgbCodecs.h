// pixel/RgbCodecs.h
// The codec of the packed RGB and alpha-only formats. They differ only in the layout of the
// stored unit, so one class instantiated with each format's row serves them all: two calls into
// the shared packed row loops of CodecRows.h.
#pragma once

#include "pixel/CodecRows.h"

template <const FormatLayout& L>
using PackedCodec = FixedCodec<DecodePackedRow<L>, EncodePackedRow<L>>;
