// Hides secrets in text bound for a log: the value of an "X-Access-Token: " header
// line, and the values of the keys accessToken, refreshToken, token,
// level1RefreshToken, clientSignature and signature where they stand as form
// pairs (key=value after the start, "?" or "&") or as JSON string members
// ("key": "value", also without the colon of a damaged text). Each hidden value
// becomes "****"; empty values stay empty.
#pragma once

#include <exception>
#include <string>

namespace qvs {

std::string maskSecrets(const std::string& text);

// The text of a failure to read an answer that carries secrets: a JSON parse
// error gives its reason and line only (its excerpt of the input may quote a
// bare token, which maskSecrets cannot find); other failures name keys and
// types, never values, and keep their text.
std::string answerFailureText(const std::exception& e);

}  // namespace qvs
