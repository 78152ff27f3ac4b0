// cli/WorkSharing.h
// Work of one job cut into pieces that idle workers may take: the worker that owns the job runs
// its pieces too and returns when all are done, so a large file at the end of a batch is not
// left to one worker while the others wait. Pieces must not depend on who runs them or in what
// order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>

class WorkSharing {
public:
    explicit WorkSharing(unsigned owners) : owners_(owners) {}

    // Runs piece(0) to piece(count - 1), on this thread and on any helping one; returns when
    // every piece has run.
    void Run(size_t count, const std::function<void(size_t)>& piece);

    // Called by an owner with no job left: takes pieces of the others' jobs until every owner
    // has stopped.
    void Help();

private:
    struct Post {
        const std::function<void(size_t)>* piece;
        size_t count;
        size_t next = 0;  // the first piece not taken yet
        size_t done = 0;
    };

    // Takes one piece of post under the lock and runs it without; returns with the lock held.
    void RunOne(Post* post, std::unique_lock<std::mutex>* hold);

    std::mutex lock_;
    std::condition_variable changed_;
    std::list<Post> posts_;  // posts with pieces, in the order they came
    unsigned owners_;        // workers that may still post
};
