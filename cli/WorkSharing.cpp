// cli/WorkSharing.cpp
// One lock over the posts: a piece is a few milliseconds of work, so taking it under the lock
// costs little.
#include "cli/WorkSharing.h"

void WorkSharing::RunOne(Post* post, std::unique_lock<std::mutex>* hold) {
    const size_t index = post->next++;
    // The post outlives the unlocked call: Run erases it only once done reaches count, and this
    // piece is not counted yet.
    hold->unlock();
    (*post->piece)(index);
    hold->lock();
    if (++post->done == post->count) changed_.notify_all();
}

void WorkSharing::Run(size_t count, const std::function<void(size_t)>& piece) {
    if (count == 0) return;
    std::unique_lock<std::mutex> hold(lock_);
    posts_.push_back(Post{&piece, count});
    auto post = std::prev(posts_.end());
    changed_.notify_all();
    while (post->next < post->count) RunOne(&*post, &hold);
    // Every piece is taken by now, but helpers may still be running some.
    changed_.wait(hold, [&] { return post->done == post->count; });
    posts_.erase(post);
}

void WorkSharing::Help() {
    std::unique_lock<std::mutex> hold(lock_);
    // An owner counts itself out here; at 0 no new post is expected, so waiting helpers must wake
    // to see it.
    --owners_;
    changed_.notify_all();
    for (;;) {
        Post* open = nullptr;
        for (Post& post : posts_) {
            if (post.next < post.count) {
                open = &post;
                break;
            }
        }
        if (open) {
            RunOne(open, &hold);
        } else if (owners_ == 0) {
            return;
        } else {
            // Whatever the wake-up's cause, the loop scans posts_ afresh.
            changed_.wait(hold);
        }
    }
}
