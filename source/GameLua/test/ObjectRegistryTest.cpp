// The records by name: lookups through the hash index agree with the ordered
// map after every change, erasing from the middle of probe runs included, and
// the flat walk follows name order.
#include <GameLua/detail/ObjectRegistry.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <GameLua/GameObject.h>

namespace gameluatest {
namespace {

using gamelua::detail::ObjectRegistry;

struct Records {
    // Every record made stays alive for the test: the registry owns none.
    GameObject* make(const std::string& name) {
        owned.push_back(std::make_unique<GameObject>());
        owned.back()->name = name;
        return owned.back().get();
    }
    std::vector<std::unique_ptr<GameObject>> owned;
};

// The registry answers exactly as the reference map for every name ever used
// (and a few never used), and walks its records in the map's order.
void expectSame(const ObjectRegistry& registry, const std::map<std::string, GameObject*>& reference,
                const std::vector<std::string>& names) {
    ASSERT_EQ(registry.size(), reference.size());
    for (const std::string& name : names) {
        const auto it = reference.find(name);
        EXPECT_EQ(registry.lookup(name), it == reference.end() ? nullptr : it->second) << name;
        EXPECT_EQ(registry.find(name) == registry.end(), it == reference.end()) << name;
    }
    for (const char* absent : {"", "never", "block_", "block_00000"}) {
        if (!reference.count(absent)) {
            EXPECT_EQ(registry.lookup(absent), nullptr) << absent;
        }
    }
    std::vector<GameObject*> expected;
    for (const auto& entry : reference) expected.push_back(entry.second);
    EXPECT_EQ(registry.inOrder(), expected);
}

TEST(ObjectRegistry, AgreesWithAnOrderedMapThroughPutsReplacementsAndErasures) {
    Records records;
    ObjectRegistry registry;
    std::map<std::string, GameObject*> reference;
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) names.push_back("block_" + std::to_string(i * 7919 % 1000));
    names.push_back("a name longer than the short-string buffer of std::string");

    // Puts grow the index several times; a name put again replaces its record.
    for (const std::string& name : names) {
        GameObject* o = records.make(name);
        registry.put(o);
        reference[name] = o;
    }
    expectSame(registry, reference, names);
    for (size_t i = 0; i < names.size(); i += 10) {
        GameObject* o = records.make(names[i]);
        registry.put(o);
        reference[names[i]] = o;
    }
    expectSame(registry, reference, names);

    // Erasures in a shuffled order cut holes in the middle of probe runs; the
    // names after a hole must stay reachable.
    std::vector<std::string> order = names;
    std::mt19937 random(7);
    std::shuffle(order.begin(), order.end(), random);
    for (size_t i = 0; i < order.size(); ++i) {
        registry.erase(order[i]);
        reference.erase(order[i]);
        if (i % 37 == 0) expectSame(registry, reference, names);
    }
    expectSame(registry, reference, names);
    registry.erase("never");  // erasing an absent name changes nothing

    // After the index emptied by erasures, and after clear, it fills again.
    for (size_t i = 0; i < 40; ++i) {
        GameObject* o = records.make(names[i]);
        registry.put(o);
        reference[names[i]] = o;
    }
    expectSame(registry, reference, names);
    registry.clear();
    reference.clear();
    expectSame(registry, reference, names);
    registry.put(records.make("again"));
    EXPECT_NE(registry.lookup("again"), nullptr);
}

TEST(ObjectRegistry, RunsOfLookupsFindTheSameAsSingleLookupsWhateverChangesBetweenThem) {
    // The run's hints name records and slots that later changes free or move;
    // every answer must still be the map's.
    Records records;
    ObjectRegistry registry;
    std::map<std::string, GameObject*> reference;
    std::vector<std::string> names;
    for (int i = 0; i < 64; ++i) names.push_back("o" + std::to_string(i));
    for (const std::string& name : names) {
        GameObject* o = records.make(name);
        registry.put(o);
        reference[name] = o;
    }
    std::mt19937 random(11);
    for (int round = 0; round < 6; ++round) {
        for (int pass = 0; pass < 2; ++pass) {
            for (const std::string& name : names) {
                const auto it = reference.find(name);
                EXPECT_EQ(registry.lookupInRun(name.data(), name.size()),
                          it == reference.end() ? nullptr : it->second)
                    << name;
            }
        }
        // Between runs: erase some names, make others anew, in random places.
        for (int k = 0; k < 10; ++k) {
            const std::string& name = names[random() % names.size()];
            if (random() % 2) {
                registry.erase(name);
                reference.erase(name);
            } else {
                GameObject* o = records.make(name);
                registry.put(o);
                reference[name] = o;
            }
        }
        expectSame(registry, reference, names);
    }
    EXPECT_EQ(registry.lookupInRun("never", 5), nullptr);
}

TEST(ObjectRegistry, LooksUpByLengthNotByTerminator) {
    Records records;
    ObjectRegistry registry;
    GameObject* box = records.make("box");
    registry.put(box);
    const char text[] = "boxes";
    EXPECT_EQ(registry.lookup(text, 3), box);
    EXPECT_EQ(registry.lookup(text, 5), nullptr);
    EXPECT_EQ(registry.lookup(text, 2), nullptr);
}

}  // namespace
}  // namespace gameluatest
