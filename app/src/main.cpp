#include <cstdio>

#include "foundation/error.hpp"
#include "foundation/file_manager.hpp"
#include "foundation/locale.hpp"
#include "foundation/text.hpp"
#include "shell/quimbel_app.hpp"
#include "startup/command_line.hpp"
#include "sys/user_notifications.hpp"

int main(int argc, char** argv) {
    const quimbel::CommandLine arguments = quimbel::readCommandLine(argc, argv);
    if (arguments.problem) {
        std::fprintf(stderr, "quimbel: %s\nusage: quimbel [URL...] | quimbel --deliver-reminder IDENTIFIER\n",
                     arguments.problem->c_str());
        return 2;
    }
    for (const auto& argument : arguments.ignored) std::fprintf(stderr, "quimbel: ignoring \"%s\"\n", argument.c_str());

    // Preferences, permission answers and reminders live in the data folder: without a usable
    // one nothing can start.
    try {
        foundation::FileManager::defaultManager().applicationDataDirectory();
    } catch (const foundation::Error& error) {
        std::fprintf(stderr, "quimbel: %s\n", foundation::escapedForLog(error.localizedDescription()).c_str());
        return 1;
    }

    // A reminder's user timer starts the program to deliver it while the app is not running.
    if (arguments.reminderToDeliver) {
        sys::UserNotificationCenter::current().deliverFromTimer(*arguments.reminderToDeliver);
        return 0;
    }

    foundation::Localization::setUp();
    quimbel::QuimbelApp app;
    return app.run(arguments.urls);
}
