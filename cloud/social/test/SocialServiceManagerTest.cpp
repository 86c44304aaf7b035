// The social service manager: configure orders, creation by class name, the
// fan-out queue (unsupported names, waiting behind an outstanding request, no
// names at all), opened URLs, and use from several threads.
#include <gtest/gtest.h>

#include <thread>

#include <core/test/Await.h>
#include <social/GameCenterService.h>
#include <social/test/FakeSocialService.h>

namespace {

using qvs::Social;
using namespace qvs::social;
using socialtest::FakeClass;
using socialtest::FakeSocialService;
using Names = std::vector<std::string>;

// The order of the codes matters for OTHERS. It counts when it comes last, but a NONE or the
// unknown code 9 after it leaves the flag off. OTHERS itself adds no service.
TEST(SocialServiceManager, ConfigureOrders) {
    struct Case {
        std::vector<Social::Service> codes;
        Names services;
        bool otherEnabled;
    };
    const Case cases[] = {
        {{Social::PLATFORM, Social::NONE}, {"Platform"}, false},
        {{Social::NONE, Social::OTHERS}, {}, true},
        {{Social::OTHERS, Social::NONE}, {}, false},
        {{Social::OTHERS, static_cast<Social::Service>(9)}, {}, false},
        {{Social::FACEBOOK}, {}, false},  // no class named "FacebookService"
        {{}, {}, false},
    };
    for (const Case& c : cases) {
        // A fresh manager for each case, because configure adds to the services already there and
        // the cases would otherwise build on each other.
        SocialServiceManager manager;
        manager.configure(c.codes);
        EXPECT_EQ(manager.getServiceNames(), c.services);
        EXPECT_EQ(manager.getNumOfServices(), static_cast<int>(c.services.size()));
        EXPECT_EQ(manager.isOtherEnabled(), c.otherEnabled);
    }
}

TEST(SocialServiceManager, OneServicePerNameAndOnlyAvailableClasses) {
    SocialServiceManager manager;
    manager.configure({Social::PLATFORM});
    BaseSocialService* first = manager.socialServiceForName("Platform");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->displayName(), "Game Center");
    // Configuring again with the same code, even twice in one list, keeps the existing object, so
    // pointers handed out earlier stay good.
    manager.configure({Social::PLATFORM, Social::PLATFORM});
    EXPECT_EQ(manager.socialServiceForName("Platform"), first);
    EXPECT_EQ(manager.getNumOfServices(), 1);

    FakeClass facebook("FacebookService", "Facebook");
    FakeClass unavailable("Unavailable", "Gone", false);
    // Registered under another class name but giving the service name "Platform", which the
    // manager already has; it is the service name that decides.
    FakeClass sameName("AnotherPlatform", "Platform");
    manager.configure({Social::FACEBOOK});
    manager.createService("Unavailable");
    manager.createService("AnotherPlatform");
    manager.createService("NoSuchClass");
    // Platform stays although the last configure did not list it, and names come in the order the
    // services were made.
    EXPECT_EQ(manager.getServiceNames(), (Names{"Platform", "Facebook"}));
    // Availability and the service name are asked of the class before create is called, so a
    // turned-down class does not even build an object to throw away.
    EXPECT_TRUE(unavailable.made.empty());
    EXPECT_TRUE(sameName.made.empty()) << "a name already registered is not made again";
    EXPECT_FALSE(manager.socialServiceForName("Gone"));
}

// Counts the calls apart from keeping the answers, since a second completion would overwrite
// responses without a trace. The handler points at this object, which must outlive the request.
struct FanOutResult {
    int calls = 0;
    std::vector<SocialServiceResponse> responses;
    SocialServiceManager::FanOutHandler handler() {
        return [this](const std::vector<SocialServiceResponse>& r) {
            ++calls;
            responses = r;
        };
    }
};

TEST(SocialServiceManager, FanOutQueueCompletesRequestsInOrder) {
    FakeClass a("ServiceA", "A");
    FakeClass b("ServiceB", "B");
    SocialServiceManager manager;
    manager.createService("ServiceA");
    manager.createService("ServiceB");
    // at() throws if the class made nothing, so a failed creation ends the test here. The manager
    // owns the service, and the reference holds as long as it does.
    FakeSocialService& serviceA = *a.made.at(0);
    FakeSocialService& serviceB = *b.made.at(0);
    serviceA.answerAtOnce = false;
    serviceB.answerAtOnce = false;
    auto request = std::make_shared<SocialGetUserProfileRequest>();

    FanOutResult first, second, third;
    // The three requests cover a name without a service between two real ones, a request with no
    // real name at all, and one that needs B while B is still busy with the first.
    manager.startRequest(request, {"A", "Nope", "B"}, first.handler());
    manager.startRequest(request, {"Missing1", "Missing2"}, second.handler());
    manager.startRequest(request, {"B"}, third.handler());
    EXPECT_EQ(serviceA.requests.size(), 1u);
    EXPECT_EQ(serviceB.requests.size(), 1u) << "the later requests wait for the first";

    // B is released before A, against the order of the names, so that arrival order can be told
    // from the order asked for.
    ASSERT_TRUE(serviceB.release());
    EXPECT_EQ(first.calls, 0);
    // This one call completes the first request, completes the second, which has nobody to wait
    // for, and starts the third. The checks below need no further step.
    ASSERT_TRUE(serviceA.release());
    ASSERT_EQ(first.calls, 1);
    // Answers in arrival order, the unsupported name's error where it was dispatched.
    ASSERT_EQ(first.responses.size(), 3u);
    EXPECT_EQ(*first.responses[0].serviceName, "Nope");
    EXPECT_EQ(first.responses[0].error->code, 2000);
    EXPECT_EQ(first.responses[0].error->domain, "Nope");
    EXPECT_EQ(*first.responses[1].serviceName, "B");
    EXPECT_EQ(*first.responses[2].serviceName, "A");
    EXPECT_FALSE(first.responses[2].error);

    // Only unsupported names: completed at once, and the next one started.
    ASSERT_EQ(second.calls, 1);
    ASSERT_EQ(second.responses.size(), 2u);
    EXPECT_EQ(second.responses[1].error->domain, "Missing2");
    // B's second request is the third fan-out's, started from within A's release.
    EXPECT_EQ(serviceB.requests.size(), 2u);
    EXPECT_EQ(third.calls, 0);
    ASSERT_TRUE(serviceB.release());
    EXPECT_EQ(third.calls, 1);
    EXPECT_FALSE(serviceB.release()) << "nothing more held";
}

// With no names there is no answer that could complete the request, so it has to complete by
// itself and leave the queue; otherwise the following request would wait behind it for good.
TEST(SocialServiceManager, AFanOutNamingNoServiceCompletesAtOnceAndBlocksNothing) {
    FakeClass a("ServiceA", "A");
    SocialServiceManager manager;
    manager.createService("ServiceA");
    FanOutResult none, after;
    manager.startRequest(std::make_shared<SocialGetUserProfileRequest>(), {}, none.handler());
    EXPECT_EQ(none.calls, 1);
    EXPECT_TRUE(none.responses.empty());
    manager.startRequest(std::make_shared<SocialGetUserProfileRequest>(), {"A"}, after.handler());
    // The fake answers at once by default, so the only answer arrives while startRequest is still
    // running, and the fan-out is complete when it returns.
    EXPECT_EQ(after.calls, 1);
    EXPECT_EQ(after.responses.size(), 1u);
}

TEST(SocialServiceManager, OpenedUrlsAndActivityReachEveryService) {
    FakeClass a("ServiceA", "A");
    FakeClass b("ServiceB", "B");
    SocialServiceManager manager;
    manager.configure({Social::PLATFORM});
    EXPECT_FALSE(manager.onOpenUrl(std::string("app://x"), nullptr, "src")) << "Game Center handles none";
    manager.createService("ServiceA");
    manager.createService("ServiceB");
    a.made[0]->handlesUrls = true;
    EXPECT_TRUE(manager.onOpenUrl(std::string("app://x"), nullptr, "src"));
    // A was added before B and handled the URL, yet B counts one offer. It is one and not two
    // because the first URL was opened before B existed.
    EXPECT_EQ(b.made[0]->urlsOffered, 1) << "offered to all, even after one handled it";
    manager.onActivate(false);
    EXPECT_EQ(b.made[0]->activations, std::vector<bool>{false});
}

// Four callers with 50 requests each make 200 fan-outs through one queue, while another thread
// releases A's answers. Each must complete with two answers: A's, and the error for "Missing".
TEST(SocialServiceManager, ThreadsConfiguringRequestingAndAnsweringTogether) {
    FakeClass a("ServiceA", "A");
    SocialServiceManager manager;
    manager.createService("ServiceA");
    FakeSocialService& service = *a.made.at(0);
    service.answerAtOnce = false;
    std::atomic<int> completed{0};
    std::atomic<bool> stop{false};
    std::thread answering([&] {
        while (!stop) service.release();
    });
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                // Callers with an odd number turn the flag on OTHERS and the rest on NONE, while
                // all of them ask for Platform, so they compete to create the same service.
                manager.configure({t % 2 ? Social::OTHERS : Social::NONE, Social::PLATFORM});
                manager.startRequest(std::make_shared<SocialGetUserProfileRequest>(), {"A", "Missing"},
                                     [&](const std::vector<SocialServiceResponse>& r) {
                                         if (r.size() == 2) ++completed;
                                     });
                manager.getServiceNames();
            }
        });
    for (auto& t : callers) t.join();
    // The callers are done once their requests are queued, not answered, so the wait is for the
    // queue to drain. The answering thread must still be running here; stopped earlier, it would
    // leave requests held.
    EXPECT_TRUE(cloudtest::awaitTrue([&] { return completed == 200; }, 20000));
    stop = true;
    answering.join();
    // A and a single Platform, although 200 configure calls asked for the latter.
    EXPECT_EQ(manager.getNumOfServices(), 2);
}

}  // namespace
