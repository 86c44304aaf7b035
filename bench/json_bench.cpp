// util::JSON parse and compact write beside RapidJSON (DOM) and nlohmann::json on
// the same bytes: a ~2 MB sprite-atlas document (one object per frame, members in
// the order atlas tools write them) and 10,000 small cloud-service answers parsed
// one by one. Fixtures are generated at start-up from a fixed seed.
#include <BenchReport.h>

#include <util/JSON.h>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

std::string atlasText() {
    std::mt19937 random(1234);
    std::string s = "{\n\t\"frames\": {\n";
    // snprintf cuts off what doesn't fit, which would leave invalid JSON, so check this size when
    // adding members to a frame.
    char line[512];
    int x = 0, y = 0;
    const int frames = 8600;
    for (int i = 0; i < frames; ++i) {
        // Both sizes lie between 8 and 127.
        const int w = 8 + static_cast<int>(random() % 120), h = 8 + static_cast<int>(random() % 120);
        if (x + w > 4096) {
            x = 0;
            // Rows are 130 apart, more than the tallest sprite. The position wraps to stay inside
            // the sheet: after 4030 comes 4160 % 4096 = 64. Later frames may thus cover earlier
            // ones, which doesn't matter to a parser.
            y = (y + 130) % 4096;
        }
        std::snprintf(line, sizeof line,
                      "\t\t\"sprites/%s_%05d.png\": {\"frame\": {\"x\": %d, \"y\": %d, \"w\": %d, \"h\": %d}, "
                      "\"rotated\": %s, \"trimmed\": true, \"spriteSourceSize\": {\"x\": %d, \"y\": %d, \"w\": %d, "
                      "\"h\": %d}, \"sourceSize\": {\"w\": %d, \"h\": %d}, \"pivot\": {\"x\": %.4f, \"y\": %.4f}}%s\n",
                      i % 3 == 0 ? "hero" : i % 3 == 1 ? "enemy" : "prop", i, x, y, w, h,
                      random() % 4 == 0 ? "true" : "false", static_cast<int>(random() % 4),
                      static_cast<int>(random() % 4), w, h, w + 4, h + 4, (random() % 1000) / 1000.0,
                      (random() % 1000) / 1000.0, i + 1 < frames ? "," : "");
        s += line;
        x += w + 2;
    }
    s += "\t},\n\t\"animations\": {\n";
    for (int a = 0; a < 40; ++a) {
        s += "\t\t\"anim_" + std::to_string(a) + "\": [";
        // The comma goes in front of every name but the first, since JSON allows none after the
        // last.
        for (int k = 0; k < 12; ++k) s += (k ? ", \"" : "\"") + std::string("sprites/hero_") + std::to_string(a * 12 + k) + ".png\"";
        s += a + 1 < 40 ? "],\n" : "]\n";
    }
    s += "\t},\n\t\"meta\": {\"app\": \"atlas packer\", \"version\": \"1.0\", \"image\": \"atlas.png\", "
         "\"format\": \"RGBA8888\", \"size\": {\"w\": 4096, \"h\": 4096}, \"scale\": \"1\", "
         "\"note\": \"caf\\u00e9 \\ud83d\\ude00 \\\"quoted\\\"\"}\n}\n";
    return s;
}

std::vector<std::string> answerTexts() {
    std::mt19937 random(99);
    std::vector<std::string> out;
    char text[1024];
    for (int i = 0; i < 10000; ++i) {
        // Mixes nested objects, arrays, integers, decimals and nulls in one short line. The text
        // buffer has to hold all of it, as a cut answer would no longer parse.
        std::snprintf(text, sizeof text,
                      "{\"status\":200,\"requestId\":\"req-%08x-%04x\",\"serverTime\":%lld,\"data\":{\"player\":{"
                      "\"id\":\"p%06d\",\"name\":\"Player %d\",\"level\":%d,\"xp\":%.2f,\"flags\":[\"vip\",\"beta\"]},"
                      "\"wallet\":{\"coins\":%d,\"gems\":%d,\"currency\":\"EUR\"},\"items\":[{\"sku\":\"sword_%d\","
                      "\"count\":%d},{\"sku\":\"potion\",\"count\":%d}],\"session\":{\"token\":\"tok_%08x%08x\","
                      "\"expiresIn\":3600,\"refresh\":null}},\"error\":null}",
                      static_cast<unsigned>(random()), static_cast<unsigned>(random() & 0xffff),
                      1700000000000LL + i * 37, i, i, 1 + static_cast<int>(random() % 99),
                      (random() % 1000000) / 100.0, static_cast<int>(random() % 100000),
                      static_cast<int>(random() % 500), static_cast<int>(random() % 20),
                      1 + static_cast<int>(random() % 5), static_cast<int>(random() % 10),
                      static_cast<unsigned>(random()), static_cast<unsigned>(random()));
        out.push_back(text);
    }
    return out;
}

// Built on first use, so the registration below can call it during static initialisation without
// depending on the order of globals.
const std::string& atlas() {
    static const std::string text = atlasText();
    return text;
}

// The vector lives until the program exits, which lets the benchmarks keep a pointer to it.
const std::vector<std::string>& answers() {
    static const std::vector<std::string> texts = answerTexts();
    return texts;
}

size_t totalBytes(const std::vector<std::string>& texts) {
    size_t n = 0;
    for (const std::string& t : texts) n += t.size();
    return n;
}

// --- parsing -----------------------------------------------------------------

void parseOurs(benchmark::State& state, const std::vector<std::string>* texts) {
    // Parsing is rated by input bytes, the same figure for all three libraries.
    const size_t bytes = totalBytes(*texts);
    for (auto _ : state) {
        for (const std::string& t : *texts) {
            // The value dies at the end of each pass, so freeing the tree is timed along with
            // building it.
            util::JSON value = util::JSON::parse(t);
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void parseRapid(benchmark::State& state, const std::vector<std::string>* texts) {
    const size_t bytes = totalBytes(*texts);
    for (auto _ : state) {
        for (const std::string& t : *texts) {
            // A new document for each text, so its allocator starts empty and no memory is carried
            // over from the previous parse.
            rapidjson::Document d;
            d.Parse(t.data(), t.size());
            // RapidJSON reports bad input through this flag instead of throwing, so without the
            // test a failed parse would pass as a fast one.
            if (d.HasParseError()) state.SkipWithError("rapidjson parse error");
            benchmark::DoNotOptimize(d);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void parseNlohmann(benchmark::State& state, const std::vector<std::string>* texts) {
    const size_t bytes = totalBytes(*texts);
    for (auto _ : state) {
        for (const std::string& t : *texts) {
            // Throws on bad input, which is why no error test follows.
            nlohmann::json j = nlohmann::json::parse(t);
            benchmark::DoNotOptimize(j);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// --- writing -----------------------------------------------------------------

void writeOurs(benchmark::State& state, const std::vector<std::string>* texts) {
    // Parsed before the timed loop, so only writing is measured.
    std::vector<util::JSON> values;
    for (const std::string& t : *texts) values.push_back(util::JSON::parse(t));
    size_t bytes = 0;
    for (auto _ : state) {
        // Starts again at zero each iteration, so after the loop it holds the output of one full
        // pass, which is then multiplied by the iterations.
        bytes = 0;
        for (const util::JSON& v : values) {
            std::string out = v.toString(false);
            // Writing is rated by the bytes produced. Libraries may print the same number
            // differently, so each is credited with its own output length.
            bytes += out.size();
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void writeRapid(benchmark::State& state, const std::vector<std::string>* texts) {
    // Created at full length and parsed in place, because a RapidJSON document can't be copied.
    std::vector<rapidjson::Document> docs(texts->size());
    for (size_t i = 0; i < texts->size(); ++i) docs[i].Parse((*texts)[i].data(), (*texts)[i].size());
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const rapidjson::Document& d : docs) {
            // A new buffer for each document, so its growth is timed, just as the other two build
            // a new string every time.
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
            d.Accept(writer);
            bytes += buffer.GetSize();
            benchmark::DoNotOptimize(buffer.GetString());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void writeNlohmann(benchmark::State& state, const std::vector<std::string>* texts) {
    std::vector<nlohmann::json> docs;
    for (const std::string& t : *texts) docs.push_back(nlohmann::json::parse(t));
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const nlohmann::json& j : docs) {
            // Without an indent argument dump() writes the compact form, matching the other
            // writers.
            std::string out = j.dump();
            bytes += out.size();
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

using Case = void (*)(benchmark::State&, const std::vector<std::string>*);

// Both entries get the same prefix, with ours first. Only the pointer to the texts is stored, so
// they must still exist when the benchmarks run, long after this returns.
void registerPair(const std::string& name, Case ours, Case peer, const std::vector<std::string>* texts) {
    benchmark::RegisterBenchmark((name + "/ours").c_str(), ours, texts);
    benchmark::RegisterBenchmark((name + "/peer").c_str(), peer, texts);
}

const bool registered = [] {
    // Static because the benchmarks use its address after this lambda has returned. Wrapping the
    // single document in a vector lets it go through the same loops as the many small answers.
    static const std::vector<std::string> atlasSet = {atlas()};
    const std::vector<std::string>* sets[] = {&atlasSet, &answers()};
    const char* labels[] = {"atlas", "answers"};
    for (int k = 0; k < 2; ++k) {
        const std::string l = labels[k];
        // Our side is registered once for each peer, so it is measured twice per set and each pair
        // can be read by itself.
        registerPair("JsonParse/" + l + "/vs-rapidjson", parseOurs, parseRapid, sets[k]);
        registerPair("JsonParse/" + l + "/vs-nlohmann", parseOurs, parseNlohmann, sets[k]);
        registerPair("JsonWrite/" + l + "/vs-rapidjson", writeOurs, writeRapid, sets[k]);
        registerPair("JsonWrite/" + l + "/vs-nlohmann", writeOurs, writeNlohmann, sets[k]);
    }
    std::printf("fixtures: atlas %zu bytes, %zu answers of %zu bytes in all\n", atlas().size(), answers().size(),
                totalBytes(answers()));
    return true;
}();

}  // namespace

PLUMORA_BENCH_MAIN()
