/*
 * Owns a capture session and changes it only through its actor. Each public call wraps a coroutine
 * that takes a strong reference to the handler, so the handler outlives the work it started.
 * configure opens one configuration transaction, asks for permission, then adds or removes the
 * camera and microphone inputs as asked, and commits even when a permission or device error is
 * thrown. startSession marks the session as meant to run and installs the runtime-error watch
 * once; a failed device later restarts the session only while that mark is still set.
 */
#include "translator/capture_session_handler.hpp"

#include <any>
#include <string>

#include "analytics/analytics.hpp"
#include "events/event.hpp"
#include "foundation/locale.hpp"
#include "registry/registry.hpp"
#include "translator/app_error.hpp"

namespace quimbel {

namespace {

// Posts a named event to the analytics service found in the shared registry.
void send(const char* eventName) { common::sharedRegistry().resolve<common::Analytics>()->send(Event(eventName)); }

std::string describe(const std::shared_ptr<media::CaptureDeviceInput>& input) { return input->description(); }

}  // namespace

// The Key argument makes construction go through here, so the handler always sits in a shared_ptr,
// which shared_from_this and weak_from_this below need.
std::shared_ptr<CaptureSessionHandler> CaptureSessionHandler::make(std::shared_ptr<media::CaptureSession> session) {
    return std::make_shared<CaptureSessionHandler>(Key(), std::move(session));
}

CaptureSessionHandler::CaptureSessionHandler(Key, std::shared_ptr<media::CaptureSession> session)
    : session_(std::move(session)) {}

// Removes the runtime-error watch only if a start ever installed one.
CaptureSessionHandler::~CaptureSessionHandler() {
    if (runtimeErrorWatch_) foundation::NotificationCenter::defaultCenter().removeObserver(*runtimeErrorWatch_);
}

asio::awaitable<void> CaptureSessionHandler::startSession() { return onActor(startSessionWork(shared_from_this())); }

asio::awaitable<void> CaptureSessionHandler::stopSession() { return onActor(stopSessionWork(shared_from_this())); }

asio::awaitable<void> CaptureSessionHandler::configure(media::CaptureDevicePosition position, bool cameraOn,
                                                      bool microphoneOn) {
    return onActor(configureWork(shared_from_this(), position, cameraOn, microphoneOn));
}

asio::awaitable<bool> CaptureSessionHandler::requestCameraAccess() {
    return onActor(requestAccess(shared_from_this(), sys::PermissionKind::camera));
}

asio::awaitable<bool> CaptureSessionHandler::requestMicrophoneAccess() {
    return onActor(requestAccess(shared_from_this(), sys::PermissionKind::microphone));
}

// The mark is set before the watch is installed, so a device failure reported from here on can be
// mended by a restart.
asio::awaitable<void> CaptureSessionHandler::startSessionWork(Self self) {
    self->session_->startRunning();
    self->sessionShouldBeRunning_ = true;
    self->observeRuntimeErrors();
    co_return;
}

// Clearing the mark keeps runtimeError from restarting a session that was stopped on purpose; the
// watch itself stays installed.
asio::awaitable<void> CaptureSessionHandler::stopSessionWork(Self self) {
    self->session_->stopRunning();
    self->sessionShouldBeRunning_ = false;
    co_return;
}

// One watch for the handler's life, delivered on its executor. It holds the handler weakly, so
// it ends when the handler does.
void CaptureSessionHandler::observeRuntimeErrors() {
    // A second start finds the watch in place and adds no other.
    if (runtimeErrorWatch_) return;
    std::weak_ptr<CaptureSessionHandler> weak = weak_from_this();
    runtimeErrorWatch_ = foundation::NotificationCenter::defaultCenter().addObserver(
        media::kCaptureSessionRuntimeErrorNotification, nullptr, executor(),
        [weak](const foundation::Notification& notification) {
            // Notifications without a CaptureError under the error key are ignored.
            auto found = notification.userInfo.find(media::kCaptureSessionErrorKey);
            if (found == notification.userInfo.end()) return;
            const auto* error = std::any_cast<media::CaptureError>(&found->second);
            if (!error) return;
            if (auto self = weak.lock()) self->runtimeError(*error);
        });
}

void CaptureSessionHandler::runtimeError(const media::CaptureError& error) {
    // A device of a running session that fails stops the session, as a reset of the media
    // services does: the one error that a restart mends. Devices that cannot be opened at all
    // (deviceUnavailable) leave the session running and are not retried.
    if (error.captureCode() != media::CaptureError::Code::deviceFailed) return;
    log_.error("Media services were reset");
    // Restarts only when the session did stop and no stopSession came since the last start.
    if (!session_->isRunning() && sessionShouldBeRunning_) session_->startRunning();
}

asio::awaitable<void> CaptureSessionHandler::configureWork(Self self, media::CaptureDevicePosition position,
                                                           bool cameraOn, bool microphoneOn) {
    const auto& log = self->log_;
    const auto& session = self->session_;
    log.debug("Configuring session");
    // Every change below sits inside this one begin/commit pair.
    session->beginConfiguration();
    try {
        // The camera is handled before the microphone, so a throw from the camera side leaves the
        // microphone input as it was. Turning a source off removes only an input that exists.
        if (cameraOn) {
            co_await configureVideoInput(self, position);
        } else if (self->videoInput_) {
            self->removeVideoInput("Removing video input from %@");
        }
        if (microphoneOn) {
            co_await configureAudioInput(self);
        } else if (self->audioInput_) {
            log.debug("Removing audio input from %@", describe(self->audioInput_));
            session->removeInput(self->audioInput_);
            self->audioInput_.reset();
        }
    } catch (...) {
        session->commitConfiguration();
        throw;
    }
    log.debug("Finished configuration");
    session->commitConfiguration();
}

// The message is a format whose %@ takes the input's description, logged before the input is
// dropped.
void CaptureSessionHandler::removeVideoInput(const char* message) {
    log_.debug(message, describe(videoInput_));
    session_->removeInput(videoInput_);
    videoInput_.reset();
}

asio::awaitable<void> CaptureSessionHandler::configureVideoInput(Self self, media::CaptureDevicePosition position) {
    const auto& log = self->log_;
    log.debug("Camera enabled, configuring video input");
    // Permission comes first: without it the call throws before the current input is touched.
    if (!co_await requestAccess(self, sys::PermissionKind::camera)) {
        log.error("No camera access");
        throw AppError::cameraPermission();
    }
    if (self->videoInput_) {
        // An input already on the asked side is kept. One on the other side is removed before the
        // new device is looked up, so if no device is found the session is left without video.
        if (self->videoInput_->device()->position() == position) {
            log.debug("No need to change video input");
            co_return;
        }
        self->removeVideoInput("Removing video input from %@ for camera switch");
    } else {
        log.debug("No previous video input");
    }

    auto device = media::CaptureDevice::defaultDevice(media::MediaType::video, position);
    if (!device) {
        log.error("No camera device");
        throw AppError::avFoundation(foundation::localized("Could not find camera"));
    }
    auto input = media::CaptureDeviceInput::make(std::move(device));
    // When the session refuses the input it is only logged, with no throw, and no video input
    // remains.
    if (self->session_->canAddInput(input)) {
        log.debug("Adding video input from %@", describe(input));
        self->session_->addInput(input);
        self->videoInput_ = std::move(input);
    } else {
        log.error("Can't add video input from %@", describe(input));
    }
}

asio::awaitable<void> CaptureSessionHandler::configureAudioInput(Self self) {
    const auto& log = self->log_;
    if (!co_await requestAccess(self, sys::PermissionKind::microphone)) {
        log.error("No microphone access");
        throw AppError::micPermission();
    }
    // The permission and the device are checked even when an audio input exists, so a lost
    // microphone still throws; an existing input is then kept as it is.
    auto device = media::CaptureDevice::defaultDevice(media::MediaType::audio);
    if (!device) {
        log.error("No microphone device");
        throw AppError::avFoundation(foundation::localized("Could not find microphone"));
    }
    if (self->audioInput_) co_return;
    auto input = media::CaptureDeviceInput::make(std::move(device));
    // A refused input is dropped without a log or a throw.
    if (!self->session_->canAddInput(input)) co_return;
    log.debug("Adding audio input from %@", describe(input));
    self->session_->addInput(input);
    self->audioInput_ = std::move(input);
}

// Authorised: yes, without a word. Not yet answered: the user's answer, reported. Denied: no.
// `self` keeps the handler alive while the prompt is open.
asio::awaitable<bool> CaptureSessionHandler::requestAccess([[maybe_unused]] Self self, sys::PermissionKind kind) {
    auto& store = sys::PermissionStore::shared();
    switch (store.status(kind)) {
        case sys::PermissionStatus::authorized:
            co_return true;
        case sys::PermissionStatus::denied:
            co_return false;
        case sys::PermissionStatus::notDetermined:
            break;
    }
    // Only a first-time prompt reaches here, and only its answer goes to analytics. The kind picks
    // camera or microphone, and a refusal is sent as Restricted.
    const bool granted = co_await store.requestAccess(kind);
    const bool camera = kind == sys::PermissionKind::camera;
    if (granted) {
        send(camera ? "TranslationCameraPermissionGranted" : "TranslationMicrophonePermissionGranted");
    } else {
        send(camera ? "TranslationCameraPermissionRestricted" : "TranslationMicrophonePermissionRestricted");
    }
    co_return granted;
}

}  // namespace quimbel
