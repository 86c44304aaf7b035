// The transport's process-wide settings.
#include <net/TransportSettings.h>

#include <atomic>
#include <mutex>

namespace net {

namespace {
// Holds two process-wide values: an atomic idle limit and a certificate path that is copied in and
// out under a mutex.
std::atomic<long long> idleMillis{60000};
std::mutex caMutex;
std::string& caPath() {
    static std::string* path = new std::string();  // lives until exit
    return *path;
}
}  // namespace

long long defaultIdleTimeoutMillis() { return idleMillis.load(); }
// Zero or a negative value restores 60000 rather than switching the limit off.
void setDefaultIdleTimeoutMillis(long long millis) { idleMillis.store(millis > 0 ? millis : 60000); }

std::string caBundle() {
    std::lock_guard<std::mutex> guard(caMutex);
    return caPath();
}

void setCaBundle(const std::string& path) {
    std::lock_guard<std::mutex> guard(caMutex);
    caPath() = path;
}

}  // namespace net
