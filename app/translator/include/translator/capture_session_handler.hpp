#pragma once

#include <memory>
#include <optional>

#include <asio/awaitable.hpp>

#include "concurrency/actor.hpp"
#include "foundation/logger.hpp"
#include "foundation/notification_center.hpp"
#include "media/capture_device.hpp"
#include "media/capture_device_input.hpp"
#include "media/capture_error.hpp"
#include "media/capture_session.hpp"
#include "sys/permissions.hpp"

namespace quimbel {

// Owns the inputs of the advanced workflow's capture session and starts and stops it. The
// workflow makes one session and shares it: this handler sets its inputs and runs it, the movie
// recorder adds its output, the character view shows its picture. Every call that blocks on the
// session (start, stop, configuration) runs on the handler's own executor, never on the caller's.
//
// While the session should run, a device that fails stops it (the capture layer's
// deviceFailed runtime error, which here stands for "media services were reset"): the handler
// logs it and starts the session again. It watches runtime errors of every session, from its
// first start until it goes.
//
// An actor: await every call; each call keeps the handler alive until it returns. Make it with
// make(). Logs as "Quimbel"/"SessionManager".
class CaptureSessionHandler final : public concurrency::Actor,
                                    public std::enable_shared_from_this<CaptureSessionHandler> {
    struct Key {
        explicit Key() = default;
    };

public:
    static std::shared_ptr<CaptureSessionHandler> make(std::shared_ptr<media::CaptureSession> session);
    CaptureSessionHandler(Key, std::shared_ptr<media::CaptureSession> session);
    ~CaptureSessionHandler() override;

    const std::shared_ptr<media::CaptureSession>& session() const { return session_; }

    // Starts the session; from now on it should run. Begins the runtime-error watch once.
    asio::awaitable<void> startSession();
    // Stops the session; it should not run any more.
    asio::awaitable<void> stopSession();
    // Brings the inputs into the requested state inside one configuration bracket: the camera at
    // `position` when `cameraOn` (replacing one at another position), none otherwise; the
    // microphone when `microphoneOn`. Throws AppError cameraPermission or micPermission when
    // access is not granted, AppError avFoundation ("Could not find camera", "Could not find
    // microphone") when a device is missing, or the capture layer's error when an input cannot
    // be made; the configuration is committed with what changed before the failure.
    asio::awaitable<void> configure(media::CaptureDevicePosition position, bool cameraOn, bool microphoneOn);
    // Whether the app may use the camera or the microphone: asks the user when they have not
    // answered yet (sending "Translation{Camera,Microphone}Permission{Granted,Restricted}").
    asio::awaitable<bool> requestCameraAccess();
    asio::awaitable<bool> requestMicrophoneAccess();

private:
    using Self = std::shared_ptr<CaptureSessionHandler>;

    static asio::awaitable<void> startSessionWork(Self self);
    static asio::awaitable<void> stopSessionWork(Self self);
    static asio::awaitable<void> configureWork(Self self, media::CaptureDevicePosition position, bool cameraOn,
                                               bool microphoneOn);
    static asio::awaitable<void> configureVideoInput(Self self, media::CaptureDevicePosition position);
    static asio::awaitable<void> configureAudioInput(Self self);
    static asio::awaitable<bool> requestAccess(Self self, sys::PermissionKind kind);

    // On the actor.
    void observeRuntimeErrors();
    void runtimeError(const media::CaptureError& error);
    void removeVideoInput(const char* message);

    const foundation::Logger log_{"Quimbel", "SessionManager"};
    const std::shared_ptr<media::CaptureSession> session_;
    bool sessionShouldBeRunning_ = false;
    // The inputs this handler added and has not removed; each is attached to the session.
    std::shared_ptr<media::CaptureDeviceInput> videoInput_;
    std::shared_ptr<media::CaptureDeviceInput> audioInput_;
    std::optional<foundation::ObserverToken> runtimeErrorWatch_;
};

}  // namespace quimbel
