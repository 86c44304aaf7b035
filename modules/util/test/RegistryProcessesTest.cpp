// Two processes saving the registry at once (two game instances, or the game and
// a tool): every load must give one writer's whole tree, and nothing may be moved
// aside as corrupt.
#include <util/RegistryAccessor.h>

#include <util/detail/RegistryKey.h>

#include <io/AppFolders.h>
#include <io/test/TempDir.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

using util::JSON;
using util::RegistryAccessor;

namespace {

const char* const TEST_KEY_HEX = "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F";

// Large enough that a save takes several writes to the file.
std::string payloadOf(const std::string& writer) { return std::string(20000, writer[0]); }

// False when the tree is not the empty start nor one writer's whole tree.
bool whole(const JSON& tree) {
    if (tree.type() != JSON::Type::Object) return false;
    if (tree.size() == 0) return true;
    if (tree.size() != 3 || !tree.has("writer") || !tree.has("payload") || !tree.has("n")) return false;
    const std::string writer = tree.getString("writer");
    return (writer == "parent" || writer == "child") && tree.getString("payload") == payloadOf(writer);
}

// Loads, checks and saves with writer's values until the time is up; the count
// of loads that were not whole.
int saveUntil(const std::string& writer, std::chrono::steady_clock::time_point end) {
    int broken = 0;
    for (int n = 0; std::chrono::steady_clock::now() < end; ++n) {
        RegistryAccessor accessor;
        JSON& tree = accessor.getRegistry();
        if (!whole(tree)) ++broken;
        tree = JSON(JSON::Type::Object);
        tree["writer"] = JSON(writer);
        tree["payload"] = JSON(payloadOf(writer));
        tree["n"] = JSON(n);
    }
    return broken;
}

TEST(RegistryProcesses, TwoProcessesSavingAtOnceKeepAWholeRegistry) {
    iotest::FolderGuard folders;
    iotest::TempDir dir;
    setenv(util::detail::REGISTRY_KEY_VARIABLE, TEST_KEY_HEX, 1);
    io::setAppDataPath(dir.path + "/");
    { RegistryAccessor create; }

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) _exit(saveUntil("child", end) == 0 ? 0 : 1);
    const int brokenHere = saveUntil("parent", end);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    EXPECT_EQ(brokenHere, 0) << "loads in this process that were not one writer's tree";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child loaded a tree that was not one writer's";
    EXPECT_TRUE(iotest::namesStartingWith(dir.path, RegistryAccessor::CORRUPT_FILE_NAME).empty());
    EXPECT_EQ(iotest::namesStartingWith(dir.path, RegistryAccessor::FILE_NAME),
              std::vector<std::string>{RegistryAccessor::FILE_NAME})
        << "no temporary file is left";
    RegistryAccessor last;
    EXPECT_TRUE(whole(last.getRegistry()));
    EXPECT_EQ(last.getRegistry().size(), 3u);
}

}  // namespace
