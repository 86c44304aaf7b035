/*
 * Answers metadata requests and serves asset bytes through one shared lookup, so the announced
 * size and default hash come from the same source as the body. Publishing a name adds a route
 * whose handler keeps the name and not the bytes; content is looked up at each request, so a
 * replaced asset shows at once. lock_ guards the in-memory files, faults and Accept-Ranges values
 * that the fixture methods fill and the handlers read. A CDN request goes through lookup,
 * Accept-Ranges, HEAD, fault choice and range slicing in that order, and body faults come last.
 */
#include <cloudsim/AssetsService.h>

#include <cloudsim/Server.h>
#include <cloudsim/SessionServices.h>
#include <core/Md5.h>
#include <util/JSON.h>

#include <fstream>
#include <sstream>

namespace cloudsim {
namespace {

std::string md5Of(const std::string& bytes) {
    qvs::Md5 md5;
    md5.update(bytes.data(), bytes.size());
    md5.finalize();
    return md5.hexdigest();
}

// "bytes=a-b" or "bytes=a-": false for any other form.
bool parseRange(const std::string& header, size_t& first, size_t& last, bool& open) {
    const std::string prefix = "bytes=";
    if (header.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string spec = header.substr(prefix.size());
    const size_t dash = spec.find('-');
    // A dash in first place is a suffix range such as "bytes=-500", and a comma means several
    // ranges. Both are turned down, and cdn then sends the whole file with 200.
    if (dash == std::string::npos || dash == 0 || spec.find(',') != std::string::npos) return false;
    try {
        size_t used = 0;
        first = std::stoull(spec.substr(0, dash), &used);
        // stoull stops at the first character it can't use. For "12x-20" it stops after 2
        // characters while the dash is at 3, so the header is refused.
        if (used != dash) return false;
        // For "100-" the dash is at 3 and the size is 4, so open is set and last keeps the
        // caller's value.
        open = dash + 1 == spec.size();
        if (!open) {
            last = std::stoull(spec.substr(dash + 1), &used);
            if (used != spec.size() - dash - 1 || last < first) return false;
        }
    } catch (const std::exception&) {
        // stoull throws when there are no digits or the number is too large; either counts as an
        // unusable range, not as a failed request.
        return false;
    }
    return true;
}

}  // namespace

// Names already in the section get their CDN routes here; later ones get them from addAsset or
// putFile. The handlers capture this, so the service must stay alive and in place while the server
// can call them.
AssetsService::AssetsService(Server& server) : server_(server) {
    server.route("GET", "/apdrive/1/apps/{app}/assets", [this](Exchange& x) { metadata(x, false); });
    server.route("POST", "/apdrive/2/apps/{app}/assets", [this](Exchange& x) { metadata(x, true); });
    const util::JSON section = server.section("assets");
    if (const util::JSON::Object* o = section.type() == util::JSON::Type::Object ? &section.asObject() : nullptr)
        for (const auto& m : *o) publish(m.first);
}

std::string AssetsService::cdnPath(const std::string& name) { return "/cdn/" + name; }
std::string AssetsService::cdnUrl(const std::string& name) const { return server_.url() + cdnPath(name); }

void AssetsService::publish(const std::string& name) {
    // The name is captured by value because the handler runs long after this call's argument is
    // gone.
    server_.route("GET", cdnPath(name), [this, name](Exchange& x) { cdn(x, name); });
}

std::string AssetsService::addAsset(const std::string& name, const std::string& content, const std::string& hash,
                                    bool acceptRanges) {
    util::JSON section = server_.section("assets");
    util::JSON entry(util::JSON::Type::Object);
    entry["content"] = util::JSON(std::string(content));
    // An empty hash is left out, not stored as "": lookup announces a stored text as it is and
    // computes the MD5 only when the member is absent.
    if (!hash.empty()) entry["hash"] = util::JSON(std::string(hash));
    if (!acceptRanges) entry["acceptRanges"] = util::JSON(false);
    // The entry is replaced whole, so a hash or acceptRanges setting from an earlier asset of this
    // name doesn't survive.
    section[name] = entry;
    server_.setSection("assets", section);
    publish(name);
    return cdnUrl(name);
}

std::string AssetsService::putFile(const std::string& name, const std::string& content) {
    {
        std::lock_guard<std::mutex> g(lock_);
        files_[name] = content;
    }
    // The bytes are stored before the route is added, so even the first request finds them.
    publish(name);
    return cdnUrl(name);
}

// This value takes the place of the section's acceptRanges flag in the header. With "" cdn adds no
// Accept-Ranges header of its own.
void AssetsService::setAcceptRanges(const std::string& name, const std::string& value) {
    std::lock_guard<std::mutex> g(lock_);
    acceptRanges_[name] = value;
}

void AssetsService::addCdnFault(const std::string& name, const CdnFault& fault) {
    std::lock_guard<std::mutex> g(lock_);
    faults_[name].push_back(fault);
}

// Tries putFile's bytes first, then the section, so a published file hides a section entry of the
// same name. Inline "content" wins over "file".
bool AssetsService::lookup(const std::string& name, std::string& content, std::string& hash,
                           bool& acceptRanges) const {
    acceptRanges = true;
    hash.clear();
    {
        std::lock_guard<std::mutex> g(lock_);
        auto it = files_.find(name);
        if (it != files_.end()) {
            content = it->second;
            hash = md5Of(content);
            return true;
        }
    }
    const util::JSON section = server_.section("assets");
    const util::JSON* entry = section.tryGet(name);
    if (!entry || entry->type() != util::JSON::Type::Object) return false;
    if (const std::string* text = entry->tryGetString("content")) {
        content = *text;
    } else if (const std::string* file = entry->tryGetString("file")) {
        std::ifstream in(*file, std::ios::binary);
        // A file that can't be opened makes the name unknown: cdn answers 404 and metadata lists
        // it as failed.
        if (!in) return false;
        std::stringstream ss;
        ss << in.rdbuf();
        content = ss.str();
    } else {
        return false;
    }
    const std::string* announced = entry->tryGetString("hash");
    hash = announced ? *announced : md5Of(content);
    if (const util::JSON* ranges = entry->tryGet("acceptRanges"))
        acceptRanges = ranges->type() != util::JSON::Type::Bool || ranges->asBool();
    return true;
}

// Both versions collect names and then share one path. Found assets and failed names keep the
// order of the request, and a repeated name is answered each time.
void AssetsService::metadata(Exchange& x, bool post) {
    if (!server_.sessions().authorised(x)) return;
    std::vector<std::string> names;
    if (post) {
        const util::JSON body = util::JSON::parse(x.body);
        if (const util::JSON::Array* list = body.tryGetArray("names"))
            for (const util::JSON& n : *list) names.push_back(n.asString());
    } else {
        for (const auto& q : x.query)
            if (q.first == "name") names.push_back(q.second);
    }
    util::JSON assets(util::JSON::Type::Array), failed(util::JSON::Type::Array);
    for (const std::string& name : names) {
        std::string content, hash;
        bool ranges;
        if (!lookup(name, content, hash, ranges)) {
            failed.asArray().push_back(util::JSON(std::string(name)));
            continue;
        }
        util::JSON a(util::JSON::Type::Object);
        a["name"] = util::JSON(std::string(name));
        a["hash"] = util::JSON(std::string(hash));
        a["size"] = util::JSON(static_cast<int64_t>(content.size()));
        a["cdnURL"] = util::JSON(cdnUrl(name));
        assets.asArray().push_back(a);
    }
    util::JSON answer(util::JSON::Type::Object);
    answer["assets"] = assets;
    answer["failedAssets"] = failed;
    // One unknown name turns the status to 404, but the body still carries the assets that were
    // found. A request without names gets 200 and two empty lists.
    x.status = failed.size() == 0 ? 200 : 404;
    x.responseBody = answer.toString();
}

// Picks the first queued fault that suits the request and uses up one of its turns.
bool AssetsService::takeFault(const std::string& name, bool ranged, CdnFault& out) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = faults_.find(name);
    if (it == faults_.end()) return false;
    for (auto f = it->second.begin(); f != it->second.end(); ++f) {
        const bool rangeOnly = f->kind == CdnFault::IGNORE_RANGE || f->kind == CdnFault::STATUS_ON_RANGE;
        // A range fault stays queued until a ranged GET comes. With IGNORE_RANGE then SLOW queued,
        // a plain GET takes SLOW and leaves IGNORE_RANGE waiting.
        if (rangeOnly && !ranged) continue;
        out = *f;
        // A count of 2 drops to 1 and stays; a count of 1 drops to 0 and is erased. A negative
        // count isn't touched, so that fault keeps applying. Erasing invalidates f, hence the
        // return right after.
        if (f->count > 0 && --f->count == 0) it->second.erase(f);
        return true;
    }
    return false;
}

void AssetsService::cdn(Exchange& x, const std::string& name) {
    std::string content, hash;
    bool acceptRanges;
    if (!lookup(name, content, hash, acceptRanges)) {
        x.status = 404;
        x.responseBody = "not found";
        return;
    }
    x.contentType = "application/octet-stream";
    // The HTTP server announces "bytes" on its own unless told otherwise.
    std::string rangesValue = acceptRanges ? "bytes" : "none";
    {
        std::lock_guard<std::mutex> g(lock_);
        auto it = acceptRanges_.find(name);
        if (it != acceptRanges_.end()) rangesValue = it->second;
    }
    if (!rangesValue.empty()) x.responseHeaders.emplace_back("Accept-Ranges", rangesValue);
    // HEAD leaves before takeFault, so probing a file doesn't use up a fault meant for a GET.
    if (x.method == "HEAD") {
        x.responseHeaders.emplace_back("Content-Length", std::to_string(content.size()));
        return;
    }
    x.stream = true;
    const std::string range = x.header("Range");
    size_t first = 0, last = 0;
    bool open = false;
    const bool ranged = !range.empty() && parseRange(range, first, last, open);
    CdnFault fault;
    const bool faulty = takeFault(name, ranged, fault);
    if (faulty && fault.kind == CdnFault::STATUS_ON_RANGE) {
        // Streaming is for file bytes; this refusal and the 416 below go out as ordinary answers.
        x.stream = false;
        x.status = fault.status;
        x.responseBody = "{\"error\":\"range refused\"}";
        x.contentType = "application/json";
        return;
    }
    if (ranged && !(faulty && fault.kind == CdnFault::IGNORE_RANGE)) {
        // A last position past the end means the last byte.
        if (first >= content.size() && !content.empty()) {
            x.stream = false;
            x.status = 416;
            x.responseHeaders.emplace_back("Content-Range", "bytes */" + std::to_string(content.size()));
            return;
        }
        // end is one past the last byte sent. Of 10 bytes, "bytes=2-5" gives end 6 and 4 bytes;
        // "bytes=8-20" is cut to end 10 and 2 bytes, "8-9/10". The size test comes first, so last
        // + 1 can't overflow.
        const size_t end = open || last >= content.size() ? content.size() : last + 1;
        x.status = 206;
        x.responseHeaders.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" +
                                                            std::to_string(end == 0 ? 0 : end - 1) + "/" +
                                                            std::to_string(content.size()));
        content = content.substr(std::min(first, content.size()), end - std::min(first, end));
    } else {
        x.status = 200;
    }
    // Body faults act on the slice already cut, so CLOSE_AFTER counts bytes from the start of the
    // range, not of the file.
    if (faulty) {
        switch (fault.kind) {
        case CdnFault::CLOSE_AFTER: x.streamCloseAfter = fault.bytes; break;
        case CdnFault::CORRUPT:
            // Inverting all bits changes each byte, 0x41 to 0xBE for example, so the length still
            // fits the headers. Only this request's bytes change; the stored asset stays intact.
            for (char& c : content) c = static_cast<char>(~c);
            break;
        case CdnFault::SLOW:
            x.streamChunk = fault.bytes;
            x.streamDelayMs = fault.ms;
            break;
        default: break;
        }
    }
    x.responseBody = content;
}

}  // namespace cloudsim
