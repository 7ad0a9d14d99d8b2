#pragma once
// Why a request failed, in the terms the user is told.

namespace net {

// Nothing reached the service, it answered with an error status, its answer could not be used,
// or it took too long.
enum class Failure {
    None,
    Network,
    Status,
    BadAnswer,
    TimedOut,
};

} // namespace net
