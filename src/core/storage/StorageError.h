#pragma once

#include <stdexcept>
#include <string>

namespace kv {

// Failures of the storage layer carry fixed English texts that callers show as they stand.
class EStorageError : public std::runtime_error {
public:
    explicit EStorageError(const std::string& text) : std::runtime_error(text) {}
};

// A compressed stream that cannot be decoded.
class ECorruptFile : public EStorageError {
public:
    ECorruptFile() : EStorageError("Compressed file is corrupt") {}
};

// An account payload whose own check value does not match its body.
class EPayloadCheckFailed : public EStorageError {
public:
    EPayloadCheckFailed() : EStorageError("Error loading file. CRC check failed!") {}
};

} // namespace kv
