// The rate-this-app prompt: check counts a use and tells whether to ask now;
// answer records the player's answer and opens the store's review page on "yes".
// State lives in the registry under "tesslo" > "Apprater"; every read and write
// opens the registry and saves it. "Now" is the wall clock in whole seconds.
// Main thread only.
#pragma once

#include <functional>
#include <string>

#include <apprater/Config.h>

namespace apprater {

class AppraterAlertBoxListener;

enum Answer { ANSWER_YES = 0, ANSWER_NO = 1, ANSWER_LATER = 2 };

bool isSupported();
// Keeps config, counts this check, and returns whether to prompt now.
bool check(const Config& config);
// response: ANSWER_YES, ANSWER_NO, anything else "later". storeResult (may be
// empty) receives 0 when the store page was shown, 1 when it could not be.
void answer(int response, const std::function<void(int)>& storeResult);

// Pieces of the above, usable on their own.
void countLaunch();
bool shouldPrompt();
void recordAnswer(int response);
void recordAlertAnswer(int response);
void openStore();
// The text before the second "."; the whole text with fewer than two.
std::string majorMinor(const std::string& version);
// The module's own alert listener (nothing in this system shows its alert).
AppraterAlertBoxListener& alertBoxListener();

// Registry values of "tesslo" > "Apprater": a value of another JSON type than
// asked for reads as the default.
int getInt(const std::string& key, int defaultValue);
double getDouble(const std::string& key, double defaultValue);
bool getBool(const std::string& key, bool defaultValue);
std::string getString(const std::string& key, const std::string& defaultValue);
void setInt(const std::string& key, int value);
void setDouble(const std::string& key, double value);
void setBool(const std::string& key, bool value);
void setString(const std::string& key, const std::string& value);

}  // namespace apprater
