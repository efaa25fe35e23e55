#pragma once

#include <string_view>

namespace common {

namespace detail {

template <typename T>
constexpr std::string_view decoratedName() {
    return __PRETTY_FUNCTION__;  // "... decoratedName() [with T = common::Config; ...]"
}

template <typename T>
constexpr std::string_view extractTypeName() {
    constexpr std::string_view decorated = decoratedName<T>();
    constexpr std::string_view marker = "T = ";
    constexpr auto start = decorated.find(marker) + marker.size();
    // g++ lists further template aliases after a ';'; without them the name ends at the last ']'.
    constexpr auto semicolon = decorated.find(';', start);
    constexpr auto end = semicolon != std::string_view::npos ? semicolon : decorated.rfind(']');
    return decorated.substr(start, end - start);
}

}  // namespace detail

// The fully qualified name of a type as the compiler writes it ("common::Config",
// "std::map<...>"). It is the same in every translation unit and library of one build, and
// distinct types have distinct names, apart from types in anonymous namespaces.
template <typename T>
constexpr std::string_view typeName() {
    return detail::extractTypeName<T>();
}

}  // namespace common
