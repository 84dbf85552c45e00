#pragma once

#include <cstdint>

namespace sonvik {

// The two panel settings the phone consults when the hands-free unit dials from memory or
// redials: where memory dialling succeeds, and whether redial is allowed.
class IDialSettings {
  public:
    virtual ~IDialSettings() = default;

    // A field's text as an unsigned 32-bit decimal, 0 when it holds none.
    virtual std::uint32_t GetMemoryDialLocation() = 0;
    virtual bool IsLastDialEnabled() = 0;
};

}  // namespace sonvik
