// The recording SDK's log file: whole lines appended in order to the file of the
// current application-data folder, whatever happened to the file in between.
#include <gtest/gtest.h>

#include <analyticssdk/AnalyticsSdk.h>
#include <io/test/TempDir.h>
#include <lang/Log.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

namespace {

using platform::AnalyticsSdk;

class AnalyticsSdkLog : public ::testing::Test {
protected:
    void SetUp() override {
        io::setAppDataPath(data.path + "/");
        AnalyticsSdk::reset();
    }
    void TearDown() override { AnalyticsSdk::reset(); }
    std::string file() const { return data / AnalyticsSdk::FILE_NAME; }
    static std::string eventLine(const std::string& name) {
        return "{\"event\":\"" + name + "\",\"parameters\":{}}\n";
    }
    iotest::FolderGuard folders;
    iotest::TempDir data;
};

TEST_F(AnalyticsSdkLog, LinesFollowWhatIsThereInOrder) {
    iotest::writeFile(file(), "{\"earlier\":1}\n");
    AnalyticsSdk::startSession("SECRETKEY");
    std::string expected = "{\"earlier\":1}\n{\"session\":1}\n";
    for (int i = 0; i < 300; ++i) {
        AnalyticsSdk::logEvent("e" + std::to_string(i), {});
        expected += eventLine("e" + std::to_string(i));
    }
    AnalyticsSdk::logEvent("p", {{"b", "2"}, {"a", "\"1\"\n"}});
    expected += "{\"event\":\"p\",\"parameters\":{\"a\":\"\\\"1\\\"\\n\",\"b\":\"2\"}}\n";
    EXPECT_EQ(expected, iotest::readFile(file()));
    EXPECT_EQ(301u, AnalyticsSdk::events().size());
}

// What happens to the file (or the folder) between two events; the second event
// must land in the file the path names now, as the only line there when it is new.
TEST_F(AnalyticsSdkLog, EachEventGoesToTheFileThePathNamesThen) {
    iotest::TempDir other;
    struct Case {
        const char* name;
        std::function<void()> between;
        std::function<std::string()> fileAfter;
        std::string second;  // what that file holds afterwards
    };
    const std::vector<Case> cases = {
        {"kept", [] {}, [&] { return file(); }, eventLine("first") + eventLine("second")},
        {"removed", [&] { std::remove(file().c_str()); }, [&] { return file(); }, eventLine("second")},
        {"replaced",
         [&] {
             iotest::writeFile(data / "new", "{\"new\":1}\n");
             std::rename((data / "new").c_str(), file().c_str());
         },
         [&] { return file(); }, "{\"new\":1}\n" + eventLine("second")},
        {"moved aside", [&] { std::rename(file().c_str(), (data / "old").c_str()); }, [&] { return file(); },
         eventLine("second")},
        {"other folder", [&] { io::setAppDataPath(other.path + "/"); },
         [&] { return other / AnalyticsSdk::FILE_NAME; }, eventLine("second")},
        {"after reset", [] { AnalyticsSdk::reset(); }, [&] { return file(); },
         eventLine("first") + eventLine("second")},
    };
    for (const Case& c : cases) {
        io::setAppDataPath(data.path + "/");
        std::remove(file().c_str());
        std::remove((other / AnalyticsSdk::FILE_NAME).c_str());
        AnalyticsSdk::logEvent("first", {});
        c.between();
        AnalyticsSdk::logEvent("second", {});
        EXPECT_EQ(c.second, iotest::readFile(c.fileAfter())) << c.name;
    }
    EXPECT_EQ("", iotest::readFile(other / AnalyticsSdk::FILE_NAME)) << "nothing strays into the last folder used";
}

TEST_F(AnalyticsSdkLog, AFileThatCannotBeWrittenLosesTheLineNotTheEvent) {
    iotest::LogCapture logs;
    ASSERT_EQ(0, mkdir(file().c_str(), 0755));  // the log's name taken by a folder
    AnalyticsSdk::logEvent("lost", {});
    EXPECT_TRUE(logs.has(lang::log::ERROR, "Cannot open " + file())) << "the failure is told";
    ASSERT_EQ(0, rmdir(file().c_str()));
    AnalyticsSdk::logEvent("kept", {});
    EXPECT_EQ(eventLine("kept"), iotest::readFile(file()));
    ASSERT_EQ(2u, AnalyticsSdk::events().size());
    EXPECT_EQ("lost", AnalyticsSdk::events()[0].name);
}

// A name or parameter that is not UTF-8 has no JSON line that reads back as
// itself (the old line dropped its bytes): the line is left out and told.
TEST_F(AnalyticsSdkLog, AnEventWhoseTextIsNotUTF8LosesItsLineNotTheEvent) {
    iotest::LogCapture logs;
    AnalyticsSdk::logEvent("a\xff", {});
    AnalyticsSdk::logEvent("b", {{"k", "\xc0\xaf"}});
    AnalyticsSdk::logEvent("kept", {});
    EXPECT_EQ(eventLine("kept"), iotest::readFile(file()));
    EXPECT_TRUE(logs.has(lang::log::WARNING, "Event not written: Text is not UTF-8"));
    EXPECT_EQ(3u, AnalyticsSdk::events().size());
}

TEST_F(AnalyticsSdkLog, AWriteCutShortLeavesNoPartOfItsLine) {
    iotest::LogCapture logs;
    AnalyticsSdk::logEvent("whole", {});
    const std::string before = iotest::readFile(file());
    {
        iotest::FileSizeLimit limit(before.size() + 10);  // room for part of the next line only
        AnalyticsSdk::logEvent("too long to fit in ten bytes", {});
    }
    EXPECT_EQ(before, iotest::readFile(file()));
    EXPECT_TRUE(logs.has(lang::log::ERROR, "Cannot write " + file()));
    AnalyticsSdk::logEvent("after", {});
    EXPECT_EQ(before + eventLine("after"), iotest::readFile(file())) << "the next line starts a line";
}

}  // namespace
