// The application's "will resign active" notice for the HTTP queues: the
// application delegate posts it on the main thread before the program leaves the
// foreground, and every live net::HttpTaskQueue closes its idle sessions.
#pragma once

namespace net {

void notifyApplicationWillResignActive();

}  // namespace net
