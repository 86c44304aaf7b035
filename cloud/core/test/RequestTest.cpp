// Request values: forms, queries, header sets, bodies, endpoint composition,
// the timeout rule and the exception.
#include <gtest/gtest.h>

#include <core/DefaultTimeout.h>
#include <core/Exception.h>
#include <core/FormDataBody.h>
#include <core/JsonBody.h>
#include <core/ServiceRequest.h>
#include <core/IdentitySessionBase.h>

namespace {

using qvs::FormData;
using qvs::Request;
using qvs::ServiceRequest;

// Checks the values a cloud call is built from, without sending anything: form data, requests and
// their bodies, service requests, timeouts and the exception. FixedSession supplies just a server
// URL and an app id, with no headers or tokens, so each composed URL depends only on the test's
// own values. ServiceRequest::createRequest takes such a session and yields the Request whose URL
// or timeout is compared.
struct FixedSession : qvs::IdentitySessionBase {
    explicit FixedSession(const std::string& base, const std::string& app) {
        p.serverUrl = base;
        p.appId = app;
    }
    std::vector<std::string> getHeaders() override { return {}; }
    std::string getAccountId() override { return ""; }
    std::string getPublicAccountId() override { return ""; }
    std::string getAccessToken() override { return ""; }
    const qvs::IdentitySessionParameters& getServerUrl() const override { return p; }
    qvs::IdentitySessionParameters p;
};

TEST(CloudFormData, EncodingSetAndJson) {
    FormData form;
    EXPECT_EQ("", form.toString());
    form.add("a b", "x/y");
    form.add("k", "v");
    form.add("a", "");
    EXPECT_EQ("a%20b=x%2Fy&k=v&a=", form.toString());

    FormData twice;
    twice.add("a", "1");
    twice.add("b", "2");
    twice.add("a", "3");
    // Changes the value of both "a" pairs where they stand and removes neither; a name not yet
    // present, like "c" below, is appended.
    twice.set("a", "9");
    EXPECT_EQ("a=9&b=2&a=9", twice.toString());
    twice.set("c", "new");
    EXPECT_EQ("a=9&b=2&a=9&c=new", twice.toString());

    FormData repeated;
    repeated.add("a", "1");
    repeated.add("a", "2");
    // A JSON object holds one member per name, so the later pair wins, while toString() keeps
    // repeated pairs.
    EXPECT_EQ("{\"a\":\"2\"}", repeated.toJSON().toString());
}

TEST(CloudRequest, QueryHeadersAndBodies) {
    Request r("http://h/p");
    EXPECT_EQ("http://h/p", r.getUrl());
    r.addParameter({"a b", "x/y"});
    r.addParameter({"k", "v"});
    EXPECT_EQ("http://h/p?a%20b=x%2Fy&k=v", r.getUrl());

    r.addHeader("X-Access-Token: t");
    r.addHeader("Wexel-Sgs: 1");
    r.addHeader("X-Access-Token: t");
    util::JSON json;
    json["a"] = 1;
    r.setBody(qvs::JsonBody(json));
    // Header lines are kept as whole strings, sorted and without repeats: the token line added
    // twice counts once, and the JSON body brings its own Content-type line, which makes three.
    const std::vector<std::string> lines(r.getHeaders().begin(), r.getHeaders().end());
    EXPECT_EQ((std::vector<std::string>{"Content-type: application/json", "Wexel-Sgs: 1", "X-Access-Token: t"}),
              lines);
    EXPECT_EQ("{\"a\":1}", r.getBody());
    FormData form;
    form.add("z", "1");
    r.setBody(qvs::FormDataBody(form));
    // A second setBody appends its text to the first and adds its own Content-type line beside the
    // JSON one, so the count goes from 3 to 4.
    EXPECT_EQ("{\"a\":1}z=1", r.getBody());
    EXPECT_EQ(4u, r.getHeaders().size());
    EXPECT_EQ(1u, r.getHeaders().count("Content-type: application/x-www-form-urlencoded"));
    // The whole sum is "null", the text of a default JsonBody, so a request without a body must
    // contribute an empty string.
    EXPECT_EQ("null", Request("u").getBody() + qvs::JsonBody().getText());

    Request copy(r);
    copy.addHeader("Extra: 1");
    // Assigning a request to itself must keep its contents: the four copied lines plus Extra make
    // five.
    copy = copy;
    EXPECT_EQ(5u, copy.getHeaders().size());
    EXPECT_EQ(4u, r.getHeaders().size()) << "copies are deep";
}

TEST(CloudServiceRequest, UrlCompositionAsJoined) {
    const struct {
        std::string base, app, service, version, path;
        bool scoped;
        std::string url;
    } cases[] = {
        {"B", "A", "session", "1", "sessions", true, "B/session/1/apps/A/sessions"},
        {"B", "A", "identity", "2.0", "external/auth", false, "B/identity/2.0/external/auth"},
        {"B", "", "session", "1", "time", true, "B/session/1/apps//time"},
        {"http://h/", "A", "s", "1", "p", false, "http://h//s/1/p"},
        {"B", "A", "s", "1", "", false, "B/s/1/"},
    };
    for (const auto& c : cases) {
        ServiceRequest sr(c.service, c.version, c.path, c.scoped);
        sr.addParameter({"q", "1 2"});
        EXPECT_EQ(c.url + "?q=1%202", sr.createRequest(FixedSession(c.base, c.app)).getUrl());
    }
    ServiceRequest moved("identity", "2.0", "profile/own", false);
    // The URL is composed in createRequest, so a version set after construction still counts.
    moved.setVersion("3.0");
    EXPECT_EQ("B/identity/3.0/profile/own", moved.createRequest(FixedSession("B", "A")).getUrl());
}

TEST(CloudServiceRequest, TimeoutRule) {
    const struct {
        int set;  // -2: never set
        int result;
    } cases[] = {{-2, 0}, {-1, 0}, {0, 0}, {5000, 5000}};
    // An unset timeout and -1 both become 0, the same value as the default checked below, while
    // 5000 passes through.
    for (const auto& c : cases) {
        ServiceRequest sr("s", "1", "p", false);
        if (c.set != -2) sr.setTimeout(c.set);
        const Request r = sr.createRequest(FixedSession("B", "A"));
        EXPECT_EQ(c.result, r.getTimeout()) << c.set;
    }
    EXPECT_EQ(0, qvs::core::getDefaultTimeout());
    EXPECT_EQ(0, qvs::core::effectiveTimeout(0));
    EXPECT_EQ(20000, qvs::core::effectiveTimeout(20000));
}

TEST(CloudException, CodeAndVerbatimMessage) {
    EXPECT_EQ(-1, qvs::Exception("m").getCode());
    // The text contains "{0}" to show that a plain message is not treated as a format, so braces
    // in a server's answer survive; placeholders are filled only through lang::Format.
    const qvs::Exception e("{\"error\":\"x {0}\"}", 404);
    EXPECT_EQ(404, e.getCode());
    EXPECT_STREQ("{\"error\":\"x {0}\"}", e.what());
    EXPECT_STREQ("Login level 1 failure: 201", qvs::Exception(lang::Format("Login level 1 failure: {0}", 201)).what());
}

}  // namespace
