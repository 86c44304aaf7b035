// Secrets hidden from log text: the access-token header, form pairs, JSON members.
#include <gtest/gtest.h>

#include <core/LogMask.h>
#include <core/test/SecretAnswers.h>
#include <util/JSON.h>

namespace {

// Checks that secrets are taken out of text meant for the log. The table compares the whole output
// of maskSecrets, so it fixes what is kept as well as what is hidden: an empty value stays empty,
// a number is not masked, and a name that merely ends in a secret one, such as mytoken, is left
// alone. The second case feeds unreadable answers to the JSON parser and checks the text
// answerFailureText makes of the error.
TEST(CloudLogMask, HidesSecretValuesAndKeepsTheRest) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"X-Access-Token: abc123", "X-Access-Token: ****"},
        {"X-Access-Token: ", "X-Access-Token: "},
        {"x-access-token: abc", "x-access-token: ****"},
        {"Wexel-Sgs: 3, 7", "Wexel-Sgs: 3, 7"},
        {"clientId=app&clientSignature=ABCD&clientSalt=EF", "clientId=app&clientSignature=****&clientSalt=EF"},
        {"token=t1&x=1", "token=****&x=1"},
        {"http://h/p?signature=S&refreshToken=R", "http://h/p?signature=****&refreshToken=****"},
        {"mytoken=keep&notsignature=keep", "mytoken=keep&notsignature=keep"},
        {"{\"accessToken\":\"a\\\"b\",\"refreshToken\" : \"r\",\"segment\":\"3\"}",
         "{\"accessToken\":\"****\",\"refreshToken\" : \"****\",\"segment\":\"3\"}"},
        {"{\"level1RefreshToken\":\"L\",\"expiresIn\":5,\"token\":7}",
         "{\"level1RefreshToken\":\"****\",\"expiresIn\":5,\"token\":7}"},
        {"{\"accessToken\":\"unterminated", "{\"accessToken\":\"****"},
        // A damaged answer without the colon.
        {"{\"userAuth\":{\"accessToken\" \"a1\",\"token\"\"t\"}", "{\"userAuth\":{\"accessToken\" \"****\",\"token\"\"****\"}"},
        {"[\"token\", \"kept\"]", "[\"token\", \"kept\"]"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.out, qvs::maskSecrets(c.in)) << c.in;
}

TEST(AnswerFailureText, AParseErrorKeepsItsReasonAndDropsTheExcerpt) {
    for (const std::string& body : cloudtest::unreadableAnswersWithToken()) {
        try {
            util::JSON::parse(body);
            ADD_FAILURE() << "read: " << body;
        } catch (const util::JSON::ParseError& e) {
            const std::string text = qvs::answerFailureText(e);
            EXPECT_FALSE(cloudtest::showsToken(text)) << text;
            // rfind from position 0 can match only at the start, so this is a prefix check that
            // leaves the line number open.
            EXPECT_EQ(text.rfind("Parsing JSON failed!\nReason: " + e.reason() + " on line ", 0), 0u) << text;
        }
    }
    // A missing member is not a parse error, and its message must come through unchanged.
    const util::JSON::KeyNotFound missing("accessToken");
    EXPECT_EQ(qvs::answerFailureText(missing), std::string(missing.what()));
}

}  // namespace
