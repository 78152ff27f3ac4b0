// cli/Batch.cpp
// Workers pull job numbers from one atomic counter; standard output and error are written under
// one lock, so lines never mix. The progress line is redrawn at most five times a second.
#include "cli/Batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Shared {
    const std::vector<ConvertJob>* jobs;
    const ConvertOptions* options;
    const DeviceProfile* profile;
    BatchSettings settings;
    std::atomic<size_t> next{0};
    std::atomic<size_t> done{0};
    std::atomic<uint64_t> bytesDone{0};
    std::mutex lock;  // guards the streams, failures and the progress line
    std::condition_variable finished;
    std::vector<std::string> failures;  // "input: reason", in the order they happened
    std::vector<uint64_t> inputBytes;   // per job
    std::vector<size_t> order;          // jobs by input size, largest first
    bool progressShown = false;
    WorkSharing* sharing = nullptr;  // null with one worker
};

uint64_t InputBytes(const ConvertJob& job) {
    uint64_t total = 0;
    for (const std::string& input : job.inputs) {
        if (std::FILE* f = std::fopen(input.c_str(), "rb")) {
            if (std::fseek(f, 0, SEEK_END) == 0) {
                const long n = std::ftell(f);
                if (n > 0) total += uint64_t(n);
            }
            std::fclose(f);
        }
    }
    return total;
}

// Clears the progress line, so that a message can take its place. Holds shared.lock.
void ClearProgress(Shared* shared) {
    if (!shared->progressShown) return;
    std::fputs("\r\033[K", stderr);
    shared->progressShown = false;
}

void DrawProgress(Shared* shared, Clock::time_point start) {
    const size_t done = shared->done;
    const size_t total = shared->jobs->size();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double megabytes = double(shared->bytesDone) / 1e6;
    const double rate = seconds > 0 ? megabytes / seconds : 0;
    const double left = done > 0 ? seconds / double(done) * double(total - done) : 0;
    std::fprintf(stderr, "\r\033[K%zu/%zu files, %.1f MB/s, %d:%02d left", done, total, rate,
                 int(left) / 60, int(left) % 60);
    std::fflush(stderr);
    shared->progressShown = true;
}

void Work(Shared* shared) {
    Converter converter;
    std::string openError;
    const bool open = converter.Open(*shared->profile, &openError);
    converter.ShareWith(shared->sharing);
    for (;;) {
        const size_t slot = shared->next.fetch_add(1);
        if (slot >= shared->jobs->size()) break;
        const ConvertJob& job = (*shared->jobs)[shared->order[slot]];
        std::string report, error = openError;
        const bool ok = open && converter.Convert(job, *shared->options, &report, &error);
        const uint64_t bytes = shared->inputBytes[shared->order[slot]];
        {
            std::lock_guard<std::mutex> hold(shared->lock);
            ClearProgress(shared);
            if (ok && !shared->settings.quiet) {
                std::printf("%s -> %s: %s\n", job.inputs[0].c_str(), job.output.c_str(),
                            report.c_str());
                std::fflush(stdout);
            } else if (!ok) {
                // The reason names the file when it concerns one; else the input is named.
                const std::string line =
                    error.rfind(job.inputs[0], 0) == 0 ? error : job.inputs[0] + ": " + error;
                std::fprintf(stderr, "tessary: %s\n", line.c_str());
                shared->failures.push_back(line);
            }
        }
        shared->bytesDone += bytes;
        ++shared->done;
        shared->finished.notify_all();
    }
    // No file left to take: the pieces of the files still being converted are.
    if (shared->sharing) shared->sharing->Help();
}

}  // namespace

size_t RunBatch(const std::vector<ConvertJob>& jobs, const ConvertOptions& options,
                const DeviceProfile& profile, const BatchSettings& settings) {
    Shared shared;
    shared.jobs = &jobs;
    shared.options = &options;
    shared.profile = &profile;
    shared.settings = settings;
    // The largest jobs go first, so that no worker is left with a large one at the end while
    // the others wait; each job's output is the same whatever the order.
    for (const ConvertJob& job : jobs) shared.inputBytes.push_back(InputBytes(job));
    for (size_t i = 0; i < jobs.size(); ++i) shared.order.push_back(i);
    std::stable_sort(shared.order.begin(), shared.order.end(), [&](size_t a, size_t b) {
        return shared.inputBytes[a] > shared.inputBytes[b];
    });
    const Clock::time_point start = Clock::now();
    const unsigned workers =
        unsigned(std::min<size_t>(settings.workers ? settings.workers : 1, jobs.size()));
    WorkSharing sharing(workers);
    if (workers > 1) shared.sharing = &sharing;
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < workers; ++i) threads.emplace_back(Work, &shared);
    if (settings.progress) {
        std::unique_lock<std::mutex> hold(shared.lock);
        while (shared.done < jobs.size()) {
            DrawProgress(&shared, start);
            shared.finished.wait_for(hold, std::chrono::milliseconds(200));
        }
        ClearProgress(&shared);
    }
    for (std::thread& t : threads) t.join();

    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const size_t failed = shared.failures.size();
    if (jobs.size() > 1 || failed > 0) {
        std::fprintf(stderr, "%zu converted, %zu failed, in %.2f s\n", jobs.size() - failed, failed,
                     seconds);
        for (const std::string& f : shared.failures)
            std::fprintf(stderr, "  failed: %s\n", f.c_str());
    }
    return failed;
}
