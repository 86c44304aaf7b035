// Main-thread callbacks guarded by their owner's registration.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <core/CallbackGuard.h>
#include <lang/Clock.h>
#include <lang/EventProcessor.h>

namespace {

using qvs::core::cancelPostedCallbacks;
using qvs::core::postToMainThread;
using qvs::core::postToMainThreadDelayed;

// Each round moves the clock by 100 ms and then pumps once, so 10 frames are one second.
void frames(lang::clock::ManualClock& clock, int count) {
    for (int i = 0; i < count; ++i) {
        clock.advanceMillis(100);
        lang::event::processEvents();
    }
}

TEST(CallbackGuard, OwnerRegistrationDecidesWhenTheHookRuns) {
    int a = 0, b = 0;
    // Each function adds its letter, so one comparison checks which functions ran and in which
    // order.
    std::string ran;
    const struct {
        const char* name;
        std::function<void(lang::clock::ManualClock&)> act;
        const char* expected;  // the letters of the functions that ran, in order
    } cases[] = {
        {"cancel before the frame",
         [&](lang::clock::ManualClock& c) {
             postToMainThread(&a, [&] { ran += "1"; });
             cancelPostedCallbacks(&a);
             frames(c, 1);
         },
         ""},
        {"two posts both run, owner kept once",
         [&](lang::clock::ManualClock& c) {
             postToMainThread(&a, [&] { ran += "1"; });
             postToMainThread(&a, [&] { ran += "2"; });
             frames(c, 1);
             // One cancel removes the owner wholly: it was listed once.
             cancelPostedCallbacks(&a);
             postToMainThread(&b, [&] { ran += "x"; });
             frames(c, 1);
             // If the owner had been listed once per post, each cancel would take off only one
             // entry and this function would still run.
             postToMainThread(&a, [&] { ran += "3"; });
             cancelPostedCallbacks(&a);
             frames(c, 1);
         },
         "12x"},
        {"cancel then post again: both run",
         [&](lang::clock::ManualClock& c) {
             postToMainThread(&a, [&] { ran += "1"; });
             cancelPostedCallbacks(&a);
             // Registration belongs to the owner, not to the single function. The first function
             // is still queued after the cancel, and it finds its owner registered again by this
             // post, so both run.
             postToMainThread(&a, [&] { ran += "2"; });
             frames(c, 1);
         },
         "12"},
        {"null cancels every owner",
         [&](lang::clock::ManualClock& c) {
             postToMainThread(&a, [&] { ran += "1"; });
             postToMainThread(&b, [&] { ran += "2"; });
             cancelPostedCallbacks(nullptr);
             frames(c, 1);
         },
         ""},
        {"delayed post cancelled after one second",
         [&](lang::clock::ManualClock& c) {
             postToMainThreadDelayed(&a, [&] { ran += "1"; }, 2.0f);
             // One second has passed of the two, so the function is still waiting when it is
             // cancelled.
             frames(c, 10);
             cancelPostedCallbacks(&a);
             // Brings the clock to 3 seconds, past the due time, to show that the cancelled
             // function is dropped and not just late.
             frames(c, 20);
         },
         ""},
        {"delayed post runs after its delay",
         [&](lang::clock::ManualClock& c) {
             postToMainThreadDelayed(&a, [&] { ran += "1"; }, 2.0f);
             // 1.5 seconds: not yet due, so the dash is written first. The next 10 frames reach
             // 2.5 seconds and the function runs after it.
             frames(c, 15);
             ran += "-";
             frames(c, 10);
         },
         "-1"},
        {"a function cancelling its owner completes; later ones drop",
         [&](lang::clock::ManualClock& c) {
             postToMainThread(&a, [&] {
                 // The check is made before each function starts. The running one therefore
                 // finishes, while the second, due in the same frame, finds no owner.
                 cancelPostedCallbacks(&a);
                 ran += "1";
             });
             postToMainThread(&a, [&] { ran += "2"; });
             frames(c, 1);
         },
         "1"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        lang::clock::ManualClock clock(5000000);
        lang::event::processEvents();
        ran.clear();
        t.act(clock);
        EXPECT_EQ(ran, t.expected);
        // Without this and the 3 seconds of frames below, a function left in the queue, even one
        // with a 2 second delay, could run in a later case that registers the same owner again.
        cancelPostedCallbacks(nullptr);
        frames(clock, 30);
    }
}

// Hooks post and cancel while other threads post: the guard's mutex is always
// taken before the queue's, so no lock-order inversion (checked under TSan).
TEST(CallbackGuard, PostingFromThreadsWhileHooksPostAndCancel) {
    // Only the addresses are used, as owner keys; the values are not read. Each thread has its
    // own, so the hooks' cancelling of the fourth does not drop the threads' posts.
    int owners[4];
    std::atomic<int> ran{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> posters;
    for (int t = 0; t < 3; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < 300 && !stop; ++i) postToMainThread(&owners[t], [&] { ++ran; });
        });
    for (int frame = 0; frame < 200; ++frame) {
        // The hook calls cancel and post from inside a running callback, while the other threads
        // are posting.
        postToMainThread(&owners[3], [&] {
            cancelPostedCallbacks(&owners[3]);
            postToMainThread(&owners[3], [&] { ++ran; });
        });
        lang::event::processEvents(0.0f);
    }
    // Joined before the last pumps, so everything the threads posted is in the queue by then.
    for (auto& p : posters) p.join();
    for (int i = 0; i < 5; ++i) lang::event::processEvents(0.0f);
    cancelPostedCallbacks(nullptr);
    // Three threads with 300 posts each make 900; the functions posted by the hooks come on top,
    // hence a lower bound.
    EXPECT_GE(ran.load(), 900);
}

}  // namespace
