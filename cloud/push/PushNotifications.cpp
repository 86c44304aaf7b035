/*
 * Sends a device's push token to the cloud, or withdraws it, as HTTP posts made for an identity
 * session. The public class only forwards to Impl, which builds the request, sends it through the
 * asynchronous service base and sorts the answer into success or error. Outcomes, including a
 * failure to build the registration, are posted to the caller's callbacks rather than called in
 * place.
 */
#include <push/PushNotifications.h>

#include <core/AsyncServiceBase.h>
#include <core/Exception.h>
#include <core/JsonBody.h>
#include <core/ServiceRequest.h>

namespace qvs {

class PushNotifications::Impl : public core::AsyncServiceBase {
public:
    Impl(const std::shared_ptr<IdentitySessionBase>& identity, const std::string& deviceToken)
        : AsyncServiceBase("PushNotifications"), identity_(identity), deviceToken_(deviceToken) {}

    // Done here and not left to the base class: the response handlers use this object, so the
    // worker must have stopped before identity_ and deviceToken_ are destroyed.
    ~Impl() override {
        unlinkRun();
        stopThread();
    }

    void registerDevice(const OnSuccess& onSuccess, const OnError& onError) {
        if (!onSuccess || !onError) return;
        try {
            ServiceRequest request = createServiceRequest("devices/register");
            util::JSON body(util::JSON::Type::Object);
            body["messageToken"] = util::JSON(deviceToken_);
            body["type"] = util::JSON("APNS");
            request.setBody(JsonBody(body));
            send(request, onSuccess, onError);
        } catch (const Exception& e) {
            // Code and text are copied out because the exception is gone by the time the posted
            // callback runs.
            const int code = e.getCode();
            const std::string message = e.what();
            post([onError, code, message] { onError(code, message); });
        }
    }

    void unregisterDevice(const OnSuccess& onSuccess, const OnError& onError) {
        if (!onSuccess || !onError) return;
        send(createServiceRequest("devices/unregister"), onSuccess, onError);
    }

private:
    static ServiceRequest createServiceRequest(const std::string& path) {
        // For the application "app" and "devices/register" the tests see the path
        // /push2/1/apps/app/devices/register.
        return ServiceRequest("push2", "1", path, true);
    }

    void send(const ServiceRequest& request, const OnSuccess& onSuccess, const OnError& onError) {
        httpPost(
            identity_, request,
            [this, onSuccess, onError](const net::HttpResponse&& response) {
                // Other 2xx answers count as errors too: a 204 with no body arrives as
                // onError(204, "").
                if (response.statusCode == 200) {
                    post(onSuccess);
                } else {
                    // Copied for the posted callback, which runs after this handler has returned
                    // and the response may be gone.
                    const int status = response.statusCode;
                    const std::string body = response.body;
                    post([onError, status, body] { onError(status, body); });
                }
            },
            [this, onError](const net::HttpError&& error) {
                const int code = error.code;
                const std::string message = error.message;
                post([onError, code, message] { onError(code, message); });
            },
            false);
    }

    std::shared_ptr<IdentitySessionBase> identity_;
    std::string deviceToken_;
};

PushNotifications::PushNotifications(const std::shared_ptr<IdentitySessionBase>& identity,
                                     const std::string& deviceToken) {
    // Checked before Impl is created, so a refused construction leaves nothing to shut down.
    if (!identity) throw Exception("PushNotifications: Identity is null.");
    impl_.reset(new Impl(identity, deviceToken));
}

// Defined here, where Impl is a complete type, as the unique_ptr needs for deleting it.
PushNotifications::~PushNotifications() = default;

void PushNotifications::registerDevice(const OnSuccess& onSuccess, const OnError& onError) {
    impl_->registerDevice(onSuccess, onError);
}

void PushNotifications::unregisterDevice(const OnSuccess& onSuccess, const OnError& onError) {
    impl_->unregisterDevice(onSuccess, onError);
}

}  // namespace qvs
