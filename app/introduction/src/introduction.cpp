/*
 * Asks for tracking authorisation on behalf of the introduction, but only when the configuration
 * allows it, and logs the answer. The system callback holds the model only weakly and posts to the
 * main actor before touching it. A model destroyed before the answer arrives is therefore skipped,
 * and nothing is logged for it.
 */
#include "introduction/introduction.hpp"

#include "concurrency/main_actor.hpp"
#include "config/config.hpp"
#include "registry/registry.hpp"
#include "sys/tracking_authorization.hpp"

namespace quimbel {

namespace {

// Any status not listed gives null, which the answer handler treats as nothing to log.
const char* trackingMessage(sys::PermissionStatus status) {
    switch (status) {
        case sys::PermissionStatus::notDetermined: return "Tracking not determined";
        case sys::PermissionStatus::denied: return "Tracking denied";
        case sys::PermissionStatus::authorized: return "Tracking authorized";
    }
    return nullptr;
}

}  // namespace

Introduction::Introduction() = default;

void Introduction::requestTrackingAuthorization() {
    if (!common::sharedRegistry().resolve<common::Config>()->enableATTRequest()) return;
    // weak_from_this is empty unless a shared_ptr owns the model, and an empty pointer means the
    // answer is never logged.
    std::weak_ptr<Introduction> weak = weak_from_this();
    sys::TrackingAuthorization::request([weak](sys::PermissionStatus status) {
        // The answer comes on a pool thread; the model is only touched on the main actor.
        concurrency::MainActor::shared().post([weak, status] {
            const auto model = weak.lock();
            const char* message = trackingMessage(status);
            if (model && message) model->log_.debug(message);
        });
    });
}

}  // namespace quimbel
