// UUID texts and the installation id in the registry.
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include <pf/InstallationID.h>
#include <pf/UUID.h>
#include <util/RegistryAccessor.h>

#include "PfTestFixture.h"

namespace {

// Upper-case hex in 8-4-4-4-12 groups, version 4, RFC 4122 variant.
void expectVersion4(const std::string& id) {
    // 32 digits and 4 hyphens make 36 characters. The fatal check leaves this helper on a wrong
    // length, so the fixed indexes below cannot run past the end; the calling test goes on.
    ASSERT_EQ(36u, id.size()) << id;
    for (size_t i = 0; i < id.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            EXPECT_EQ('-', id[i]) << id;
        } else {
            // isxdigit accepts both cases, so lower case is ruled out separately. The casts are
            // needed because these functions are undefined for negative char values.
            EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(id[i])) &&
                        !std::islower(static_cast<unsigned char>(id[i])))
                << id;
        }
    }
    // Index 14 is the first digit of the third group and holds the version. Index 19 starts the
    // fourth group; its top two bits are 10, which leaves 8, 9, A or B.
    EXPECT_EQ('4', id[14]) << id;
    EXPECT_NE(std::string("89AB").find(id[19]), std::string::npos) << id;
}

}  // namespace

TEST(UUID, GeneratesDistinctVersion4Texts) {
    pf::UUID uuid;
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string id = uuid.generate();
        expectVersion4(id);
        seen.insert(id);
    }
    // The set drops duplicates, so 200 entries mean that no two texts were equal.
    EXPECT_EQ(200u, seen.size());
}

using InstallationID = pftest::PfTest;

TEST_F(InstallationID, MadeOnceAndKeptInTheRegistry) {
    const std::string first = pf::getInstallationID();
    expectVersion4(first);
    {
        util::RegistryAccessor registry;
        EXPECT_EQ(first, registry.getRegistry()["tesslo"]["installationID"].asString());
    }
    // Every accessor reloads the file, so this reads what a restarted process reads.
    EXPECT_EQ(first, pf::getInstallationID());
    EXPECT_EQ(first, pf::getInstallationID());
}

TEST_F(InstallationID, NonStringValueIsReplaced) {
    // A number, an object and a boolean each stand where a string is expected. Every round
    // overwrites the valid id left by the round before.
    for (util::JSON value : {util::JSON(12345), util::JSON(util::JSON::Type::Object), util::JSON(true)}) {
        {
            // The scope ends this accessor before the id is requested, so its changes have to be
            // in the file by then. The neighbouring key shows that replacing the id leaves the
            // rest of the section alone.
            util::RegistryAccessor registry;
            registry.getRegistry()["tesslo"]["installationID"] = value;
            registry.getRegistry()["tesslo"]["other"] = util::JSON("kept");
        }
        const std::string id = pf::getInstallationID();
        expectVersion4(id);
        util::RegistryAccessor registry;
        EXPECT_EQ(id, registry.getRegistry()["tesslo"]["installationID"].asString());
        EXPECT_EQ("kept", registry.getRegistry()["tesslo"]["other"].asString());
    }
}

TEST(DeviceID, IsAlwaysEmpty) {
    // Asked twice, so that a value made and stored by the first call would show in the second.
    EXPECT_EQ("", pf::getDeviceID());
    EXPECT_EQ("", pf::getDeviceID());
}
