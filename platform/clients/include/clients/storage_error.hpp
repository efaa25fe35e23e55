#pragma once

#include <string>

#include "foundation/error.hpp"

namespace clients {

// Why an object of the cloud storage could not be fetched. The description names the bucket's
// host at most, never its address, which may carry a token.
class StorageError : public foundation::Error {
public:
    enum Code {
        downloadFailed = 1,        // the connection or the transfer failed
        timedOut = 2,              // no whole answer within the storage's download time
        downloadSizeExceeded = 3,  // the object is larger than the caller's maximum
        objectUnavailable = 4,     // the server answered with an error status (missing, forbidden, …)
        invalidBucket = 5,         // the bucket is not an http(s) address
    };
    StorageError(Code code, std::string description);
};

}  // namespace clients
