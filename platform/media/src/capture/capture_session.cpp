/*
 * Runs a capture session. Each input is read by a device reader on its own thread, and its frames
 * go through routes to the movie file output; video frames also become the latest picture, and
 * preview observers are told of it. The control mutex serialises changes, starts and stops.
 * Inputs, outputs, connections and routes sit under the state mutex so reader threads can look up
 * routes. Each change rebuilds the connections, one per input and output pair. Outside a
 * configuration bracket, each change also brings the readers in line with the inputs while
 * running.
 */
#include "media/capture_session.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include <asio/post.hpp>

#include "concurrency/actor.hpp"
#include "device_reader.hpp"
#include "foundation/notification_center.hpp"
#include "movie_file_output_impl.hpp"

namespace media {

namespace {

// Inputs that belong to a session: an input serves one session at a time.
struct InputsInSessions {
    std::mutex mutex;
    // Raw addresses serve only for identity. addInput adds entries; removeInput and the session's
    // destructor remove them.
    std::set<const CaptureDeviceInput*> inputs;
};

InputsInSessions& inputsInSessions() {
    static InputsInSessions registry;
    return registry;
}

// Where an input's frames go: the connection gates delivery, and the output's implementation
// receives them.
struct Route {
    std::shared_ptr<CaptureConnection> connection;
    std::shared_ptr<MovieFileOutput::Impl> output;
};

// A device being read for one input. The input lives as long as its reader: the reader's
// thread hands its frames over under the input's address, and an input removed inside a
// configuration bracket may lose its last other owner before the commit stops the reader.
struct InputReader {
    std::shared_ptr<CaptureDeviceInput> input;
    std::unique_ptr<capture::DeviceReader> reader;
};

}  // namespace

// Shared, so work posted to the pool after a failure can hold it weakly and skip the stop once the
// session is gone.
struct CaptureSession::Impl : std::enable_shared_from_this<CaptureSession::Impl> {
    explicit Impl(const CaptureSession* owner) : owner(owner) {}
    ~Impl();

    // With `control` held.
    void rebuildConnections();
    std::vector<CaptureError> applyToReaders();
    void stopReaders(std::vector<InputReader> readers);
    void postRuntimeErrors(const std::vector<CaptureError>& errors);
    // Stops running; with `onlyRun`, only when that run is still the current one.
    void stop(std::optional<std::uint64_t> onlyRun = std::nullopt);

    // On a reader's thread.
    void deliver(const CaptureDeviceInput* input, const AVFrame& frame, std::int64_t time);
    void deviceFailed(const CaptureDeviceInput* input, const CaptureError& error);

    void storePicture(const AVFrame& frame);
    void clearPicture();
    void tellObservers();

    const CaptureSession* owner;  // the notifications' object
    std::mutex control;           // one start, stop or change at a time
    // Counts nested beginConfiguration calls. Readers follow the inputs only when this is back to
    // zero.
    int configurationDepth = 0;
    // Touched only with control held, never by reader threads.
    std::map<const CaptureDeviceInput*, InputReader> readers;

    // Guards inputs, outputs, connections, routes, running and run. Reader threads take it to find
    // routes.
    mutable std::mutex state;
    std::vector<std::shared_ptr<CaptureDeviceInput>> inputs;
    std::vector<std::shared_ptr<MovieFileOutput>> outputs;
    CaptureConnections connections;
    std::map<const CaptureDeviceInput*, std::vector<Route>> routes;
    bool running = false;
    std::uint64_t run = 0;  // counts the starts, so a late failure stops only its own run

    mutable std::mutex picture;
    capture::FramePtr latestPicture;
    // Bumped on each new or cleared picture, so latestVideoFrame can tell whether its converted
    // copy is still current.
    std::uint64_t pictureNumber = 0;
    mutable std::shared_ptr<const VideoFrame> converted;
    mutable std::uint64_t convertedNumber = 0;
    mutable capture::ScalerPtr converter;

    std::mutex observersMutex;
    std::uint64_t nextObserver = 1;
    // Held by shared pointer so tellObservers can call its copies outside the lock even while one
    // is being cancelled.
    std::map<std::uint64_t, std::shared_ptr<std::function<void()>>> observers;
};

CaptureSession::Impl::~Impl() = default;

// Keeps the existing connection objects for pairs that remain and makes new ones for new pairs. A
// connection is active only while the session runs and its input has a reader. Connections that
// are dropped are made inactive.
void CaptureSession::Impl::rebuildConnections() {
    std::vector<std::pair<std::shared_ptr<MovieFileOutput>, CaptureConnections>> perOutput;
    {
        std::lock_guard lock(state);
        CaptureConnections updated;
        routes.clear();
        for (const auto& output : outputs) {
            CaptureConnections ofOutput;
            for (const auto& input : inputs) {
                auto existing = std::find_if(connections.begin(), connections.end(), [&](const auto& c) {
                    return c->input() == input && c->output() == output.get();
                });
                auto connection = existing != connections.end()
                                      ? *existing
                                      : std::make_shared<CaptureConnection>(input, output.get());
                connection->setActive(running && readers.count(input.get()) > 0);
                ofOutput.push_back(connection);
                updated.push_back(connection);
                routes[input.get()].push_back(Route{connection, output->impl_});
            }
            perOutput.emplace_back(output, std::move(ofOutput));
        }
        for (const auto& connection : connections)
            if (std::find(updated.begin(), updated.end(), connection) == updated.end()) connection->setActive(false);
        connections = std::move(updated);
    }
    // Outputs receive their lists after the state lock is released.
    for (auto& [output, ofOutput] : perOutput) output->impl_->setConnections(std::move(ofOutput));
}

std::vector<CaptureError> CaptureSession::Impl::applyToReaders() {
    std::vector<CaptureError> errors;
    // Inside a configuration bracket the readers wait for the commit.
    if (configurationDepth > 0) return errors;

    std::vector<std::shared_ptr<CaptureDeviceInput>> wanted;
    {
        std::lock_guard lock(state);
        // When stopped, no input is wanted, so every reader leaves.
        if (running) wanted = inputs;
    }
    std::vector<InputReader> leaving;
    for (auto it = readers.begin(); it != readers.end();) {
        bool kept =
            std::any_of(wanted.begin(), wanted.end(), [&](const auto& input) { return input.get() == it->first; });
        if (kept) {
            ++it;
        } else {
            // A leaving video reader takes its last picture with it.
            if (it->second.input->mediaType() == MediaType::video) clearPicture();
            leaving.push_back(std::move(it->second));
            it = readers.erase(it);
        }
    }
    // Old readers have ended before new ones are opened.
    stopReaders(std::move(leaving));

    for (const auto& input : wanted) {
        if (readers.count(input.get())) continue;
        // A reader that cannot open is skipped and its error returned. The other inputs still
        // start.
        try {
            auto reader = std::make_unique<capture::DeviceReader>(input->device());
            const CaptureDeviceInput* key = input.get();
            reader->start([this, key](const AVFrame& frame, std::int64_t time) { deliver(key, frame, time); },
                          [this, key](const CaptureError& error) { deviceFailed(key, error); });
            readers.emplace(key, InputReader{input, std::move(reader)});
        } catch (const CaptureError& error) {
            errors.push_back(error);
        }
    }
    // Rebuilt after the readers change, since a connection's activity depends on whether its input
    // has a reader.
    rebuildConnections();
    return errors;
}

void CaptureSession::Impl::stopReaders(std::vector<InputReader> leaving) {
    // Every stop is requested before any join, so the readers wind down together rather than one
    // after another.
    for (auto& reading : leaving) reading.reader->requestStop();
    for (auto& reading : leaving) reading.reader->join();
}

// Posted from the shared pool, so an observer may stop or change the session at once.
void CaptureSession::Impl::postRuntimeErrors(const std::vector<CaptureError>& errors) {
    // One notification per error, each posted separately with the session as its object.
    for (const auto& error : errors) {
        asio::post(concurrency::sharedPool(), [object = static_cast<const void*>(owner), error] {
            foundation::NotificationCenter::defaultCenter().post(
                kCaptureSessionRuntimeErrorNotification, object,
                foundation::UserInfo{{kCaptureSessionErrorKey, error}});
        });
    }
}

void CaptureSession::Impl::deliver(const CaptureDeviceInput* input, const AVFrame& frame, std::int64_t time) {
    // Stored before routing, so a preview can show the picture even with no output.
    if (input->mediaType() == MediaType::video) storePicture(frame);
    std::vector<Route> targets;
    {
        std::lock_guard lock(state);
        // Routes are copied, so outputs receive the frame without the state lock held.
        if (auto found = routes.find(input); found != routes.end()) targets = found->second;
    }
    for (const auto& route : targets)
        if (route.connection->isActive()) route.output->receive(*route.connection, frame, time);
}

// A device that fails while the session runs stops the whole session, then the runtime error
// is posted, so that an observer finds the session stopped and may start it again. The reader's
// own thread cannot wait for itself to end: the stop runs on the shared pool.
void CaptureSession::Impl::deviceFailed(const CaptureDeviceInput* input, const CaptureError& error) {
    std::uint64_t failedRun;
    {
        std::lock_guard lock(state);
        // Made inactive at once, so later frames of the failing input reach no output before the
        // stop runs.
        for (const auto& connection : connections)
            if (connection->input().get() == input) connection->setActive(false);
        // The run that failed. Its stop is ignored if the session has since been stopped and
        // started again.
        failedRun = run;
    }
    std::weak_ptr<Impl> weak = weak_from_this();
    asio::post(concurrency::sharedPool(), [weak, failedRun, error] {
        auto impl = weak.lock();
        if (!impl) return;
        impl->stop(failedRun);
        foundation::NotificationCenter::defaultCenter().post(kCaptureSessionRuntimeErrorNotification,
                                                             static_cast<const void*>(impl->owner),
                                                             foundation::UserInfo{{kCaptureSessionErrorKey, error}});
    });
}

void CaptureSession::Impl::storePicture(const AVFrame& frame) {
    {
        std::lock_guard lock(picture);
        // Keeps a reference to the frame. Conversion waits until someone asks for the picture.
        latestPicture = capture::referenceFrame(&frame);
        ++pictureNumber;
    }
    tellObservers();
}

// The picture is gone: the observers hear of it too, so that a preview does not keep showing
// the last picture of a stopped camera.
void CaptureSession::Impl::clearPicture() {
    {
        std::lock_guard lock(picture);
        latestPicture.reset();
        converted.reset();
        // Bumped on clearing too, so the cached conversion is never taken for the current picture.
        ++pictureNumber;
    }
    tellObservers();
}

void CaptureSession::Impl::tellObservers() {
    std::vector<std::shared_ptr<std::function<void()>>> toCall;
    {
        std::lock_guard lock(observersMutex);
        for (const auto& [id, observer] : observers) toCall.push_back(observer);
    }
    // Observers run outside the lock on the calling thread, which is a reader's thread for new
    // pictures. They may cancel themselves while running.
    for (const auto& observer : toCall) (*observer)();
}

CaptureSession::CaptureSession() : impl_(std::make_shared<Impl>(this)) {}

CaptureSession::~CaptureSession() {
    // Stopping first ends the readers, so no frame arrives while the inputs and outputs are taken
    // apart.
    stopRunning();
    std::lock_guard control(impl_->control);
    std::vector<std::shared_ptr<MovieFileOutput>> outputs;
    {
        std::lock_guard lock(impl_->state);
        outputs.swap(impl_->outputs);
        auto& registry = inputsInSessions();
        std::lock_guard registryLock(registry.mutex);
        // Frees the inputs to join another session.
        for (const auto& input : impl_->inputs) registry.inputs.erase(input.get());
        impl_->inputs.clear();
        impl_->routes.clear();
    }
    // Outputs are detached after the locks are released.
    for (const auto& output : outputs) output->impl_->detach();
}

bool CaptureSession::canAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const {
    if (!input) return false;
    {
        auto& registry = inputsInSessions();
        std::lock_guard lock(registry.mutex);
        // An input held by any session, this one included, cannot be added.
        if (registry.inputs.count(input.get())) return false;
    }
    std::lock_guard lock(impl_->state);
    // At most one input per media type, e.g. one camera and one microphone.
    return std::none_of(impl_->inputs.begin(), impl_->inputs.end(),
                        [&](const auto& present) { return present->mediaType() == input->mediaType(); });
}

void CaptureSession::addInput(std::shared_ptr<CaptureDeviceInput> input) {
    std::vector<CaptureError> errors;
    {
        std::lock_guard control(impl_->control);
        if (!canAddInput(input)) throw std::invalid_argument("the session cannot add this input");
        {
            auto& registry = inputsInSessions();
            std::lock_guard lock(registry.mutex);
            registry.inputs.insert(input.get());
        }
        {
            std::lock_guard lock(impl_->state);
            impl_->inputs.push_back(std::move(input));
        }
        impl_->rebuildConnections();
        // While running, and with no configuration open, this starts a reader for the new input.
        errors = impl_->applyToReaders();
    }
    impl_->postRuntimeErrors(errors);
}

void CaptureSession::removeInput(const std::shared_ptr<CaptureDeviceInput>& input) {
    std::vector<CaptureError> errors;
    {
        std::lock_guard control(impl_->control);
        {
            std::lock_guard lock(impl_->state);
            auto found = std::find(impl_->inputs.begin(), impl_->inputs.end(), input);
            // Removing an input that is not in the session does nothing.
            if (found == impl_->inputs.end()) return;
            impl_->inputs.erase(found);
        }
        {
            auto& registry = inputsInSessions();
            std::lock_guard lock(registry.mutex);
            registry.inputs.erase(input.get());
        }
        impl_->rebuildConnections();
        // While running, this stops the input's reader. Until then the InputReader keeps the input
        // alive.
        errors = impl_->applyToReaders();
    }
    impl_->postRuntimeErrors(errors);
}

std::vector<std::shared_ptr<CaptureDeviceInput>> CaptureSession::inputs() const {
    std::lock_guard lock(impl_->state);
    return impl_->inputs;
}

bool CaptureSession::canAddOutput(const std::shared_ptr<MovieFileOutput>& output) const {
    if (!output) return false;
    {
        std::lock_guard lock(output->impl_->mutex);
        // An output already in any session cannot be added.
        if (output->impl_->inSession) return false;
    }
    std::lock_guard lock(impl_->state);
    // A session takes one output at most.
    return impl_->outputs.empty();
}

void CaptureSession::addOutput(std::shared_ptr<MovieFileOutput> output) {
    std::lock_guard control(impl_->control);
    if (!canAddOutput(output)) throw std::invalid_argument("the session cannot add this output");
    bool running;
    {
        std::lock_guard lock(impl_->state);
        running = impl_->running;
        impl_->outputs.push_back(output);
    }
    // Tells the output whether the session already runs.
    output->impl_->attach(running);
    impl_->rebuildConnections();
}

void CaptureSession::removeOutput(const std::shared_ptr<MovieFileOutput>& output) {
    std::lock_guard control(impl_->control);
    {
        std::lock_guard lock(impl_->state);
        auto found = std::find(impl_->outputs.begin(), impl_->outputs.end(), output);
        if (found == impl_->outputs.end()) return;
        impl_->outputs.erase(found);
    }
    impl_->rebuildConnections();
    // Detached only after its routes are gone, so no frame is routed to it afterwards.
    output->impl_->detach();
}

std::vector<std::shared_ptr<MovieFileOutput>> CaptureSession::outputs() const {
    std::lock_guard lock(impl_->state);
    return impl_->outputs;
}

CaptureConnections CaptureSession::connections() const {
    std::lock_guard lock(impl_->state);
    return impl_->connections;
}

void CaptureSession::beginConfiguration() {
    std::lock_guard control(impl_->control);
    // Nested brackets are counted. Only the outermost commit applies the changes.
    ++impl_->configurationDepth;
}

void CaptureSession::commitConfiguration() {
    std::vector<CaptureError> errors;
    {
        std::lock_guard control(impl_->control);
        // A commit without a matching begin is ignored.
        if (impl_->configurationDepth == 0) return;
        --impl_->configurationDepth;
        errors = impl_->applyToReaders();
    }
    impl_->postRuntimeErrors(errors);
}

void CaptureSession::startRunning() {
    std::vector<CaptureError> errors;
    std::vector<std::shared_ptr<MovieFileOutput>> outputs;
    {
        std::lock_guard control(impl_->control);
        {
            std::lock_guard lock(impl_->state);
            if (impl_->running) return;
            impl_->running = true;
            // A new run number makes the stops posted for earlier runs stale.
            ++impl_->run;
            outputs = impl_->outputs;
        }
        errors = impl_->applyToReaders();
        for (const auto& output : outputs) output->impl_->setSessionRunning(true);
    }
    impl_->postRuntimeErrors(errors);
}

void CaptureSession::stopRunning() { impl_->stop(); }

void CaptureSession::Impl::stop(std::optional<std::uint64_t> onlyRun) {
    std::lock_guard hold(control);
    std::vector<std::shared_ptr<MovieFileOutput>> stopping;
    {
        std::lock_guard lock(state);
        // A stop for an earlier run is ignored. E.g. a failure in run 3 that arrives after a
        // restart made run 4 does nothing.
        if (!running || (onlyRun && *onlyRun != run)) return;
        running = false;
        stopping = outputs;
        // Connections go inactive before the readers are told to stop, so frames still arriving
        // reach no output.
        for (const auto& connection : connections) connection->setActive(false);
    }
    std::vector<InputReader> leaving;
    for (auto& [input, reading] : readers) {
        reading.reader->requestStop();
        leaving.push_back(std::move(reading));
    }
    readers.clear();
    // A reader may wait for a recording's writer: ending the recordings first frees it.
    for (const auto& output : stopping) output->impl_->sessionStopping();
    stopReaders(std::move(leaving));
    // The preview hears that the picture is gone.
    clearPicture();
}

bool CaptureSession::isRunning() const {
    std::lock_guard lock(impl_->state);
    return impl_->running;
}

std::shared_ptr<const VideoFrame> CaptureSession::latestVideoFrame() const {
    std::lock_guard lock(impl_->picture);
    if (!impl_->latestPicture) return nullptr;
    // The copy is reused until a new picture arrives, so each picture is converted once. E.g. the
    // copy made for picture 7 serves until picture 8 is stored.
    if (impl_->converted && impl_->convertedNumber == impl_->pictureNumber) return impl_->converted;

    const AVFrame& source = *impl_->latestPicture;
    SwsContext* converter = capture::bgraConverter(impl_->converter, source);
    // No converter fits the frame, so the caller gets no picture.
    if (!converter) return nullptr;
    auto frame = std::make_shared<VideoFrame>();
    frame->width = source.width;
    frame->height = source.height;
    // Tightly packed rows of four bytes per pixel, e.g. 640 wide gives a stride of 2560.
    frame->stride = source.width * 4;
    frame->pixels.resize(static_cast<std::size_t>(frame->stride) * source.height);
    capture::convertToBGRA(converter, source, frame->pixels.data(), frame->stride);
    impl_->converted = frame;
    impl_->convertedNumber = impl_->pictureNumber;
    return frame;
}

concurrency::Cancellable CaptureSession::observeVideoFrames(std::function<void()> onNewFrame) {
    std::uint64_t id;
    {
        std::lock_guard lock(impl_->observersMutex);
        id = impl_->nextObserver++;
        impl_->observers.emplace(id, std::make_shared<std::function<void()>>(std::move(onNewFrame)));
    }
    std::weak_ptr<Impl> weak = impl_;
    // Holds the session weakly, so cancelling after the session is gone does nothing.
    return concurrency::Cancellable([weak, id] {
        if (auto impl = weak.lock()) {
            std::lock_guard lock(impl->observersMutex);
            impl->observers.erase(id);
        }
    });
}

}  // namespace media
