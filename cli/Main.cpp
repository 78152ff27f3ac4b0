// cli/Main.cpp
// tessary: the command-line converter. Parses the command line, expands folders into their image
// files, plans one output per job, checks that the output folder can be written before any work
// starts, and hands the jobs to the batch.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli/Batch.h"
#include "cli/CommandLine.h"
#include "cli/DeviceProfiles.h"
#include "cli/Info.h"
#include "gfx/soft/SoftRuntime.h"

namespace fs = std::filesystem;

namespace {

constexpr int STATUS_FAILED = 1;
constexpr int STATUS_USAGE = 2;

int UsageError(const std::string& message) {
    std::fprintf(stderr, "tessary: %s\nTry 'tessary --help'.\n", message.c_str());
    return STATUS_USAGE;
}

bool IsImageName(const fs::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    static const std::set<std::string> known = {".bmp", ".dib", ".dds", ".jpg", ".jpeg",
                                                ".png", ".ppm", ".pgm", ".pnm", ".tga"};
    return known.count(ext) != 0;
}

// Folders become their image files, sorted by name; files stay as they are.
std::vector<std::string> ExpandInputs(const std::vector<std::string>& inputs, bool* sawFolder) {
    std::vector<std::string> out;
    for (const std::string& input : inputs) {
        std::error_code ec;
        if (!fs::is_directory(input, ec)) {
            out.push_back(input);
            continue;
        }
        *sawFolder = true;
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(input, ec)) {
            if (entry.is_regular_file(ec) && IsImageName(entry.path())) {
                found.push_back(entry.path().string());
            }
        }
        std::sort(found.begin(), found.end());
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

// The reason an output folder cannot take files, or empty when it can; a missing folder is made.
std::string CheckOutputFolder(const fs::path& folder) {
    std::error_code ec;
    if (!fs::exists(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) return "cannot create " + folder.string() + ": " + ec.message();
    }
    if (!fs::is_directory(folder, ec)) return folder.string() + " is not a folder";
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        return "cannot write to " + folder.string() + ": " + std::strerror(errno);
    }
    return "";
}

int RunConvert(const CommandLine& command) {
    DeviceProfile profile;
    std::string error;
    if (!LoadDeviceProfile(command.device, &profile, &error)) return UsageError(error);

    bool sawFolder = false;
    const std::vector<std::string> inputs = ExpandInputs(command.inputs, &sawFolder);
    if (inputs.empty()) return UsageError("no image files in the inputs");
    const std::string extension = command.exportLevel ? ".png" : ".dds";

    std::vector<ConvertJob> jobs;
    if (command.options.cube) {
        if (inputs.size() != 6) return UsageError("--cube needs six image files");
        if (command.output.empty()) return UsageError("--cube needs -o FILE");
        jobs.push_back(ConvertJob{inputs, command.output, command.exportLevel});
    } else {
        for (const std::string& input : inputs)
            jobs.push_back(ConvertJob{{input}, "", command.exportLevel});
    }

    // One output file, named by -o, or a folder of them (-o, else each input's own folder).
    std::error_code ec;
    const bool single = jobs.size() == 1 && !sawFolder;
    const bool outputIsFolder =
        !command.output.empty() &&
        (fs::is_directory(command.output, ec) || command.output.back() == '/' || !single);
    if (!command.options.cube) {
        for (ConvertJob& job : jobs) {
            const fs::path in(job.inputs[0]);
            if (single && !command.output.empty() && !outputIsFolder) {
                job.output = command.output;
            } else {
                const fs::path folder =
                    outputIsFolder ? fs::path(command.output) : in.parent_path();
                job.output = (folder / in.stem()).string() + extension;
            }
        }
    }
    std::set<fs::path> folders;
    for (const ConvertJob& job : jobs) {
        const fs::path parent = fs::path(job.output).parent_path();
        folders.insert(parent.empty() ? fs::path(".") : parent);
    }
    for (const fs::path& folder : folders) {
        const std::string reason = CheckOutputFolder(folder);
        if (!reason.empty()) {
            std::fprintf(stderr, "tessary: %s\n", reason.c_str());
            return STATUS_FAILED;
        }
    }
    // Two inputs may not write one output, nor an output replace its own input.
    std::map<std::string, std::string> owners;
    std::vector<ConvertJob> runnable;
    size_t refused = 0;
    for (const ConvertJob& job : jobs) {
        const std::string key = fs::weakly_canonical(job.output, ec).string();
        std::string clash;
        if (owners.count(key))
            clash = "output " + job.output + " is also written for " + owners[key];
        for (const std::string& in : job.inputs) {
            if (fs::weakly_canonical(in, ec).string() == key)
                clash = "output would replace the input";
        }
        if (!clash.empty()) {
            std::fprintf(stderr, "tessary: %s: %s\n", job.inputs[0].c_str(), clash.c_str());
            ++refused;
            continue;
        }
        owners[key] = job.inputs[0];
        runnable.push_back(job);
    }

    // Locks are checked for misuse only in tests; a converter pays for what a runtime would.
    soft::EnableLockChecks(false);
    BatchSettings settings;
    settings.workers =
        command.jobs ? command.jobs : std::max(1u, std::thread::hardware_concurrency());
    settings.quiet = command.quiet;
    settings.progress = isatty(STDERR_FILENO) && runnable.size() > 1;
    const size_t failed =
        runnable.empty() ? 0 : RunBatch(runnable, command.options, profile, settings);
    return failed + refused > 0 ? STATUS_FAILED : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Images and textures of one job are freed before the next job asks for as much again:
    // keeping the memory in the heap rather than returning it to the system spares every job
    // the page faults of fresh memory (never trimmed: a batch of large files on many workers
    // holds more than any fixed threshold). The workers share the one heap those settings
    // govern: the heaps of further arenas are at most 64 MB, so a picture of 16 megapixels
    // would be mapped afresh for every file and unmapped again, and each map, unmap and fault
    // of fresh memory contends with the other threads of the process.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, -1);
    mallopt(M_ARENA_MAX, 1);
    const std::vector<std::string> args(argv + 1, argv + argc);
    CommandLine command;
    std::string error;
    if (!ParseCommandLine(args, &command, &error)) return UsageError(error);
    switch (command.kind) {
        case CommandKind::Help:
            std::fputs(UsageText().c_str(), stdout);
            return 0;
        case CommandKind::Info:
            return PrintImageInfo(command.inputs, command.json) > 0 ? STATUS_FAILED : 0;
        case CommandKind::Convert:
            return RunConvert(command);
    }
    return 0;
}
