/*
 * Keeps a random id for the device in a small file. A lookup tries the copy in memory, then the
 * file, and at last makes a new id, which is written under a temporary name, renamed into place
 * and only then remembered. Failures are not remembered, so the next call tries again. Vibration
 * goes to a callback if one is set, and the date comes from the local clock.
 */
#include "engine/device/device.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "engine/log/log.h"

namespace engine {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kIdLength = 32;

bool wellFormed(const std::string& id) {
  return id.size() == kIdLength && std::all_of(id.begin(), id.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::string randomId() {
  std::random_device entropy;
  std::uniform_int_distribution<int> digit(0, 15);
  std::string id(kIdLength, '0');
  for (char& c : id) c = "0123456789abcdef"[digit(entropy)];
  return id;
}

}  // namespace

Device::Device(std::string dataDir) : _dataDir(std::move(dataDir)) {}

std::optional<std::string> Device::uniqueId() {
  if (_id) return _id;
  if (_dataDir.empty()) {
    log::error("device: no data folder to keep the device id in");
    return std::nullopt;
  }
  const fs::path file = fs::path(_dataDir) / kIdFile;
  std::error_code failure;
  if (fs::exists(file, failure)) {
    // An id and its line end are all the file should hold; reading no more than that keeps a
    // strange file from costing much.
    std::ifstream in(file, std::ios::binary);
    // Two bytes beyond the id leave room for the line end and one more, so a longer file fails the
    // length check instead of passing for its first 32 digits.
    char start[kIdLength + 2] = {};
    in.read(start, sizeof start);
    std::string kept(start, static_cast<std::size_t>(in.gcount()));
    if (!kept.empty() && kept.back() == '\n') kept.pop_back();
    if (wellFormed(kept)) return _id = kept;
    log::warn("device: '{}' does not hold a device id; a new one replaces it", file.string());
  }
  const std::string id = randomId();
  const fs::path fresh = fs::path(_dataDir) / (std::string(kIdFile) + ".new");
  {
    std::ofstream out(fresh, std::ios::trunc);
    out << id << '\n';
    if (!out.flush()) {
      log::error("device: cannot write the device id to '{}'", fresh.string());
      return std::nullopt;
    }
  }
  // The stream's block has ended, so the new file is closed. Moving it over the old one only now
  // means a failed write leaves the old file as it was.
  fs::rename(fresh, file, failure);
  if (failure) {
    log::error("device: cannot keep the device id as '{}': {}", file.string(), failure.message());
    fs::remove(fresh, failure);
    return std::nullopt;
  }
  return _id = id;
}

void Device::vibrate(float seconds) {
  if (_vibrator) {
    _vibrator(seconds);
    return;
  }
  log::info("device: vibrate for {} s (nothing here vibrates)", seconds);
}

LocalDate Device::localDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The tm fields count years from 1900 and months from 0.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace engine
