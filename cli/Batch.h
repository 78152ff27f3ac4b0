// cli/Batch.h
// Many conversions on worker threads, each with a device of its own: jobs are taken largest
// first, a worker left without one helps with the pieces of the others' (WorkSharing), failures
// are reported as they happen while the rest go on, a progress line on a terminal, and a summary
// at the end. Each output depends only on its job, so the bytes written are the same whatever
// the number of workers.
#pragma once

#include <string>
#include <vector>

#include "cli/Conversion.h"
#include "cli/DeviceProfiles.h"

struct BatchSettings {
    unsigned workers = 1;
    bool quiet = false;     // no line per converted job
    bool progress = false;  // a progress line on standard error
};

// Runs every job; returns the number that failed.
size_t RunBatch(const std::vector<ConvertJob>& jobs, const ConvertOptions& options,
                const DeviceProfile& profile, const BatchSettings& settings);
