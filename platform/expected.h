#pragma once

// How a step of the platform that can fail says so. It gives its result,
// or a Failure in its place: a kind the caller can act on and the system's
// own words for the cause. Steps whose outcome carries more than that (a
// copy, a trash place, a whole-file write) give an outcome of the same
// shape, a failure kind that is None when the step succeeded and the
// system's words. Two things carry their failure's words beside what they
// hold: a listing, which keeps the entries it read before it broke off,
// and a folder handle that could not be opened.

#include <string>
#include <utility>
#include <variant>

namespace mirvex::platform {

template <typename Kind> struct Failure {
    Kind kind;
    std::string words; // the system's own words for the cause, if any
};

// The result of a step that gives nothing but success.
struct Success {};

// A value or the failure that stands in its place: the shape of
// std::expected, which C++20 does not have yet.
template <typename T, typename Kind> class Expected {
public:
    Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Expected(Failure<Kind> failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }
    T& operator*() { return std::get<0>(state_); }
    const T& operator*() const { return std::get<0>(state_); }
    T* operator->() { return &std::get<0>(state_); }
    const T* operator->() const { return &std::get<0>(state_); }
    const Failure<Kind>& error() const { return std::get<1>(state_); }

private:
    std::variant<T, Failure<Kind>> state_;
};

} // namespace mirvex::platform
