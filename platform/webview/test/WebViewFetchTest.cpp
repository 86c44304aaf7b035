// The web-view stand-in's fetch mode against a local cloudsim: the navigation
// policy before each GET, finished and failed loads with their URL-loading codes,
// cancelled loads, HTML loads, reloads and frame navigations, all delivered on
// later pumps and never to a view that is gone.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <cloudsim/Server.h>
#include <lang/EventProcessor.h>
#include <webview/WebViewStandIn.h>
#include <webview/test/FetchServer.h>

namespace {

using platform::WebViewStandIn;

// Every delegate call as one line; the policy refuses the URLs listed.
struct Recorder : platform::WebViewDelegate {
    // Kept in call order, for example "ask:5:<url>" followed by "finish", so that comparing the
    // whole list checks order and number of calls as well.
    std::vector<std::string> events;
    std::vector<std::string> refuse;
    void webViewDidFinishLoad() override { events.push_back("finish"); }
    void webViewDidFailLoad(const std::string& domain, int code) override {
        events.push_back("fail:" + domain + ":" + std::to_string(code));
    }
    bool shouldStartLoad(const std::string& url, int type) override {
        // Recorded before the decision, so refused URLs show up too.
        events.push_back("ask:" + std::to_string(type) + ":" + url);
        for (const auto& r : refuse)
            if (r == url) return false;
        return true;
    }
};

// Must match the text webViewDidFailLoad records: failed(-999) gives "fail:NSURLErrorDomain:-999".
std::string failed(int code) { return "fail:" + std::string(platform::URL_ERROR_DOMAIN) + ":" + std::to_string(code); }

// A port on 127.0.0.1 that nothing listens on.
int closedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and the system picks a free one at bind; getsockname then reads
    // which.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// Sets up a local server with one good page and a fetching view that reports to the recorder.
// Nothing is delivered unless a test pumps the event processor on its own thread, so tests can
// check what has happened before a pump and after it.
class WebViewFetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.route("GET", "/p/page.html", [](cloudsim::Exchange& x) {
            x.contentType = "text/html";
            x.responseBody = PAGE;
        });
        view = new WebViewStandIn(platform::Rect{0, 0, 320, 50});
        view->setFetching(true);
        view->setDelegate(&delegate);
    }
    void TearDown() override {
        // The timeout is static and would otherwise carry over from the test that shortens it.
        WebViewStandIn::setFetchTimeoutMillis(60000);
        // A test may already have dropped the view, hence the check.
        if (view) view->setDelegate(nullptr);
        // Dropping the view cancels a fetch still running, before the server it talks to is
        // stopped.
        view = nullptr;
        server.stop();
    }

    // Pumps the main thread until cond holds, at most timeoutMs.
    static bool pumpUntil(const std::function<bool()>& cond, int timeoutMs = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // Pumps before testing, so even a condition that already holds gets one round of
            // events. The deadline is checked last, and the short sleep leaves time to the
            // transfer threads.
            lang::event::processEvents(0.0f);
            if (cond()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Pumps for ms, so that a second report would have arrived.
    static void settle(int ms = 150) { pumpUntil([] { return false; }, ms); }
    std::string url(const std::string& path) const { return server.url() + path; }
    size_t reports() const {
        size_t n = 0;
        // rfind with position 0 matches only at the start, so the comparison adds 1 for each line
        // that is not a policy question. For "ask:5:..." and "finish" the result is 1.
        for (const auto& e : delegate.events) n += e.rfind("ask:", 0) != 0;
        return n;
    }

    static constexpr const char* PAGE = "<html><body>ad</body></html>";
    cloudsim::Server server{webviewtest::fetchServerOptions()};
    Recorder delegate;
    lang::Ptr<WebViewStandIn> view;
};

TEST_F(WebViewFetchTest, AnyHttpAnswerFinishesTheLoadAfterThePolicyAllowedIt) {
    struct Case {
        const char* name;
        std::function<void(cloudsim::Server&)> script;
        std::string path;
        int status;
        std::string body;
    };
    // The 404 and 503 rows are the point: an HTTP error status still ends in "finish", with the
    // server's body as the page.
    const std::vector<Case> cases = {
        {"page", nullptr, "/p/page.html", 200, PAGE},
        {"no such page", nullptr, "/p/none.html", 404, R"({"error":"no such endpoint"})"},
        {"server error",
         [](cloudsim::Server& s) {
             cloudsim::Fault f;
             f.path = "/p/page.html";
             f.count = 1;
             f.status = 503;
             f.body = "busy";
             s.addFault(f);
         },
         "/p/page.html", 503, "busy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate.events.clear();
        if (c.script) c.script(server);
        // Counts run on through the cases. The last one asks for the page the first already
        // loaded, so it starts from 1 and expects 2.
        const size_t before = server.count(c.path);
        view->loadRequest(url(c.path));
        // Asked first, reported later.
        EXPECT_EQ(std::vector<std::string>{"ask:5:" + url(c.path)}, delegate.events);
        EXPECT_TRUE(view->isLoading());
        ASSERT_TRUE(pumpUntil([&] { return reports() > 0; }));
        // Waiting on lets a surplus report arrive, which the exact comparison below would catch.
        settle();
        EXPECT_EQ((std::vector<std::string>{"ask:5:" + url(c.path), "finish"}), delegate.events);
        EXPECT_EQ(before + 1, server.count(c.path));
        EXPECT_EQ(c.status, view->statusCode());
        EXPECT_EQ(c.body, view->html());
        EXPECT_EQ(url(c.path), view->url());
        EXPECT_FALSE(view->isLoading());
    }
}

TEST_F(WebViewFetchTest, TransportFailuresReportTheirUrlLoadingCode) {
    // Has to stay below the 3 s after which the server answers a stalled page with 503; at 1 s the
    // client gives up first and the stall case sees -1001. It is also well inside the 5 s that
    // pumpUntil waits.
    WebViewStandIn::setFetchTimeoutMillis(1000);
    struct Case {
        const char* name;
        cloudsim::Fault::Kind kind;  // on /p/page.html; REPLY: none
        std::string target;
        int code;
    };
    const std::string dead = "http://127.0.0.1:" + std::to_string(closedPort()) + "/p/page.html";
    const std::vector<Case> cases = {
        {"reset", cloudsim::Fault::RESET, url("/p/page.html"), platform::URL_ERROR_NETWORK_CONNECTION_LOST},
        {"cut body", cloudsim::Fault::CLOSE_AFTER, url("/p/page.html"), platform::URL_ERROR_NETWORK_CONNECTION_LOST},
        {"stall", cloudsim::Fault::STALL, url("/p/page.html"), platform::URL_ERROR_TIMED_OUT},
        {"nobody listening", cloudsim::Fault::REPLY, dead, platform::URL_ERROR_CANNOT_CONNECT_TO_HOST},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate.events.clear();
        server.clearFaults();
        // REPLY only marks the row without a fault: its target is the closed port, so the server
        // is not involved.
        if (c.kind != cloudsim::Fault::REPLY) {
            cloudsim::Fault f;
            f.path = "/p/page.html";
            f.kind = c.kind;
            f.count = 1;
            f.bytes = 5;
            server.addFault(f);
        }
        view->loadRequest(c.target);
        ASSERT_TRUE(pumpUntil([&] { return reports() > 0; }));
        settle(400);
        EXPECT_EQ((std::vector<std::string>{"ask:5:" + c.target, failed(c.code)}), delegate.events);
        // fetch() sets the status to 0 and a failed load returns before storing one, so the status
        // of an earlier page cannot linger.
        EXPECT_EQ(0, view->statusCode());
        EXPECT_FALSE(view->isLoading());
    }
}

TEST_F(WebViewFetchTest, RefusedLoadsSendNothingAndCutShortLoadsReportCancelled) {
    delegate.refuse = {url("/p/page.html")};
    view->loadRequest(url("/p/page.html"));
    settle();
    EXPECT_EQ(std::vector<std::string>{"ask:5:" + url("/p/page.html")}, delegate.events);
    EXPECT_EQ(0u, server.count("/p/page.html"));
    // The policy is asked before fetch() touches anything, so URL and load count still have their
    // starting values.
    EXPECT_EQ("", view->url());
    EXPECT_EQ(0, view->loads());
    delegate.refuse.clear();

    // stopLoading on a stalled page: -999 on the next pump, the late answer dropped.
    cloudsim::Fault stall;
    stall.path = "/p/page.html";
    stall.kind = cloudsim::Fault::STALL;
    stall.count = 1;
    server.addFault(stall);
    delegate.events.clear();
    view->loadRequest(url("/p/page.html"));
    // Waits until the request has reached the server, so that the stop hits a transfer under way.
    // The refused load sent nothing, so this is request number 1.
    ASSERT_TRUE(pumpUntil([&] { return server.count("/p/page.html") == 1; }));
    view->stopLoading();
    // Still just the policy question: stopLoading queues its report and does not call the delegate
    // itself.
    EXPECT_EQ(1u, delegate.events.size());
    // One pump is enough, because the -999 is queued on this thread and does not wait for the
    // transfer.
    lang::event::processEvents(0.0f);
    EXPECT_EQ((std::vector<std::string>{"ask:5:" + url("/p/page.html"), failed(platform::URL_ERROR_CANCELLED)}),
              delegate.events);
    view->stopLoading();  // nothing under way: nothing to report
    settle();
    EXPECT_EQ(2u, delegate.events.size());

    // A new load ends the one under way first.
    server.addFault(stall);
    delegate.events.clear();
    view->loadRequest(url("/p/page.html"));
    // Cancels the stalled load first, which queues -999, and then queues its own finish; the
    // expected order follows from that. HTML loads do not ask the policy, so there is just one
    // "ask".
    view->loadHTMLString("<p>next</p>", "");
    ASSERT_TRUE(pumpUntil([&] { return reports() >= 2; }));
    settle();
    EXPECT_EQ((std::vector<std::string>{"ask:5:" + url("/p/page.html"), failed(platform::URL_ERROR_CANCELLED),
                                        "finish"}),
              delegate.events);
    EXPECT_EQ("<p>next</p>", view->html());
}

TEST_F(WebViewFetchTest, HtmlLoadsFinishOnTheNextPumpAndReloadRepeatsTheLastLoad) {
    view->loadHTMLString("<b>x</b>", "/tmp/base/");
    EXPECT_TRUE(delegate.events.empty());  // nothing asked, nothing yet
    lang::event::processEvents(0.0f);
    EXPECT_EQ(std::vector<std::string>{"finish"}, delegate.events);
    // Repeats the HTML load from the kept text, again without a policy question.
    view->reload();
    lang::event::processEvents(0.0f);
    EXPECT_EQ((std::vector<std::string>{"finish", "finish"}), delegate.events);
    // Neither the HTML load nor its reload sent a request.
    EXPECT_EQ(0u, server.journal().size());

    delegate.events.clear();
    view->loadRequest(url("/p/page.html"));
    ASSERT_TRUE(pumpUntil([&] { return reports() == 1; }));
    // The last load is now a URL load, so the reload asks the policy with type 3 and fetches the
    // page again.
    view->reload();
    ASSERT_TRUE(pumpUntil([&] { return reports() == 2; }));
    EXPECT_EQ((std::vector<std::string>{"ask:5:" + url("/p/page.html"), "finish",
                                        "ask:3:" + url("/p/page.html"), "finish"}),
              delegate.events);
    EXPECT_EQ(2u, server.count("/p/page.html"));
    // Counts the HTML reload and the URL reload.
    EXPECT_EQ(2, view->reloads());
}

TEST_F(WebViewFetchTest, TapsLoadThePageWhileScriptFrameNavigationsLeaveIt) {
    view->loadHTMLString("<a href='x'>x</a>", "");
    lang::event::processEvents(0.0f);
    delegate.events.clear();

    // The refuse list is still empty, so the recorder allows it. Only the frame counter moves; no
    // load starts and the page text stays.
    EXPECT_TRUE(view->scriptNavigate("js-call:close"));
    EXPECT_EQ(1, view->frameLoads());
    EXPECT_EQ("<a href='x'>x</a>", view->html());
    EXPECT_FALSE(view->isLoading());

    delegate.refuse = {url("/p/none.html")};
    EXPECT_FALSE(view->tapLink(url("/p/none.html")));
    // A tap asks with type 0. When allowed it goes through the same fetch as loadRequest, so the
    // page is replaced.
    EXPECT_TRUE(view->tapLink(url("/p/page.html")));
    ASSERT_TRUE(pumpUntil([&] { return reports() == 1; }));
    EXPECT_EQ((std::vector<std::string>{"ask:5:js-call:close", "ask:0:" + url("/p/none.html"),
                                        "ask:0:" + url("/p/page.html"), "finish"}),
              delegate.events);
    EXPECT_EQ(PAGE, view->html());
    EXPECT_EQ(0u, server.count("/p/none.html"));
}

TEST_F(WebViewFetchTest, AViewGoneBeforeItsAnswerHearsNothing) {
    cloudsim::Fault slow;
    slow.path = "/p/page.html";
    slow.kind = cloudsim::Fault::DELAY;
    // The delay gives the test time to drop the view before the slowed answer arrives.
    slow.ms = 100;
    slow.count = 1;
    server.addFault(slow);
    view->loadRequest(url("/p/page.html"));
    view->loadRequest(url("/p/page.html"));  // leaves a -999 queued for the first
    // No pump has run since the loads, so the -999 is still queued when the destructor clears the
    // Life pointer. Both that report and the later answer must then find no view.
    view = nullptr;                          // the last reference
    // Both requests are expected at the server although their fetches were cancelled: cancelling
    // does not take back a submitted request.
    ASSERT_TRUE(pumpUntil([&] { return server.count("/p/page.html") == 2; }));
    // Longer than the 100 ms delay, so the slowed answer would have come in by now. The recorder
    // is still alive and would have noted it.
    settle(300);
    EXPECT_EQ((std::vector<std::string>{"ask:5:" + url("/p/page.html"), "ask:5:" + url("/p/page.html")}),
              delegate.events);
}

TEST_F(WebViewFetchTest, ByHandModeFetchesNothing) {
    WebViewStandIn::setFetchingByDefault(true);
    lang::Ptr<WebViewStandIn> fetching(new WebViewStandIn(platform::Rect{}));
    WebViewStandIn::setFetchingByDefault(false);
    lang::Ptr<WebViewStandIn> byHand(new WebViewStandIn(platform::Rect{}));
    EXPECT_TRUE(fetching->isFetching());
    EXPECT_FALSE(byHand->isFetching());

    byHand->setDelegate(&delegate);
    byHand->loadRequest(url("/p/page.html"));
    byHand->loadHTMLString("<p/>", "");
    settle();
    EXPECT_TRUE(delegate.events.empty());
    EXPECT_EQ(0u, server.count("/p/page.html"));
    // By hand, URL and HTML loads are both counted though nothing was asked, sent or reported.
    EXPECT_EQ(2, byHand->loads());
    // Calls the delegate directly, so the event is there without a pump.
    byHand->finishLoad();
    EXPECT_EQ(std::vector<std::string>{"finish"}, delegate.events);
    byHand->setDelegate(nullptr);
}

}  // namespace
