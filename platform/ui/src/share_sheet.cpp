/*
 * ShareSheet shows the shared items with actions to save files to a folder, copy everything to the
 * clipboard or open addresses, plus a folder browser for choosing where saves go. ShareSheetView
 * holds four State values (chosen folder, browsed folder, a browsing flag and a status line); body
 * picks the browser or the action list from the flag, and button closures capture State copies and
 * call set on them. Saving goes through saveCopy, which writes to a hidden placeholder in the
 * target folder and then links it under the first free name, so an existing file is not
 * overwritten. defaultShareFolder takes the videos folder from the XDG user-dirs settings, falling
 * back to ~/Videos.
 */
#include "ui/share_sheet.hpp"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

#include "foundation/error.hpp"
#include "foundation/locale.hpp"
#include "foundation/process_info.hpp"
#include "sys/url_opener.hpp"
#include "ui/button.hpp"
#include "ui/clipboard.hpp"
#include "ui/collections.hpp"
#include "ui/environment.hpp"
#include "ui/scroll_view.hpp"
#include "ui/shapes.hpp"
#include "ui/stacks.hpp"
#include "ui/text.hpp"

namespace ui {

namespace fs = std::filesystem;
using foundation::localized;

namespace {

// The codes thrown under this domain are 1 for a missing source, 2 for a folder that couldn't be
// made and 3 for a failed write.
constexpr const char* errorDomain = "ui.share";
const graphics::Color accentColor = graphics::Color::rgb255(0, 122, 255);
const graphics::Color secondaryText = graphics::Color::rgb255(60, 60, 67, 0.6);
const graphics::Color separatorColor = graphics::Color::rgb255(60, 60, 67, 0.29);

// The name is hidden and random, so two saves of the same file don't write the same placeholder.
// For example, "clip.mp4" becomes ".clip.mp4.partial-" plus a number.
std::string placeholderName(const fs::path& target) {
    std::random_device random;
    return "." + target.filename().string() + ".partial-" + std::to_string(random());
}

// "~/Videos" from a line of the user's folder settings: XDG_VIDEOS_DIR="$HOME/Videos".
std::optional<fs::path> videosFromSettings(const fs::path& settings, const fs::path& home) {
    std::ifstream file(settings);
    std::string line;
    // The first line with a usable value wins; other forms are skipped and reading goes on.
    while (std::getline(file, line)) {
        const std::string key = "XDG_VIDEOS_DIR=";
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        // A value wrapped in double quotes loses them.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // "$HOME/Videos" leaves "/Videos", whose relative part "Videos" is joined to home.
        if (value.rfind("$HOME", 0) == 0) return home / fs::path(value.substr(5)).relative_path();
        if (!value.empty() && value.front() == '/') return fs::path(value);
    }
    return std::nullopt;
}

std::string labelOf(const ShareItem& item) {
    if (const auto* url = std::get_if<foundation::URL>(&item.value)) {
        // File URLs show only their last component; other URLs show the whole address.
        return url->isFileURL() ? url->lastPathComponent() : url->absoluteString();
    }
    return std::get<std::string>(item.value);
}

// What goes to the clipboard for an item: a file's path, a web address, a text.
std::string clipboardTextOf(const ShareItem& item) {
    if (const auto* url = std::get_if<foundation::URL>(&item.value)) {
        return url->isFileURL() ? url->path().string() : url->absoluteString();
    }
    return std::get<std::string>(item.value);
}

std::vector<fs::path> filesOf(const std::vector<ShareItem>& items) {
    std::vector<fs::path> files;
    for (const auto& item : items) {
        if (const auto* url = std::get_if<foundation::URL>(&item.value); url && url->isFileURL()) {
            // Only file URLs can be saved.
            files.push_back(url->path());
        }
    }
    return files;
}

std::vector<foundation::URL> urlsOf(const std::vector<ShareItem>& items) {
    std::vector<foundation::URL> urls;
    for (const auto& item : items) {
        // Every URL, file ones included, so Open also opens files.
        if (const auto* url = std::get_if<foundation::URL>(&item.value)) urls.push_back(*url);
    }
    return urls;
}

std::vector<fs::path> subfolders(const fs::path& folder) {
    std::vector<fs::path> folders;
    std::error_code error;
    // Any error ends the listing quietly, so an unreadable folder shows no subfolders.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const auto name = entry->path().filename().string();
        // Hidden entries, whose names start with '.', are skipped.
        if (name.empty() || name.front() == '.') continue;
        std::error_code ignored;
        if (entry->is_directory(ignored)) folders.push_back(entry->path());
    }
    // Sorted by full path, which orders siblings by name.
    std::sort(folders.begin(), folders.end());
    return folders;
}

View row(const std::string& title, std::function<void()> action, const std::string& id) {
    // contentShape makes the whole row, spacer included, tappable; rows are at least 44 high and
    // carry the given id.
    return Button(std::move(action), HStack({Text(title).foregroundStyle(accentColor).lineLimit(1), Spacer()})
                                         .padding(Edges::horizontal(), 16)
                                         .frame({.minHeight = 44})
                                         .contentShape(Rectangle()))
        .id(ViewID(id));
}

// A half-unit line spanning the available width.
View separator() { return Rectangle().fill(separatorColor).frame(std::nullopt, 0.5); }

// The sheet: what is shared, what can be done with it, and a folder browser for saving.
struct ShareSheetView {
    std::vector<ShareItem> items;
    // An empty string means defaultShareFolder, as saveFolder shows.
    State<std::string> folder{std::string()};
    // An empty string means start browsing from saveFolder.
    State<std::string> browsed{std::string()};
    State<bool> browsing{false};
    State<std::string> status{std::string()};

    fs::path saveFolder() const { return folder->empty() ? defaultShareFolder() : fs::path(*folder); }

    View body() const {
        return *browsing ? If(true, browser()) : If(false, View(), actions());
    }

    View actions() const {
        // Read while the body is built; it may be empty, so the button checks it before calling.
        const auto dismiss = Environment::current().dismiss;
        std::vector<View> rows;
        rows.push_back(HStack({Text(localized("Share")).font(Font::system(17, FontWeight::semibold)), Spacer(),
                               row(localized("Close"), [dismiss] { if (dismiss) dismiss(); }, "close").fixedSize()})
                           .padding(Edge::leading, 16));
        for (const auto& item : items) {
            rows.push_back(Text(labelOf(item)).foregroundStyle(secondaryText).lineLimit(1).padding(Edges::horizontal(), 16));
        }
        rows.push_back(separator().padding(Edge::top, 12));

        const auto files = filesOf(items);
        const fs::path target = saveFolder();
        // Closures capture this copy and set the status through it.
        auto status = this->status;
        if (!files.empty()) {
            // Every file is tried, but only the last result stays. For example, if the first file
            // fails and the second is saved, the sheet shows the second's "Saved to".
            auto save = [files, target, status] {
                std::string report;
                for (const auto& file : files) {
                    try {
                        const fs::path copy = saveCopy(file, target);
                        report = localized("Saved to ") + copy.string();
                    } catch (const std::exception& error) {
                        report = error.what();
                    }
                }
                status.set(report);
            };
            // Browsing always starts at the folder saves go to now.
            auto browse = [browsing = browsing, browsed = browsed, target] {
                browsed.set(target.string());
                browsing.set(true);
            };
            rows.push_back(row(localized("Save to “") + target.filename().string() + "”", save, "save"));
            rows.push_back(row(localized("Choose Folder…"), browse, "choose-folder"));
        }
        rows.push_back(row(localized("Copy"), [items = items, status] {
            std::string text;
            // Items are joined by newlines with none at the start or end.
            for (const auto& item : items) text += (text.empty() ? "" : "\n") + clipboardTextOf(item);
            Clipboard::setText(text);
            status.set(localized("Copied"));
        }, "copy"));
        const auto urls = urlsOf(items);
        if (!urls.empty()) {
            rows.push_back(row(localized("Open"), [urls, status] {
                bool opened = true;
                // The call comes before &&, so every URL is opened even after a failure; the
                // result stays true only if all succeed.
                for (const auto& url : urls) opened = sys::openURL(url) && opened;
                status.set(opened ? localized("Opened") : localized("Could not open it"));
            }, "open"));
        }
        // The status row appears only once some action has set a message.
        if (!status->empty()) {
            rows.push_back(Text(*status).font(Font::system(13)).foregroundStyle(secondaryText).padding(16).id("status"));
        }
        rows.push_back(Spacer());
        return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(rows));
    }

    View browser() const {
        const fs::path current = browsed->empty() ? saveFolder() : fs::path(*browsed);
        auto browsed = this->browsed;
        std::vector<View> entries;
        // A parent row is offered everywhere except at the root.
        if (current.has_parent_path() && current != current.root_path()) {
            entries.push_back(row("‹ " + current.parent_path().filename().string(),
                                  [browsed, parent = current.parent_path()] { browsed.set(parent.string()); }, "parent"));
        }
        for (const auto& sub : subfolders(current)) {
            // Each folder's row id comes from its name, e.g. "folder-Videos".
            entries.push_back(row(sub.filename().string(), [browsed, sub] { browsed.set(sub.string()); },
                                  "folder-" + sub.filename().string()));
        }
        // Choosing keeps the folder being viewed and goes back to the actions, whose save row then
        // names it.
        auto choose = [folder = folder, browsing = browsing, current] {
            folder.set(current.string());
            browsing.set(false);
        };
        auto cancel = [browsing = browsing] { browsing.set(false); };
        return VStack({.spacing = 0},
                      {HStack({row(localized("Cancel"), cancel, "cancel").fixedSize(), Spacer(),
                               Text(current.filename().string()).font(Font::system(17, FontWeight::semibold)).lineLimit(1),
                               Spacer(), row(localized("Choose"), choose, "choose").fixedSize()}),
                       separator(),
                       ScrollView(VStack({.spacing = 0}, std::move(entries)))});
    }
};

}  // namespace

View ShareSheet(std::vector<ShareItem> items) { return View(ShareSheetView{std::move(items)}); }

fs::path defaultShareFolder() {
    // Without HOME, "/" serves as home.
    const fs::path home = foundation::ProcessInfo::environment("HOME").value_or("/");
    const auto configHome = foundation::ProcessInfo::environment("XDG_CONFIG_HOME");
    // An empty XDG_CONFIG_HOME counts as unset.
    const fs::path settings = (configHome && !configHome->empty() ? fs::path(*configHome) : home / ".config") /
                              "user-dirs.dirs";
    return videosFromSettings(settings, home).value_or(home / "Videos");
}

fs::path saveCopy(const fs::path& file, const fs::path& folder) {
    std::error_code error;
    // Only an existing regular file can be saved.
    if (!fs::is_regular_file(file, error)) {
        throw foundation::Error(errorDomain, 1, localized("The file to save is missing: ") + file.string());
    }
    // create_directories leaves an existing folder alone without setting an error, so only a real
    // failure throws.
    fs::create_directories(folder, error);
    if (error) throw foundation::Error(errorDomain, 2, localized("Could not make the folder ") + folder.string());

    const std::string stem = file.stem().string();
    const std::string extension = file.extension().string();
    // The placeholder sits in the target folder, so the link and rename below stay on one file
    // system.
    const fs::path placeholder = folder / placeholderName(file);
    // Copying overwrites, in case the random placeholder name is already there.
    fs::copy_file(file, placeholder, fs::copy_options::overwrite_existing, error);
    if (error) {
        fs::remove(placeholder, error);
        throw foundation::Error(errorDomain, 3, localized("Could not write a copy in ") + folder.string());
    }
    // The finished copy takes the first free name; linking never replaces a file that appeared
    // meanwhile.
    for (int number = 1; number < 10000; ++number) {
        const fs::path target =
            folder / (number == 1 ? file.filename().string() : stem + " " + std::to_string(number) + extension);
        // link fails with EEXIST when the name is taken, leaving that file untouched.
        if (::link(placeholder.c_str(), target.c_str()) == 0) {
            // Once linked, the target holds the data and the placeholder name is dropped.
            fs::remove(placeholder, error);
            return target;
        }
        if (errno == EEXIST) continue;
        // A file system without links: rename into a name that is free now.
        if (fs::exists(target, error)) continue;
        fs::rename(placeholder, target, error);
        if (!error) return target;
        // Any other rename failure ends the search.
        break;
    }
    // The placeholder is removed before throwing when every name is taken or writing fails.
    fs::remove(placeholder, error);
    throw foundation::Error(errorDomain, 3, localized("Could not write a copy in ") + folder.string());
}

}  // namespace ui
