/*
 * Keeps unowned pointers to the followers, without nulls or duplicates, and calls them
 * synchronously when a run starts or stops.
 */
#include "run_channel.h"

#include <algorithm>

namespace rsn {

void RunChannel::Subscribe(RunFollower* follower) {
    if (follower != nullptr && !Subscribed(follower)) {
        followers_.push_back(follower);
    }
}

void RunChannel::Unsubscribe(RunFollower* follower) {
    std::erase(followers_, follower);
}

bool RunChannel::Subscribed(const RunFollower* follower) const {
    return std::find(followers_.begin(), followers_.end(), follower) != followers_.end();
}

void RunChannel::PublishStart(float I, float v, float u) const {
    // A follower must not subscribe or unsubscribe during such a call, as changing the vector
    // invalidates this loop.
    for (RunFollower* follower : followers_) {
        follower->RunStarted(I, v, u);
    }
}

void RunChannel::PublishStop(uint64_t steps) const {
    for (RunFollower* follower : followers_) {
        follower->RunStopped(steps);
    }
}

} // namespace rsn
