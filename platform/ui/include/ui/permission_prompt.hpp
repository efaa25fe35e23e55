#pragma once

#include <memory>

#include "ui/screen.hpp"

namespace ui {

// The system-style permission prompt: while it exists, the permission store asks the user on
// `screen` (an alert naming the app and the permission, with "Don’t Allow" and "Allow") when a
// request needs an answer. The screen must outlive it.
class PermissionPrompt {
public:
    explicit PermissionPrompt(Screen& screen);
    ~PermissionPrompt();
    PermissionPrompt(const PermissionPrompt&) = delete;
    PermissionPrompt& operator=(const PermissionPrompt&) = delete;

private:
    std::shared_ptr<Screen*> screen_;
};

}  // namespace ui
