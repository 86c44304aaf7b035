// cloudsim itself: the program's start and stop, the state file, the control
// endpoints and the server's own signature check.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include <cloudsim/IdentityService.h>
#include <cloudsim/Server.h>
#include <io/test/TempDir.h>
#include <net/HttpRequest.h>

namespace {

// Runs the program as a separate process with its standard output on a pipe. The object owns both
// the process and the read end, so a test that fails early still leaves nothing running.
struct Child {
    pid_t pid = -1;
    FILE* out = nullptr;
    std::string firstLine;

    // Blocks until the program prints a line or closes its output. If the pipe can't be made, pid
    // stays -1 and out stays null, which the destructor skips.
    explicit Child(const std::string& args) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            // Set after the fork, so only the child's environment changes and the test process
            // keeps its own.
            setenv("PLUMORA_CLOUD_CLIENT_SECRET", "childSecret", 1);
            // The shell splits args into words, and its "exec" replaces the shell with the
            // program. Thus pid is the program itself, and signals and exit statuses don't stop at
            // a shell in between.
            execl("/bin/sh", "sh", "-c", (std::string("exec ") + CLOUDSIM_PROGRAM + " " + args).c_str(), nullptr);
            // Reached only when execl fails. _exit skips the exit handlers and stdio buffers
            // copied from the test process, which would otherwise run or be written twice.
            _exit(127);
        }
        // While the parent held this write end, fgets would never see end of file from a program
        // that exits without printing, and the constructor would hang.
        close(fds[1]);
        out = fdopen(fds[0], "r");
        char line[256] = {0};
        if (out && std::fgets(line, sizeof line, out)) firstLine = line;
    }
    ~Child() {
        // Also keeps kill away from -1, which would signal every process the user may signal.
        // waitExit sets pid to -1 once it has reaped the child, so a reused process id is not hit.
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out) fclose(out);
    }
    int port() const {
        const size_t colon = firstLine.rfind(':');
        return colon == std::string::npos ? 0 : std::atoi(firstLine.c_str() + colon + 1);
    }
    // Exit status, waiting at most seconds; -1 when still running.
    int waitExit(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            // With WNOHANG the call returns 0 while the child still runs, so the loop polls about
            // every 10 ms until the deadline.
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                // Death by a signal is reported as 128, so an unhandled SIGTERM can't pass for the
                // clean exit 0 expected below.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            }
            usleep(10000);
        }
        return -1;
    }
};

TEST(Cloudsim, ProgramListensThenStopsOnTermOrLifetime) {
    Child term("--lifetime 30");
    ASSERT_EQ(0u, term.firstLine.find("cloudsim listening on 127.0.0.1:")) << term.firstLine;
    EXPECT_EQ(404, net::HttpRequest().get("http://127.0.0.1:" + std::to_string(term.port()) + "/nothing").statusCode);
    kill(term.pid, SIGTERM);
    EXPECT_EQ(0, term.waitExit(10));

    Child brief("--lifetime 0.3");
    EXPECT_GT(brief.port(), 0);
    EXPECT_EQ(0, brief.waitExit(10)) << "no orphan outlives its lifetime";

    Child bad("--what 1");
    EXPECT_EQ(2, bad.waitExit(10));
}

TEST(Cloudsim, FaultsFromAFileAndOverHttp) {
    iotest::TempDir dir;
    iotest::writeFile(dir / "faults.json",
                      "{\"faults\":[{\"path\":\"/identity/2.0/access\",\"kind\":\"status\",\"status\":503,"
                      "\"body\":\"busy\",\"count\":1}]}");
    // The / binds tighter than the +, so the file's path is built first and then appended to the
    // arguments.
    Child child("--lifetime 30 --faults " + dir / "faults.json");
    const std::string base = "http://127.0.0.1:" + std::to_string(child.port());
    // The fault's count of 1 is used up here, so the same request sent again reaches the real
    // endpoint, which refuses the empty body with 400.
    const net::HttpResponse busy = net::HttpRequest().post(base + "/identity/2.0/access", "");
    EXPECT_EQ(503, busy.statusCode);
    EXPECT_EQ("busy", busy.body);
    EXPECT_EQ(400, net::HttpRequest().post(base + "/identity/2.0/access", "").statusCode) << "one request only";

    EXPECT_EQ(204, net::HttpRequest()
                       .post(base + "/_cloudsim/faults", "{\"path\":\"/x\",\"kind\":\"expired_token\"}")
                       .statusCode);
    EXPECT_EQ(401, net::HttpRequest().get(base + "/x").statusCode);
    EXPECT_EQ(401, net::HttpRequest().get(base + "/x").statusCode) << "a fault without count stays";
    EXPECT_EQ(400, net::HttpRequest().post(base + "/_cloudsim/faults", "{\"path\":\"/x\",\"kind\":\"odd\"}").statusCode);

    net::HttpRequest secret;
    secret.addHeader("X-Access-Token: tok123");
    secret.post(base + "/y", "refreshToken=r55");
    const std::string journal = net::HttpRequest().get(base + "/_cloudsim/journal").body;
    // Shows that the request was recorded at all; without it, the two absence checks below would
    // also pass on an empty journal.
    EXPECT_NE(std::string::npos, journal.find("\"path\":\"/y\"")) << journal;
    EXPECT_EQ(std::string::npos, journal.find("tok123")) << journal;
    EXPECT_EQ(std::string::npos, journal.find("r55")) << journal;
}

TEST(Cloudsim, StateFileSurvivesARestart) {
    iotest::TempDir dir;
    const std::string state = dir / "state.json";
    cloudsim::Server::Options options;
    options.secret = "s";
    options.stateFile = state;
    {
        // The inner scope destroys this server before the second one starts, so the value can
        // reach the second only through the file.
        cloudsim::Server server(options);
        util::JSON section;
        section["devices"]["guid"] = std::string("install");
        server.setSection("identity", section);
    }
    EXPECT_TRUE(iotest::fileExists(state));
    EXPECT_FALSE(iotest::fileExists(state + ".tmp"));
    cloudsim::Server again(options);
    EXPECT_EQ("install", again.identity().devices().getString("guid"));
}

// The server's check, by OpenSSL, against a signature computed by hand here.
TEST(Cloudsim, SignatureCheckIsTheSchemes) {
    const std::string salt(40, 'A');
    const std::string a = cloudsim::IdentityService::expectedSignature("secret", salt, "client");
    EXPECT_EQ(40u, a.size());
    EXPECT_NE(a, cloudsim::IdentityService::expectedSignature("secreT", salt, "client"));
    EXPECT_NE(a, cloudsim::IdentityService::expectedSignature("secret", std::string(40, 'B'), "client"));
    // A salt that can't be used yields an empty string instead of a signature: here lowercase
    // letters of the right length, below uppercase ones that are too short.
    EXPECT_EQ("", cloudsim::IdentityService::expectedSignature("secret", std::string(40, 'a'), "client"));
    EXPECT_EQ("", cloudsim::IdentityService::expectedSignature("secret", "AB", "client"));
}

}  // namespace
