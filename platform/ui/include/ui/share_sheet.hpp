#pragma once

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "foundation/url.hpp"
#include "ui/view.hpp"

namespace ui {

// Something to share: a file or a web address, or a text; with a subject for the places that
// have one.
struct ShareItem {
    std::variant<foundation::URL, std::string> value;
    std::string subject{};

    static ShareItem url(foundation::URL url, std::string subject = {}) { return {std::move(url), std::move(subject)}; }
    static ShareItem text(std::string text, std::string subject = {}) { return {std::move(text), std::move(subject)}; }
};

// The share sheet over `items`, in their order: saves a copy of the files to a folder the user
// picks (the Videos folder at first), copies the items to the clipboard, or opens the URLs with
// the desktop's application. Present it in a sheet; its close button dismisses the sheet. The
// sheet reports nothing back.
View ShareSheet(std::vector<ShareItem> items);

// The folder the share sheet saves to at first: the user's Videos folder (XDG_VIDEOS_DIR of
// the user's folder settings, else ~/Videos).
std::filesystem::path defaultShareFolder();

// Copies `file` into `folder` (made when missing) under its own name, or with " 2", " 3"… before
// its extension when that name is taken; the copy is written beside its place and renamed
// there, so a failed copy leaves nothing half-written. Returns the copy's path; throws
// foundation::Error when the file cannot be read or the copy cannot be written.
std::filesystem::path saveCopy(const std::filesystem::path& file, const std::filesystem::path& folder);

}  // namespace ui
