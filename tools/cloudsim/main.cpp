// cloudsim [--port P] [--lifetime S] [--state FILE] [--faults FILE]
// Serves the local cloud on 127.0.0.1 until SIGTERM/SIGINT or the lifetime ends.
// The client secret comes from PLUMORA_CLOUD_CLIENT_SECRET and is never printed.
#include <cloudsim/Server.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// A signal handler may portably write only a few kinds of object, and this type is one of them;
// volatile makes the waiting loop reread it.
volatile std::sig_atomic_t stopRequested = 0;

void onSignal(int) { stopRequested = 1; }

int usage() {
    std::fprintf(stderr, "usage: cloudsim [--port P] [--lifetime SECONDS] [--state FILE] [--faults FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    cloudsim::Server::Options options;
    double lifetime = 0;
    std::string faultsFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Each option takes a value, so a trailing "--state" ends in the usage text, even after
        // valid options.
        if (i + 1 >= argc) return usage();
        const char* value = argv[++i];
        if (arg == "--port") options.port = std::atoi(value);
        else if (arg == "--lifetime") lifetime = std::atof(value);
        else if (arg == "--state") options.stateFile = value;
        else if (arg == "--faults") faultsFile = value;
        else return usage();
    }
    const char* secret = std::getenv("PLUMORA_CLOUD_CLIENT_SECRET");
    if (!secret || !*secret) {
        std::fprintf(stderr, "cloudsim: PLUMORA_CLOUD_CLIENT_SECRET is not set\n");
        return 2;
    }
    options.secret = secret;
    // Installed before the server starts, so a signal during startup is remembered and ends the
    // loop at its first test.
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    try {
        cloudsim::Server server(options);
        if (!faultsFile.empty()) {
            std::ifstream in(faultsFile, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            // Faults are in place before the listening line is printed, so a script that waits for
            // that line meets them from its first request.
            for (const cloudsim::Fault& f : cloudsim::Fault::listFromText(text.str())) server.addFault(f);
        }
        std::printf("cloudsim listening on 127.0.0.1:%d\n", server.port());
        // Output to a pipe is normally buffered, and without the flush a waiting parent process
        // might not see the port.
        std::fflush(stdout);
        const auto start = std::chrono::steady_clock::now();
        while (!stopRequested) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // A lifetime of 0 means no limit. The steady clock keeps wall-clock changes from
            // altering the run, and the 50 ms sleep bounds how late a stop is noticed.
            if (lifetime > 0 &&
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= lifetime)
                break;
        }
        server.stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cloudsim: %s\n", e.what());
        return 1;
    }
    return 0;
}
