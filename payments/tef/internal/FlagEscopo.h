#pragma once
// A flag set for a scope and cleared when it ends, also by an exception.

namespace Kestro::PDV::TEF::Interno {

class TFlagEscopo {
public:
    explicit TFlagEscopo(bool& flag) : FFlag(flag) { FFlag = true; }
    ~TFlagEscopo() { FFlag = false; }
    TFlagEscopo(const TFlagEscopo&) = delete;
    TFlagEscopo& operator=(const TFlagEscopo&) = delete;

private:
    bool& FFlag;
};

} // namespace Kestro::PDV::TEF::Interno
