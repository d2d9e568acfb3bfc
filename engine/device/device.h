#pragma once
/// What the game asks of the device itself: a unique id that stays the same from run to run,
/// a short vibration, and today's date where the player is.
///
///   engine::Device device(dataDir);
///   std::optional<std::string> id = device.uniqueId();   // none when it cannot be kept
///   device.vibrate(0.05f);

#include <functional>
#include <optional>
#include <string>

namespace engine {

/// A calendar day: year, month 1..12, day 1..31.
struct LocalDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

class Device {
 public:
  /// The name of the file in the data folder that keeps the id.
  static constexpr const char* kIdFile = "device_id";

  /// A device whose id is kept in `dataDir`.
  explicit Device(std::string dataDir);

  /// The id: 32 lower-case hex digits, made at random the first time and kept in the data
  /// folder. A kept id that is not of that form is replaced (with a warning). None, with an
  /// error naming the file, when the id can be neither read nor kept.
  std::optional<std::string> uniqueId();

  /// What makes the device vibrate, for `seconds`.
  using Vibrator = std::function<void(float seconds)>;
  /// The platform's vibrator (or a test's). Without one, vibrating is only logged: a desktop
  /// has nothing to vibrate.
  void setVibrator(Vibrator vibrator) { _vibrator = std::move(vibrator); }
  /// Vibrates once for `seconds`.
  void vibrate(float seconds);

  /// Today in the device's time zone.
  static LocalDate localDate();

 private:
  std::string _dataDir;
  std::optional<std::string> _id;
  Vibrator _vibrator;
};

}  // namespace engine
