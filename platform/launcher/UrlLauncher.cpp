// Opening URLs through the desktop opener, started without a shell.
#include <launcher/UrlLauncher.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include <lang/Log.h>

extern char** environ;

namespace platform {
namespace {

const char* const TAG = "UrlLauncher";

struct State {
    std::set<std::string> openable;
    UrlLauncher::Recorder* recorder = nullptr;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

bool UrlLauncher::isAcceptable(const std::string& url) {
    if (url.empty() || url[0] == '-') return false;
    for (unsigned char c : url) {
        if (c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

bool UrlLauncher::openURL(const std::string& url) {
    if (!isAcceptable(url)) {
        lang::log::log(TAG, __FILE__, "openURL", __LINE__, lang::log::WARNING, "Refusing to open URL \"%s\"",
                       url.c_str());
        return false;
    }
    State& s = state();
    if (s.recorder) {
        s.recorder->opened.push_back(url);
        return s.recorder->answer;
    }
    std::string opener = OPENER;
    std::string argument = url;
    char* argv[] = {&opener[0], &argument[0], nullptr};
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, OPENER, nullptr, nullptr, argv, environ);
    if (rc != 0) {
        lang::log::log(TAG, __FILE__, "openURL", __LINE__, lang::log::ERROR, "Cannot start %s: %s", OPENER,
                       std::strerror(rc));
        return false;
    }
    // The opener hands the URL on and exits; reap it without blocking the caller.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

bool UrlLauncher::canOpenURL(const std::string& url) { return state().openable.count(url) != 0; }

void UrlLauncher::addOpenableURL(const std::string& url) { state().openable.insert(url); }

void UrlLauncher::clearOpenableURLs() { state().openable.clear(); }

void UrlLauncher::setRecorder(Recorder* recorder) { state().recorder = recorder; }

}  // namespace platform
