#pragma once

#include "core/tools/PasswordGenerator.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kvtest {

// A random source that gives the listed values in turn (each taken modulo the bound), then
// zeros; Calls() counts the draws.
class TScriptedRandom {
public:
    explicit TScriptedRandom(std::vector<std::uint32_t> values) : FState(std::make_shared<TState>()) {
        FState->Values = std::move(values);
    }
    kv::TRandomUniform Source() const {
        auto state = FState;
        return [state](std::uint32_t bound) -> std::uint32_t {
            ++state->Calls;
            if (state->Next >= state->Values.size())
                return 0;
            return state->Values[state->Next++] % bound;
        };
    }
    int Calls() const { return FState->Calls; }

private:
    struct TState {
        std::vector<std::uint32_t> Values;
        std::size_t Next = 0;
        int Calls = 0;
    };
    std::shared_ptr<TState> FState;
};

} // namespace kvtest
