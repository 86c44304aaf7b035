// A thousand requests through the canned failures over two queues and three
// timeouts, with cancellations from onProgress and one queue closed mid-run:
// every task ends in at most one callback (exactly one unless cancelled or its
// queue closed), and no failure is reported as a success.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include <net/AsyncHttpRequest.h>
#include <net/TransportSettings.h>

#include "LocalServer.h"
#include "TaskHelpers.h"

namespace {

using net::AsyncHttpRequest;

enum Expect { COMPLETE, FAIL, CANCEL };

struct Endpoint {
    std::string url;
    Expect expect;
    int value;  // status of a completion, code of a failure
};

struct Record {
    std::atomic<int> completes{0};
    std::atomic<int> fails{0};
    std::atomic<int> status{0};
    std::atomic<int> code{0};
};

TEST(FaultRun, EveryTaskEndsOnceAndFailuresStayFailures) {
    net::setDefaultIdleTimeoutMillis(400);
    nettest::LocalServer server;
    nettest::LocalServer resetting(nettest::LocalServer::RESET_ON_CLOSE);
    int refusedFd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(refusedFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(refusedFd, reinterpret_cast<sockaddr*>(&a), &len);

    const Endpoint endpoints[] = {
        {server.url("/echo"), COMPLETE, 200},
        {server.url("/status/404"), COMPLETE, 404},
        {server.url("/status/500"), COMPLETE, 500},
        {server.url("/status/503"), COMPLETE, 503},
        {server.url("/redirect"), COMPLETE, 200},
        {server.url("/short"), FAIL, -1005},
        {resetting.url("/short"), FAIL, -1005},
        {server.url("/loop"), FAIL, -1007},
        {"http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/", FAIL, -1004},
        {server.url("/delay"), FAIL, -1001},
        {server.url("/slow"), CANCEL, 0},
    };
    const size_t kinds = sizeof endpoints / sizeof endpoints[0];
    const long long timeouts[] = {0, 250, 30000};

    const int n = 1000;
    std::vector<std::shared_ptr<Record>> records(n);
    std::vector<const Endpoint*> used(n);
    std::vector<int> queueOf(n);
    std::vector<long long> timeoutOf(n);
    {
        nettest::RunningQueue first;
        auto second = std::make_unique<nettest::RunningQueue>();
        for (int i = 0; i < n; ++i) {
            const Endpoint& e = endpoints[i % kinds];
            // A stalled server ends only through the short idle limits.
            const long long timeout = e.expect == FAIL && e.value == -1001 ? timeouts[i % 2] : timeouts[i % 3];
            auto rec = std::make_shared<Record>();
            AsyncHttpRequest r = AsyncHttpRequest::get(e.url, timeout);
            r.setOnComplete([rec](net::HttpResponse&& resp) {
                rec->status = resp.statusCode;
                ++rec->completes;
            });
            r.setOnFail([rec](net::HttpError&& err) {
                rec->code = err.code;
                ++rec->fails;
            });
            if (e.expect == CANCEL) r.setOnProgress([](net::Progress) { return false; });
            records[i] = rec;
            used[i] = &e;
            queueOf[i] = i % 2;
            timeoutOf[i] = timeout;
            r.submit(i % 2 == 0 ? first.queue : second->queue);
            if (i == n / 2) second->queue.close();
        }
        // Everything on the open queue that was not cancelled reports once.
        ASSERT_TRUE(nettest::waitUntil(
            [&] {
                for (int i = 0; i < n; i += 2)
                    if (used[i]->expect != CANCEL && records[i]->completes + records[i]->fails == 0) return false;
                return true;
            },
            120000));
        second.reset();
    }
    server.release();
    close(refusedFd);

    int longLimitTasks = 0;
    for (int i = 0; i < n; ++i) {
        const Record& rec = *records[i];
        const Endpoint& e = *used[i];
        const int calls = rec.completes + rec.fails;
        ASSERT_LE(calls, 1) << i;
        // Queued behind stalled transfers, a task with a short idle limit may
        // reach it first, however fast the machine.
        if (queueOf[i] == 0 && e.expect != CANCEL) {
            EXPECT_EQ(1, calls) << i << " " << e.url;
        }
        if (rec.completes) {
            EXPECT_EQ(COMPLETE, e.expect) << i << " " << e.url;
            EXPECT_EQ(e.value, rec.status.load()) << i << " " << e.url;
        }
        if (rec.fails && rec.code != -1001) {
            EXPECT_EQ(FAIL, e.expect) << i << " " << e.url << " " << rec.code;
            EXPECT_EQ(e.value, rec.code.load()) << i << " " << e.url;
        }
        // A 30 s limit is never reached here: those tasks end as their endpoint
        // says, so both outcomes are exercised whatever the load.
        if (queueOf[i] == 0 && timeoutOf[i] == 30000 && e.expect != CANCEL) {
            ++longLimitTasks;
            if (e.expect == COMPLETE) {
                EXPECT_EQ(1, rec.completes.load()) << i << " " << e.url << " " << rec.code;
            } else {
                EXPECT_EQ(1, rec.fails.load()) << i << " " << e.url;
                EXPECT_EQ(e.value, rec.code.load()) << i << " " << e.url;
            }
        }
    }
    EXPECT_GT(longLimitTasks, n / 10);
    net::setDefaultIdleTimeoutMillis(60000);
}

}  // namespace
