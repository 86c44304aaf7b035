/*
 * Fills an Options object from the command line, checking each value as it is met. parseOptions
 * takes the words in order, asks takesValue whether an option expects a value, stores it and tests
 * it, mostly through small checkers; the first refusal prints its reason and the usage and stops,
 * leaving earlier fields as already set. Rules that join options or finish a value wait until the
 * loop is done. canWrite only asks the file system and creates nothing.
 */
#include "Options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <io/FileFormat.h>

namespace app {

namespace {

// Used as a printf format with the program's name as its one argument, so a literal percent sign
// added here must be doubled.
const char* const USAGE =
    "usage: %s [--bundle DIR] [--frames N] [--screenshot FILE.png] [--input FILE]\n"
    "          [--device tablet|phone] [--system-version X.Y]\n"
    "          [--open-url URL [--source-app ID]] [--remote-notification JSON]\n"
    "          [--cloud-url http://HOST:PORT] [--offline]\n";

bool parseCount(const char* text, long max, long& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // Overflow needs no errno check while max is below LONG_MAX, the value strtol then returns.
    // -1, the mark for not given, can't be typed in, but 0 can.
    if (end == text || *end || v < 0 || v > max) return false;
    out = v;
    return true;
}

bool isVersion(const char* text) {
    // Digits and dots, starting with a digit ("9", "8.4", "10.3.1").
    if (!*text || *text < '0' || *text > '9') return false;
    for (const char* p = text; *p; ++p) {
        if ((*p < '0' || *p > '9') && *p != '.') return false;
    }
    return true;
}

// "http://" or "https://" and a host, nothing that could end the URL early.
bool isCloudURL(const char* text) {
    const char* rest = nullptr;
    if (!std::strncmp(text, "http://", 7)) rest = text + 7;
    else if (!std::strncmp(text, "https://", 8)) rest = text + 8;
    if (!rest || !*rest || *rest == '/') return false;
    for (const char* p = rest; *p; ++p) {
        // Where char is signed, bytes from 0x80 up are negative and fail the first test too.
        if (*p <= ' ' || *p == 0x7f || *p == '?' || *p == '#') return false;
    }
    return true;
}

// Every option but --offline takes a value.
const char* const VALUE_OPTIONS[] = {"--bundle",   "--frames",         "--input",    "--screenshot",
                                     "--device",   "--system-version", "--open-url", "--source-app",
                                     "--cloud-url", "--remote-notification"};

// VALUE_OPTIONS and the branches in parseOptions must agree: an option with only a branch is
// refused as unknown, one with only a table entry is accepted and its value dropped.
bool takesValue(const char* option) {
    for (const char* known : VALUE_OPTIONS)
        if (!std::strcmp(option, known)) return true;
    return false;
}

}  // namespace

bool canWrite(const std::string& path, std::string& why) {
    if (path.empty()) {
        why = "no file name";
        return false;
    }
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            why = std::strerror(EISDIR);
            return false;
        }
        if (::access(path.c_str(), W_OK) != 0) {
            why = std::strerror(errno);
            return false;
        }
        return true;
    }
    // ENOENT also comes when a folder on the way is missing; the folder check below tells the two
    // apart.
    if (errno != ENOENT) {
        why = std::strerror(errno);
        return false;
    }
    // A new file: its folder must exist and take new files.
    const size_t slash = path.rfind('/');
    // "shot.png" gives ".", "/shot.png" gives "/" and "out/shot.png" gives "out".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        why = "no folder " + folder;
        return false;
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        why = folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool parseOptions(int argc, char** argv, Options& o) {
    bool sourceGiven = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--offline")) {
            o.offline = true;
            continue;
        }
        if (!takesValue(a)) {
            std::fprintf(stderr, "%s: unknown option %s\n", argv[0], a);
            std::fprintf(stderr, USAGE, argv[0]);
            return false;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s: %s needs a value\n", argv[0], a);
            std::fprintf(stderr, USAGE, argv[0]);
            return false;
        }
        const char* v = argv[++i];
        bool ok = true;
        if (!std::strcmp(a, "--bundle")) {
            o.bundle = v;
        } else if (!std::strcmp(a, "--frames")) {
            ok = parseCount(v, 100000000, o.frames);
        } else if (!std::strcmp(a, "--input")) {
            o.input = v;
            // An empty name would read as no script at all, so it is refused, not ignored.
            ok = !o.input.empty();
        } else if (!std::strcmp(a, "--screenshot")) {
            o.screenshot = v;
            o.screenshotGiven = true;
            const io::FileFormat format = io::getFileFormat(o.screenshot);
            ok = format == io::FILEFORMAT_PNG || format == io::FILEFORMAT_JPG || format == io::FILEFORMAT_WEBP;
            std::string why;
            if (ok && !canWrite(o.screenshot, why)) {
                std::fprintf(stderr, "%s: cannot write --screenshot %s: %s\n", argv[0], v, why.c_str());
                std::fprintf(stderr, USAGE, argv[0]);
                return false;
            }
        } else if (!std::strcmp(a, "--device")) {
            o.device = v;
            ok = o.device == "tablet" || o.device == "phone";
        } else if (!std::strcmp(a, "--system-version")) {
            o.systemVersion = v;
            ok = isVersion(v);
        } else if (!std::strcmp(a, "--open-url")) {
            o.openURL = v;
            ok = !o.openURL.empty();
        } else if (!std::strcmp(a, "--source-app")) {
            o.sourceApp = v;
            // Kept apart from the text, which can be given as an empty string.
            sourceGiven = true;
        } else if (!std::strcmp(a, "--cloud-url")) {
            o.cloudURL = v;
            ok = isCloudURL(v);
        } else if (!std::strcmp(a, "--remote-notification")) {
            o.remoteNotification = v;
            ok = !o.remoteNotification.empty();
        }
        if (!ok) {
            std::fprintf(stderr, "%s: bad value for %s: %s\n", argv[0], a, v);
            std::fprintf(stderr, USAGE, argv[0]);
            return false;
        }
    }
    // Tested after the loop so that the two options may come in either order.
    if (sourceGiven && o.openURL.empty()) {
        std::fprintf(stderr, "%s: --source-app needs --open-url\n", argv[0]);
        std::fprintf(stderr, USAGE, argv[0]);
        return false;
    }
    // Also completes the caller's default: "data" becomes "data/". An empty name stays empty,
    // since a slash alone would mean the root folder.
    if (!o.bundle.empty() && o.bundle.back() != '/') o.bundle += '/';
    return true;
}

}  // namespace app
