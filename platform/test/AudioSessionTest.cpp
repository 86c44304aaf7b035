// The audio-session stand-in: state, scripted refusals and interruption notices.
#include <gtest/gtest.h>

#include <vector>

#include <AudioSession.h>

using platform::AudioSession;

TEST(AudioSession, KeepsCategoryAndActivity) {
    AudioSession& session = AudioSession::sharedInstance();
    // The session is shared by the whole process, so what an earlier test left is cleared before
    // the defaults are checked.
    session.reset();
    EXPECT_EQ(AudioSession::CATEGORY_SOLO_AMBIENT, session.getCategory());
    EXPECT_FALSE(session.isActive());
    std::string error;
    EXPECT_TRUE(session.setCategory(AudioSession::CATEGORY_AMBIENT, &error));
    EXPECT_TRUE(session.setActive(true, &error));
    EXPECT_EQ(AudioSession::CATEGORY_AMBIENT, session.getCategory());
    EXPECT_TRUE(session.isActive());
    // Only the activation counts here; the category change before it does not.
    EXPECT_EQ(1, session.getActivationChanges());
    EXPECT_TRUE(error.empty());
}

// Covers the two ways a call can be made to fail: failNext makes it return false with a text,
// throwNext makes it throw. Either way the state stays as it was, and the same call succeeds the
// next time.
TEST(AudioSession, ScriptedRefusalsApplyOnce) {
    AudioSession& session = AudioSession::sharedInstance();
    session.reset();
    std::string error;
    session.failNext(AudioSession::SET_ACTIVE, "in a call");
    EXPECT_FALSE(session.setActive(true, &error));
    EXPECT_EQ("in a call", error);
    EXPECT_FALSE(session.isActive());
    EXPECT_TRUE(session.setActive(true, &error));

    session.throwNext(AudioSession::SET_CATEGORY, "bad category");
    EXPECT_THROW(session.setCategory(AudioSession::CATEGORY_PLAYBACK, &error), platform::AudioSessionException);
    EXPECT_EQ(AudioSession::CATEGORY_SOLO_AMBIENT, session.getCategory());
    // The error pointer may be null when the caller does not want the text.
    EXPECT_TRUE(session.setCategory(AudioSession::CATEGORY_PLAYBACK, nullptr));
    EXPECT_EQ(AudioSession::CATEGORY_PLAYBACK, session.getCategory());
    session.reset();
}

TEST(AudioSession, InterruptionNoticesReachEveryObserverUntilRemoved) {
    AudioSession& session = AudioSession::sharedInstance();
    std::vector<int> a, b;
    int ta = session.addInterruptionObserver([&](int type) { a.push_back(type); });
    int tb = session.addInterruptionObserver([&](int type) { b.push_back(type); });
    session.beginInterruption();
    session.endInterruption();
    // Besides ending the notices for a, removal matters because the observers hold references to
    // locals of this test.
    session.removeInterruptionObserver(ta);
    session.postInterruption(5);
    session.removeInterruptionObserver(tb);
    session.beginInterruption();
    // A begin arrives as 1 and an end as 0, while postInterruption passes on the type it is given.
    // The first observer is removed before the 5 is posted, the second after it, and the last
    // begin reaches neither.
    EXPECT_EQ((std::vector<int>{1, 0}), a);
    EXPECT_EQ((std::vector<int>{1, 0, 5}), b);
}

TEST(AudioSession, ObserverMayRemoveItselfWhileNotified) {
    AudioSession& session = AudioSession::sharedInstance();
    int token = 0, calls = 0;
    // The token is captured by reference, because its value is assigned only after the lambda has
    // been made.
    token = session.addInterruptionObserver([&](int) {
        ++calls;
        session.removeInterruptionObserver(token);
    });
    session.beginInterruption();
    session.beginInterruption();
    // The first notice runs the observer, which removes itself, so the second no longer reaches
    // it.
    EXPECT_EQ(1, calls);
}
