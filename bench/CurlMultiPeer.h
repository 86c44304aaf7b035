// The bare libcurl peers' wait: the transfers of one multi handle run to their end.
#pragma once

#include <curl/curl.h>

namespace bench {

// Runs every easy handle added to multi until all are done, removing and freeing
// each as it ends (multi itself stays the caller's); returns how many ended
// without a transfer error and with status 200.
inline int runToEnd(CURLM* multi) {
    int running = 1, ok = 0, left = 0;
    while (running) {
        curl_multi_perform(multi, &running);
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            long status = 0;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &status);
            ok += msg->data.result == CURLE_OK && status == 200;
            curl_multi_remove_handle(multi, msg->easy_handle);
            curl_easy_cleanup(msg->easy_handle);
        }
        if (running) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    return ok;
}

}  // namespace bench
