// Scheduling, persisting and delivering local notifications.
#include <notifications/LocalNotificationCenter.h>

#include <algorithm>
#include <cstdlib>

#include <device/DeviceProfile.h>
#include <lang/Clock.h>
#include <lang/EventProcessor.h>
#include <lang/Log.h>
#include <statefile/StateFile.h>
#include <util/JSON.h>

namespace platform {
namespace {

// Notifications live in store_, which is read from the state file on first use and written back
// after each change. While delivery runs, each waiting notification has a timed entry in the event
// processor that leads to fire(), which removes it, saves and hands it to the receiver. Entries
// are never withdrawn: they carry an id and a generation, and fire() ignores those that no longer
// match.
StateFile& file() {
    static StateFile f(LocalNotificationCenter::FILE_NAME, LocalNotificationCenter::LOG_TAG);
    return f;
}

// Equal dates are ordered by id as text, so "10" comes before "9"; this keeps the order the same
// from one save to the next.
bool earlier(const LocalNotification& a, const LocalNotification& b) {
    return a.fireDate < b.fireDate || (a.fireDate == b.fireDate && a.id < b.id);
}

}  // namespace

LocalNotificationCenter& LocalNotificationCenter::shared() {
    static LocalNotificationCenter center;
    return center;
}

void LocalNotificationCenter::ensureLoaded() const {
    if (loaded_) return;
    loaded_ = true;
    store_.clear();
    file().load([this](const std::string& bytes) { store_ = parse(bytes); });
    // Ids stay unique across launches: continue after the largest numeric one.
    for (const LocalNotification& n : store_) {
        // Stored ids "3" and "7" make the next one 8. An id that does not start with a number
        // counts as 0 and has no effect.
        const unsigned long id = std::strtoul(n.id.c_str(), nullptr, 10);
        if (id >= nextId_) nextId_ = id + 1;
    }
}

void LocalNotificationCenter::save() const {
    std::vector<LocalNotification> sorted = store_;
    std::sort(sorted.begin(), sorted.end(), earlier);
    file().save(serialize(sorted));
}

std::string LocalNotificationCenter::schedule(const LocalNotification& notification) {
    // The store could not be written with it (text that is not UTF-8): refused
    // before it joins the others.
    try {
        (void)serialize({notification});
    } catch (const util::JSON::NotUTF8& e) {
        lang::log::log(LOG_TAG, __FILE__, "schedule", __LINE__, lang::log::WARNING, "Notification not scheduled: %s",
                       e.what());
        return std::string();
    }
    ensureLoaded();
    LocalNotification n = notification;
    do {
        n.id = std::to_string(nextId_++);
    } while (std::any_of(store_.begin(), store_.end(), [&](const LocalNotification& o) { return o.id == n.id; }));
    store_.push_back(n);
    save();
    // Without delivery nothing is queued here; startDelivery() arms whatever is in the store
    // later.
    if (delivering_) arm(n.id, n.fireDate);
    return n.id;
}

std::vector<LocalNotification> LocalNotificationCenter::scheduled() const {
    ensureLoaded();
    std::vector<LocalNotification> sorted = store_;
    std::sort(sorted.begin(), sorted.end(), earlier);
    return sorted;
}

bool LocalNotificationCenter::cancel(const std::string& id) {
    ensureLoaded();
    auto it = std::find_if(store_.begin(), store_.end(), [&](const LocalNotification& n) { return n.id == id; });
    if (it == store_.end()) return false;
    // The queued entry stays behind and does nothing when due, because fire() no longer finds the
    // id.
    store_.erase(it);
    save();
    return true;
}

void LocalNotificationCenter::cancelAll() {
    ensureLoaded();
    store_.clear();
    save();
}

bool LocalNotificationCenter::answersSettingsRegistration() const {
    // Only the leading number counts, so "8.1.2" reads as 8.1, and text without one reads as 0 and
    // gives false.
    return std::atof(currentDevice().systemVersion.c_str()) >= 8.0;
}

void LocalNotificationCenter::registerUserNotificationSettings(int types) {
    registeredTypes_ = types;
    ++settingsRegistrations_;
}

std::optional<LocalNotification> LocalNotificationCenter::startDelivery(Receiver receiver) {
    ensureLoaded();
    receiver_ = std::move(receiver);
    std::optional<LocalNotification> launchOption;
    // A second call while delivering only swaps the receiver; arming again would queue each
    // notification twice.
    if (delivering_) return launchOption;
    delivering_ = true;
    ++generation_;
    const double now = lang::clock::wallSeconds();
    std::vector<LocalNotification> waiting;
    // scheduled() sorts by date, so the last assignment is the latest due. With dates 10, 20 and
    // 30 and the time at 25, the launch option is 20, 30 keeps waiting, and 10 is dropped along
    // with 20.
    for (const LocalNotification& n : scheduled()) {
        if (n.fireDate <= now) {
            // Due while nothing delivered: shown by the system then; the latest is
            // the one the launch came from.
            launchOption = n;
        } else {
            waiting.push_back(n);
        }
    }
    // The sizes differ only if something was due, so the file is not rewritten for nothing.
    if (waiting.size() != store_.size()) {
        store_ = waiting;
        save();
    }
    for (const LocalNotification& n : store_) arm(n.id, n.fireDate);
    return launchOption;
}

void LocalNotificationCenter::stopDelivery() {
    delivering_ = false;
    // Makes entries already queued stale, so they stay silent even if delivery starts again before
    // they are due.
    ++generation_;
}

void LocalNotificationCenter::arm(const std::string& id, double fireDate) {
    const double left = std::max(0.0, fireDate - lang::clock::wallSeconds());
    const unsigned generation = generation_;
    lang::event::EventProcessor::getDefault().enqueueFunction(
        0, [this, id, generation] { fire(id, generation); }, static_cast<float>(left));
}

void LocalNotificationCenter::fire(const std::string& id, unsigned generation) {
    if (generation != generation_ || !delivering_) return;
    auto it = std::find_if(store_.begin(), store_.end(), [&](const LocalNotification& n) { return n.id == id; });
    if (it == store_.end()) return;  // cancelled or replaced meanwhile
    // The wall clock can be set back after arming, so an entry that comes too early is queued
    // again for the time left.
    if (it->fireDate > lang::clock::wallSeconds()) {
        arm(id, it->fireDate);
        return;
    }
    // Copied, removed and saved before the receiver runs: the receiver may schedule or cancel and
    // so change store_, and a later launch will not deliver this one again.
    const LocalNotification fired = *it;
    store_.erase(it);
    save();
    if (receiver_) receiver_(fired);
}

// Clears only what is in memory. The file stays, and the next use reads it again and works out
// nextId_ from its ids.
void LocalNotificationCenter::reset() {
    loaded_ = false;
    store_.clear();
    nextId_ = 1;
    delivering_ = false;
    ++generation_;
    receiver_ = nullptr;
}

}  // namespace platform
