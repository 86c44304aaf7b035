// Opening URLs through the desktop opener, started without a shell.
#include <launcher/UrlLauncher.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include <lang/Log.h>

// Decides whether a URL may be opened and hands accepted ones to another program. openURL asks
// isAcceptable, which takes the scheme from schemeOf and compares it with three fixed names and
// the registered set. An accepted URL goes to the recorder if one is installed, otherwise to a
// child process that a detached thread waits for. The set and the recorder pointer share one
// static State without a lock, so calls must stay on one thread.
extern char** environ;

namespace platform {
namespace {

const char* const TAG = "UrlLauncher";

struct State {
    std::set<std::string> openable;  // registered schemes, lower case
    UrlLauncher::Recorder* recorder = nullptr;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

std::string UrlLauncher::schemeOf(const std::string& url) {
    // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
    std::string scheme;
    for (unsigned char c : url) {
        if (c == ':') return scheme;
        const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!alpha && (scheme.empty() || !other)) return "";
        scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return "";
}

bool UrlLauncher::isAcceptable(const std::string& url) {
    if (url.empty() || url[0] == '-') return false;
    // As unsigned char, the bytes of UTF-8 letters are 0x80 or more and pass; as signed values
    // they would be negative and count as control characters.
    for (unsigned char c : url) {
        if (c < 0x20 || c == 0x7f) return false;
    }
    const std::string scheme = schemeOf(url);
    if (scheme == "http" || scheme == "https" || scheme == "mailto") return true;
    return !scheme.empty() && state().openable.count(scheme) != 0;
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
    // argv needs writable characters, so the constant texts are copied into local strings that
    // last through the spawn call.
    std::string argument = url;
    char* argv[] = {&opener[0], &argument[0], nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, so the message uses rc and not errno.
    const int rc = ::posix_spawnp(&pid, OPENER, nullptr, nullptr, argv, environ);
    if (rc != 0) {
        lang::log::log(TAG, __FILE__, "openURL", __LINE__, lang::log::ERROR, "Cannot start %s: %s", OPENER,
                       std::strerror(rc));
        return false;
    }
    // The opener hands the URL on and exits; reap it without blocking the caller.
    std::thread([pid] {
        int status = 0;
        // A signal can interrupt the wait, which is then repeated; any other error ends the
        // thread.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    // True means that the opener was started, not that it managed to show the URL.
    return true;
}

bool UrlLauncher::canOpenURL(const std::string& url) {
    const std::string scheme = schemeOf(url);
    // The fixed schemes are not in the set, so an http URL answers false here unless registered,
    // though openURL accepts it.
    return !scheme.empty() && state().openable.count(scheme) != 0;
}

void UrlLauncher::addOpenableURL(const std::string& url) {
    const std::string scheme = schemeOf(url);
    if (!scheme.empty()) state().openable.insert(scheme);
}

void UrlLauncher::clearOpenableURLs() { state().openable.clear(); }

void UrlLauncher::setRecorder(Recorder* recorder) { state().recorder = recorder; }

}  // namespace platform
