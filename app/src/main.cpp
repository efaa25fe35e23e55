#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/locale.hpp"
#include "foundation/url.hpp"
#include "shell/quimbel_app.hpp"
#include "sys/user_notifications.hpp"

namespace {

struct Arguments {
    std::optional<std::string> reminderToDeliver;
    std::vector<foundation::URL> urls;
    std::vector<std::string> unknown;
};

// quimbel [URL…] | quimbel --deliver-reminder IDENTIFIER
Arguments readArguments(int argc, char** argv) {
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--deliver-reminder" && i + 1 < argc) {
            arguments.reminderToDeliver = argv[++i];
        } else if (auto url = foundation::URL::parse(argument); url && !argument.starts_with("-")) {
            arguments.urls.push_back(*url);
        } else {
            arguments.unknown.emplace_back(argument);
        }
    }
    return arguments;
}

}  // namespace

int main(int argc, char** argv) {
    const Arguments arguments = readArguments(argc, argv);
    for (const auto& argument : arguments.unknown) std::fprintf(stderr, "quimbel: ignoring \"%s\"\n", argument.c_str());

    // A reminder's user timer starts the program to deliver it while the app is not running.
    if (arguments.reminderToDeliver) {
        sys::UserNotificationCenter::current().deliverFromTimer(*arguments.reminderToDeliver);
        return 0;
    }

    foundation::Localization::setUp();
    quimbel::QuimbelApp app;
    return app.run(arguments.urls);
}
