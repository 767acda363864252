// The consent SDK. Callbacks are delivered on the main thread, in step 1 of a frame.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace cb {

struct ConsentRequest {
    bool tag_for_under_age_of_consent = false;
};

struct ConsentError {
    int code = 0;
    std::string message;
};

using ConsentCallback = std::function<void(std::optional<ConsentError>)>;

class ConsentSdk {
  public:
    virtual ~ConsentSdk() = default;
    virtual void request_consent_info_update(const ConsentRequest& request,
                                             ConsentCallback done) = 0;
    // Loads and shows the form when the SDK decides it is required; `dismissed` runs once the
    // form is closed, or at once (on the next frame) when no form was needed.
    virtual void load_and_show_consent_form_if_required(ConsentCallback dismissed) = 0;
    // Whether ads may be requested now (consent given or declined; non-personalised then).
    virtual bool can_request_ads() const = 0;
};

}  // namespace cb
