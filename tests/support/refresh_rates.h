#pragma once
/// The screens' refresh rates the game must play the same at, for tables of cases.

namespace test_support {

/// One refresh rate: its name and the length of its frames, seconds.
struct RefreshRate {
  const char* what;
  float frame;
};

inline constexpr RefreshRate kRefreshRates[] = {{"30 Hz", 1.0f / 30.0f},
                                                {"60 Hz", 1.0f / 60.0f},
                                                {"90 Hz", 1.0f / 90.0f},
                                                {"120 Hz", 1.0f / 120.0f}};

}  // namespace test_support
