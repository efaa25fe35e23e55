#pragma once

#include <memory>
#include <string>
#include <vector>

#include "concurrency/observable.hpp"
#include "ui/state.hpp"

namespace ui::testing {

// Switches a test drives from outside its views.
struct Controls : concurrency::ObservableObject {
    concurrency::Published<bool> shown{*this, true};
    concurrency::Published<int> generation{*this, 0};
    concurrency::Published<double> x{*this, 0};
    concurrency::Published<std::string> label{*this, "a"};
};

// A model that says when it is made and when it goes.
struct TrackedModel : concurrency::ObservableObject {
    explicit TrackedModel(std::shared_ptr<std::vector<std::string>> log) : log(std::move(log)) {
        this->log->push_back("model made");
    }
    ~TrackedModel() override { log->push_back("model gone"); }
    std::shared_ptr<std::vector<std::string>> log;
    concurrency::Published<int> value{*this, 0};
};

}  // namespace ui::testing
