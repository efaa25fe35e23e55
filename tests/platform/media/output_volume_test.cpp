/*
 * Checks media::OutputVolume in both modes. Without the desktop mixer, the level is clamped and
 * applied as the player's own gain. With the mixer, the test starts a PulseAudio server of its own
 * and opens playback streams on it. It then reads the volumes back through pactl, expecting the
 * level on each of this process's streams, including later ones, with the sink's volume left
 * untouched.
 */
#include "media/output_volume.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <pulse/pulseaudio.h>
#include <pulse/simple.h>

// The test's environment is passed on to the spawned server.
extern char** environ;

namespace {

using namespace std::chrono_literals;

TEST(OutputVolumeTest, WithoutADesktopMixerTheLevelIsTheAppsOwnGain) {
    media::OutputVolume volume(false);
    EXPECT_FALSE(volume.usesDesktopMixer());
    EXPECT_FLOAT_EQ(volume.volume(), 1.0f);

    // The level is clamped to 0 to 1, and NaN becomes 0.
    const std::vector<std::pair<float, float>> levels{{0.25f, 0.25f}, {1.5f, 1.0f}, {-0.5f, 0.0f}, {NAN, 0.0f}};
    for (const auto& [level, expected] : levels) {
        volume.setVolume(level);
        EXPECT_FLOAT_EQ(volume.volume(), expected) << level;
        EXPECT_FLOAT_EQ(volume.playerGain(), expected) << level;
    }
}

// A PulseAudio server of the test's own, with one null sink, reached through PULSE_SERVER.
class PrivateSoundServer {
public:
    // The folder is named by process id, and anything left in it from before is removed first.
    PrivateSoundServer() : folder_(std::filesystem::temp_directory_path() / ("quimbel-pulse-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        const std::string socket = (folder_ / "native").string();
        const std::string home = "HOME=" + folder_.string();
        // -n loads no default configuration, so the server has only the null sink and a Unix
        // socket that accepts clients without a cookie.
        std::vector<std::string> arguments{"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                                           "--use-pid-file=no", "--log-target=stderr", "--log-level=error",
                                           "-L", "module-null-sink sink_name=speakers",
                                           "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket};
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        // A failed spawn sets server_ to -1, so isUp is false and the destructor kills nothing.
        if (posix_spawnp(&server_, "pulseaudio", nullptr, nullptr, argv.data(), environ) != 0) server_ = -1;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // The server creates its socket once it is ready; the loop waits for that for up to 10 s.
        while (server_ > 0 && !std::filesystem::exists(socket) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
        }
        // PULSE_SERVER is set even if the socket never showed up, so the code under test and pactl
        // can only reach this server.
        address_ = "unix:" + socket;
        ::setenv("PULSE_SERVER", address_.c_str(), 1);
    }
    // PULSE_SERVER is unset first, then the server is stopped and waited for, so no server process
    // outlives the test.
    ~PrivateSoundServer() {
        ::unsetenv("PULSE_SERVER");
        if (server_ > 0) {
            ::kill(server_, SIGTERM);
            ::waitpid(server_, nullptr, 0);
        }
        std::filesystem::remove_all(folder_);
    }

    bool isUp() const { return server_ > 0 && std::filesystem::exists(folder_ / "native"); }

    // A playback stream of this process: a sink input in the server's mixer.
    pa_simple* play() const {
        // Signed 16-bit little-endian stereo at 44100 Hz; the stream plays nothing and only needs
        // to exist as a sink input.
        const pa_sample_spec spec{PA_SAMPLE_S16LE, 44100, 2};
        return pa_simple_new(address_.c_str(), "Quimbel test", PA_STREAM_PLAYBACK, nullptr, "sound", &spec, nullptr,
                             nullptr, nullptr);
    }

    // The volumes of the sink inputs and of the sink, in percent of the normal volume.
    std::vector<int> sinkInputVolumes() const { return percentages("list sink-inputs"); }
    std::vector<int> sinkVolumes() const { return percentages("list sinks"); }

private:
    // For each line holding a tab and "Volume:", this takes the number between the last space
    // before the first '%' and that '%'. A line reading "front-left: 32768 / 50% / ..." gives 50,
    // so only the first channel of each stream or sink is read.
    std::vector<int> percentages(const std::string& what) const {
        std::vector<int> volumes;
        FILE* output = ::popen(("pactl " + what + " 2>/dev/null").c_str(), "r");
        // If pactl cannot be started, the list is empty and fails the comparisons it is used in.
        if (output == nullptr) return volumes;
        char line[1024];
        while (std::fgets(line, sizeof line, output) != nullptr) {
            const std::string text = line;
            const auto label = text.find("\tVolume:");
            if (label == std::string::npos) continue;
            const auto percent = text.find('%', label);
            const auto start = text.rfind(' ', percent);
            volumes.push_back(std::stoi(text.substr(start + 1, percent - start - 1)));
        }
        ::pclose(output);
        return volumes;
    }

    std::filesystem::path folder_;
    std::string address_;
    pid_t server_ = -1;
};

// Polls every 20 ms and returns true as soon as the condition holds, or false after 10 s, because
// the mixer applies changes asynchronously.
bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

TEST(OutputVolumeTest, SetsTheAppsStreamsInTheDesktopMixerAndNeverTheMasterVolume) {
    PrivateSoundServer server;
    ASSERT_TRUE(server.isUp());
    pa_simple* first = server.play();
    ASSERT_NE(first, nullptr);
    media::OutputVolume volume(true);
    ASSERT_TRUE(volume.usesDesktopMixer());

    volume.setVolume(0.5f);
    EXPECT_TRUE(eventually([&] { return server.sinkInputVolumes() == std::vector<int>{50}; }));
    // With the mixer the player's own gain stays 1, so the level is not applied twice.
    EXPECT_FLOAT_EQ(volume.playerGain(), 1.0f) << "the mixer applies the level";

    // A stream that starts later gets the level as well.
    pa_simple* second = server.play();
    ASSERT_NE(second, nullptr);
    // The second stream was opened after setVolume and still reaches 50 without another call.
    EXPECT_TRUE(eventually([&] { return server.sinkInputVolumes() == std::vector<int>{50, 50}; }));

    volume.setVolume(1.0f);
    EXPECT_TRUE(eventually([&] { return server.sinkInputVolumes() == std::vector<int>{100, 100}; }));
    // The sink itself stays at 100%: only this process's streams are changed.
    EXPECT_EQ(server.sinkVolumes(), std::vector<int>{100});
    pa_simple_free(second);
    pa_simple_free(first);
}

}  // namespace
